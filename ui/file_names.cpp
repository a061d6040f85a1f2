/*
 * Works on names as plain text and does not touch the file system. A "." counts as the start of an
 * extension only after the last "/". The classifying functions compare what LowerExtension
 * returns, so their literals need the dot and lower case.
 */
#include "ui/file_names.h"

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    // In "a.b/c" the dot is at 1 and the slash at 3, so the extension is appended: "a.b/c.bmp".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return fileName.substr(0, dot) + extension;
    return fileName + extension;
}

std::string LowerExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = fileName.substr(dot);
    // Only A to Z change, so the bytes of a UTF-8 letter stay intact.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

DroppedFileKind KindOfDroppedFile(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".bmp" || extension == ".jpg" || extension == ".jpeg" || extension == ".kvb")
        return DroppedFileKind::Picture;
    if (extension == ".ini") return DroppedFileKind::Network;
    if (extension == ".kavo") return DroppedFileKind::Work;
    return DroppedFileKind::Other;
}

bool IsCompressedFileName(const std::string& fileName) { return LowerExtension(fileName) == ".kvb"; }

std::string ExportFileName(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".png" || extension == ".bmp" || extension == ".jpg" || extension == ".jpeg") return fileName;
    // Appends and does not replace: "a.kvb" becomes "a.kvb.png".
    return fileName + ".png";
}
