// The two decoders behind DecodePicture. Both throw std::runtime_error with a Czech reason.
#pragma once

#include <cstdint>
#include <span>

#include "coder/picture.h"

Picture DecodeBmp(std::span<const std::uint8_t> bytes);
Picture DecodeJpeg(std::span<const std::uint8_t> bytes);
