// An RGB picture as the coder sees it: Width x Height pixels, 8 bits a channel,
// rows top to bottom, each pixel red, green, blue, no padding between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes

    // Makes a Width x Height picture with every channel set to `fill` (255: white).
    // Negative sizes count as 0.
    void Reset(int width, int height, std::uint8_t fill = 255);

    // Sizes not negative and exactly Width * Height * 3 bytes. The passes treat a picture
    // that fails this as empty rather than read or write past its bytes.
    bool IsValid() const;

    std::uint8_t* PixelAt(int x, int y) { return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3; }
    const std::uint8_t* PixelAt(int x, int y) const {
        return Rgb.data() + (static_cast<std::size_t>(y) * Width + x) * 3;
    }
};
