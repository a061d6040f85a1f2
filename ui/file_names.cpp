#include "ui/file_names.h"

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return fileName.substr(0, dot) + extension;
    return fileName + extension;
}
