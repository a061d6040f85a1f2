// Writing the coder's RGB picture as a PNG, BMP or JPEG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coder/picture.h"

enum class PictureFileKind { Png, Bmp, Jpeg };

// The kind a name's ending asks for: ".png", ".bmp", ".jpg" or ".jpeg" in any letter case.
// Throws std::runtime_error with a Czech reason for any other ending.
PictureFileKind PictureKindForSaving(const std::string& fileName);

// JPEG quality when none is given: high enough that the file shows no visible loss.
inline constexpr int DefaultJpegQuality = 95;

// The whole file of `picture` in `kind`; `jpegQuality` (1..100) counts for JPEG only.
// Throws std::runtime_error (Czech) when the picture is empty or invalid or cannot be coded.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, PictureFileKind kind,
                                        int jpegQuality = DefaultJpegQuality);

// EncodePicture in the kind the name's ending asks for, saved by SaveFileAtomically
// (atomicfile/atomic_file.h). Every failure, also of the coding, throws
// "Soubor „name“ nelze uložit: reason".
void SavePictureFile(const std::string& fileName, const Picture& picture, int jpegQuality = DefaultJpegQuality);
