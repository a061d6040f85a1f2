// File-name helpers.
#pragma once

#include <string>

// Replaces the name's extension (from its last ".") by `extension`, or appends `extension`
// when the name has none. Folders are separated by "/": a "." before the last "/" belongs
// to a folder's name, so the extension is then appended.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

// The name's extension from its last "." (after the last "/"), in lower-case ASCII and
// with the "."; empty when the name has none.
std::string LowerExtension(const std::string& fileName);

// What a file dropped on the window is taken for, by its name's ending in any letter case:
// ".bmp", ".jpg", ".jpeg" and the compressed ".kvb" (the endings the picture dialog lists)
// a picture, ".ini" a network file, ".kavo" a work file; any other name is refused.
enum class DroppedFileKind { Picture, Network, Work, Other };
DroppedFileKind KindOfDroppedFile(const std::string& fileName);

// A compressed picture of this program: the name ends in ".kvb" in any letter case.
bool IsCompressedFileName(const std::string& fileName);

// The name the rebuilt picture is saved under: as given when it ends in ".png", ".bmp",
// ".jpg" or ".jpeg" (any letter case), otherwise with ".png" appended (PNG is the default).
std::string ExportFileName(const std::string& fileName);
