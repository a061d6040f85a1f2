// Reading the source picture from a file: a picture file, or a compressed file decoded.
#pragma once

#include <string>

#include "coder/picture.h"

// A ".kvb" name (any letter case) is decoded as a compressed file, any other name read as a
// picture file. Throws std::runtime_error "Soubor „name“ nelze načíst: reason" (Czech) when
// it cannot be read; nothing else is changed then.
Picture LoadSourcePicture(const std::string& fileName);
