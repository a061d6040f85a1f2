// Saving the rebuilt picture to a file.
#pragma once

#include <string>

#include "coder/picture.h"

// The name the picture is saved under: as given when it ends in ".png", ".bmp", ".jpg" or
// ".jpeg" (any letter case), otherwise with ".png" appended (PNG is the default).
std::string ExportFileName(const std::string& fileName);

// Saves the picture exactly, in the format its name's ending gives (PNG, BMP, or JPEG at
// quality 95), through Qt's image writers. The file is written aside and put in place in
// one step: when anything fails an existing file keeps its content, and std::runtime_error
// with a Czech message is thrown.
void ExportPicture(const Picture& picture, const std::string& fileName);
