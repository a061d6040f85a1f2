// File-name helpers.
#pragma once

#include <string>

// Replaces the name's extension (from its last ".") by `extension`, or appends `extension`
// when the name has none. Folders are separated by "/": a "." before the last "/" belongs
// to a folder's name, so the extension is then appended.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
