// Loading a source picture from a BMP or JPEG file into the coder's RGB picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "coder/picture.h"

enum class PictureFormat { Bmp, Jpeg };

// A name whose last four characters are ".bmp" in any letter case is a BMP file;
// every other name is a JPEG file.
PictureFormat PictureFormatForName(const std::string& fileName);

// Pictures beyond these sizes are refused before any pixel memory is taken.
inline constexpr int MaxPictureSide = 65535;
inline constexpr long long MaxPicturePixels = 50'000'000;
inline constexpr long long MaxPictureFileBytes = 1LL << 30;

// Throws std::runtime_error with a Czech reason when width x height is not a picture
// this program takes.
void CheckPictureSize(long long width, long long height);

// Decodes a whole BMP (any depth the format allows) or JPEG (baseline or progressive,
// colour, grayscale or CMYK) into 24-bit colour at full size. Throws std::runtime_error
// with a Czech reason when the bytes are not a valid picture of that format.
Picture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format);

// The whole file's bytes, at most MaxPictureFileBytes. Throws std::runtime_error with a
// Czech reason that does not name the file.
std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName);

// Reads and decodes the file, its format chosen by its name. Throws std::runtime_error
// "Soubor „name“ nelze načíst: reason" when it cannot; nothing else is changed then.
Picture LoadPictureFile(const std::string& fileName);
