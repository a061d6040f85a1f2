/*
 * Turns a file name into a picture in two steps: the whole file is read into memory, then one of
 * two decoders, picked by the name's ending and not by the content, works on those bytes. The
 * inner functions throw short reasons without the file's name, and LoadPictureFile puts the name
 * in front of them.
 */
#include "pictureio/picture_loader.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "pictureio/picture_decoders.h"

PictureFormat PictureFormatForName(const std::string& fileName) {
    // A name shorter than four characters comes back whole and then fails the comparison.
    const QString ending = QString::fromStdString(fileName).right(4).toLower();
    return ending == QStringLiteral(".bmp") ? PictureFormat::Bmp : PictureFormat::Jpeg;
}

void CheckPictureSize(long long width, long long height) {
    if (width <= 0 || height <= 0)
        throw std::runtime_error("obrázek nemá žádné body (" + std::to_string(width) + " × " + std::to_string(height) +
                                 ").");
    // The sides are tested first, so the product is at most 65535 × 65535 and cannot overflow.
    // 10000 × 5000 is exactly 50,000,000 and passes; 10000 × 5001 is refused.
    if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels)
        throw std::runtime_error("obrázek " + std::to_string(width) + " × " + std::to_string(height) +
                                 " bodů je příliš velký (nejvýše " + std::to_string(MaxPicturePixels) + " bodů a " +
                                 std::to_string(MaxPictureSide) + " bodů na straně).");
}

Picture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format) {
    return format == PictureFormat::Bmp ? DecodeBmp(bytes) : DecodeJpeg(bytes);
}

namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed fopen does not reach fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string SystemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& fileName) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw std::runtime_error("soubor nelze otevřít (" + SystemReason(errno) + ").");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got > 0) {
            // Tested before the append, so the vector never grows past the limit.
            if (static_cast<long long>(bytes.size() + got) > MaxPictureFileBytes)
                throw std::runtime_error("soubor je příliš velký (nejvýše " + std::to_string(MaxPictureFileBytes) +
                                         " bajtů).");
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        // A short read means the end of the file or an error; ferror below tells them apart.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) throw std::runtime_error("soubor nelze přečíst (" + SystemReason(errno) + ").");
    return bytes;
}

Picture LoadPictureFile(const std::string& fileName) {
    try {
        const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
        return DecodePicture(bytes, PictureFormatForName(fileName));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Soubor „" + fileName + "“ nelze načíst: " + e.what());
    }
}
