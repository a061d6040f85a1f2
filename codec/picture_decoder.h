// Rebuilding the picture of a checked file from its codes, on one thread or on several.
//
// The codes are one range-coded stream whose models learn from block to block, so they can
// only be read in order (on the 512 x 512 sample at 2 x 2 blocks that reading is about two
// thirds of the work); the decoder and the writing of pixels can run on any thread. The
// rows of blocks are taken in chunks: whichever thread finds the stream free reads the next
// chunk's codes, and goes on reading chunk after chunk while the others rebuild the chunks
// read (a thread rebuilds instead once a chunk per thread waits), so the stream never waits
// for a thread to wake. Every block gets the same code and the same decoder computation as
// on one thread, so the picture is the same to the bit whatever the number of threads.
#pragma once

#include "codec/block_decoder.h"
#include "codec/file_layout.h"
#include "coder/picture.h"

// The picture of `file` rebuilt with `decoder` (made from the file's values: the network or
// the linear decoder, at the file's precision) on `threads` threads (DecodeThreadsAuto:
// every core for a picture large enough to repay them). Throws CompressedFileError for codes
// that do not fit the file, whichever thread meets them.
Picture DecodePicture(const CheckedFile& file, const StoredBlockDecoder& decoder, int threads);
