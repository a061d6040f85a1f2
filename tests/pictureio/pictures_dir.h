// Where the picture file tests find the shared, read-only test pictures.
#pragma once

#include <string>

inline std::string SharedPicture(const std::string& name) { return std::string(KAVO_PICTURES_DIR) + "/" + name; }
