/*
 * Sizes the pixel storage and checks that it still matches the dimensions.
 */
#include "coder/picture.h"

#include <algorithm>

void Picture::Reset(int width, int height, std::uint8_t fill) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Rgb.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 3, fill);
}

bool Picture::IsValid() const {
    // Signs are tested first, as a negative side would wrap in the cast.
    return Width >= 0 && Height >= 0 &&
           Rgb.size() == static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 3;
}
