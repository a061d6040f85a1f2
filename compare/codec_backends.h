// Each reference codec's own library behind CodePicture: a picture to a whole file in memory
// and back. Qualities arrive already checked (1..100); failures throw std::runtime_error
// (Czech) naming the codec.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "coder/picture.h"

// AVIF through libavif with libaom's AV1 encoder (speed 8 of 0..10, one thread, 4:2:0,
// 8 bits) and whichever decoder libavif prefers. The quality maps to one AV1 quantizer
// 0..63 for the whole picture as libavif's own quality setting does: (100 - q) * 63 / 100,
// rounded.
std::vector<std::uint8_t> EncodeAvif(const Picture& picture, int quality);
Picture DecodeAvif(std::span<const std::uint8_t> bytes, int width, int height);

// JPEG XL through libjxl (lossy VarDCT, effort 7, the encoder's default). The quality maps
// to a Butteraugli distance as libjxl's cjxl maps it (0.1 + (100 - q) * 0.09 from quality 30
// up, a steeper curve below, at most 25).
std::vector<std::uint8_t> EncodeJxl(const Picture& picture, int quality);
Picture DecodeJxl(std::span<const std::uint8_t> bytes, int width, int height);
