// The check every measure makes before it compares two pictures.
#pragma once

#include <stdexcept>

#include "coder/picture.h"

// Throws std::invalid_argument unless both pictures are valid and of one size.
inline void RequireSameSize(const Picture& source, const Picture& rebuilt) {
    if (!source.IsValid() || !rebuilt.IsValid()) throw std::invalid_argument("Obrázek nemá správnou velikost dat");
    if (source.Width != rebuilt.Width || source.Height != rebuilt.Height)
        throw std::invalid_argument("Obrázky k porovnání mají různou velikost");
}
