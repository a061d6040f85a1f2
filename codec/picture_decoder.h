// Rebuilding the picture of a checked file from its codes, on one thread or on several.
//
// The codes are one coded stream whose models learn from block to block, so they can only
// be read in order (code_reader.h); the decoder and the writing of pixels can run on any
// thread. The
// rows of blocks are taken in chunks: a thread takes the next chunk, waits for its turn to
// read the chunk's codes from the stream, reads them, hands the stream on and rebuilds the
// chunk's blocks while the next thread reads the next chunk's codes. Every block gets the
// same code and the same decoder computation as on one thread, so the picture is the same
// to the bit whatever the number of threads.
#pragma once

#include "codec/block_decoder.h"
#include "codec/file_layout.h"
#include "coder/picture.h"

// The picture of `file` rebuilt with `decoder` (made from the file's values: the network or
// the linear decoder, at the file's precision) on `threads` threads (DecodeThreadsAuto: for
// a picture large enough to repay them, as many as keep the reader of the codes busy). Throws CompressedFileError for codes
// that do not fit the file, whichever thread meets them.
Picture DecodePicture(const CheckedFile& file, const StoredBlockDecoder& decoder, int threads);
