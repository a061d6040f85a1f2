/*
 * Chooses the reader by the file's name alone; runtime errors from reading or decoding a
 * compressed file are rethrown with that name added.
 */
#include "ui/source_picture.h"

#include <stdexcept>

#include "codec/compressed_file.h"
#include "pictureio/picture_loader.h"
#include "ui/file_names.h"

Picture LoadSourcePicture(const std::string& fileName) {
    if (!IsCompressedFileName(fileName)) return LoadPictureFile(fileName);
    try {
        return DecodeCompressed(ReadWholeFile(fileName));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Soubor „" + fileName + "“ nelze načíst: " + e.what());
    }
}
