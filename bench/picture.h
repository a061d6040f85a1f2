// The picture the benchmark learns from: 24-bit RGB pixels, rows from top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BenchPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes: red, green, blue per pixel

    std::uint8_t Channel(int x, int y, int c) const {
        return Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3 +
                   static_cast<std::size_t>(c)];
    }
};

// Reads an uncompressed 24-bit BMP; false when the file is missing or of another kind.
bool ReadBmp24(const std::string& path, BenchPicture& picture);

// A smooth picture with some noise from a fixed seed, for when the file is missing.
BenchPicture GeneratedPicture(int width, int height);

// Cuts or repeats edge pixels so that the picture is width x height.
BenchPicture Fit(const BenchPicture& picture, int width, int height);
