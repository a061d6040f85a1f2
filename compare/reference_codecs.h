// The picture codecs the coder is compared with: JPEG (libjpeg-turbo), WebP (libwebp), AVIF
// (libavif with libaom) and JPEG XL (libjxl), each coding a picture in memory at a quality
// and decoding it back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "coder/picture.h"

enum class ReferenceCodec { Jpeg, Webp, Avif, Jxl };

// Every reference codec, in the order tables show them.
inline constexpr ReferenceCodec AllReferenceCodecs[] = {ReferenceCodec::Jpeg, ReferenceCodec::Webp, ReferenceCodec::Avif,
                                                        ReferenceCodec::Jxl};

struct CodedPicture {
    int Quality = 0;
    std::vector<std::uint8_t> Bytes;  // the whole file
    Picture Decoded;                  // the file decoded again
};

// The picture coded at `quality` 1..100 (higher: larger and closer) and decoded again: JPEG
// with the usual settings (4:2:0 chroma, standard tables scaled by the quality, Huffman
// tables optimized), lossy WebP at that quality (default method 4), AVIF and JPEG XL with
// the settings and quality mappings of compare/codec_backends.h. Throws std::runtime_error
// (Czech) for an empty or invalid picture, a quality outside 1..100, or a failure of the
// library.
CodedPicture CodePicture(ReferenceCodec codec, const Picture& picture, int quality);

// Decodes a JPEG file that CodePicture wrote; throws std::runtime_error (Czech).
Picture DecodeJpegBytes(std::span<const std::uint8_t> bytes);

// The quality 1..100 whose file comes nearest `bytes`. File size grows with the quality
// almost everywhere, so a binary search finds where the sizes cross the target; from there
// the result moves to a nearer neighbouring quality while there is one, so no neighbour of
// the result comes nearer. About ten codings of the picture.
CodedPicture CodeNearestSize(ReferenceCodec codec, const Picture& picture, std::int64_t bytes);

// "JPEG", "WebP", "AVIF" or "JPEG XL".
const char* CodecName(ReferenceCodec codec);

// The codec's name in tables' column names and JSON keys: "jpeg", "webp", "avif", "jxl".
const char* CodecKey(ReferenceCodec codec);
