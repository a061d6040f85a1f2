// An RGB picture as the coder sees it: Width x Height pixels, 8 bits a channel,
// rows top to bottom, each pixel red, green, blue, no padding between rows.
#pragma once

#include <cstdint>
#include <vector>

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes

    // Makes a Width x Height picture with every channel set to `fill` (255: white).
    void Reset(int width, int height, std::uint8_t fill = 255);

    std::uint8_t* PixelAt(int x, int y) { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
    const std::uint8_t* PixelAt(int x, int y) const { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
};
