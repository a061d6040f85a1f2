/*
 * Encodes a picture completely in memory and only then hands the bytes over for saving, so a
 * picture that cannot be coded leaves the target file untouched. The name's ending picks the kind,
 * the pixels are copied into a QImage, and Qt's image writer fills a byte array with the finished
 * file.
 */
#include "pictureio/picture_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstring>
#include <stdexcept>

#include "atomicfile/atomic_file.h"

PictureFileKind PictureKindForSaving(const std::string& fileName) {
    const QString name = QString::fromStdString(fileName).toLower();
    if (name.endsWith(QStringLiteral(".png"))) return PictureFileKind::Png;
    if (name.endsWith(QStringLiteral(".bmp"))) return PictureFileKind::Bmp;
    if (name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".jpeg"))) return PictureFileKind::Jpeg;
    throw std::runtime_error("obrázek lze uložit jen jako PNG, BMP nebo JPEG (přípona .png, .bmp, .jpg nebo .jpeg).");
}

namespace {

const char* QtFormatName(PictureFileKind kind) {
    switch (kind) {
        case PictureFileKind::Png:
            return "png";
        case PictureFileKind::Bmp:
            return "bmp";
        case PictureFileKind::Jpeg:
            return "jpeg";
    }
    return "png";
}

// A copy of the pixels in Qt's form: rows of a QImage start at 4-byte boundaries.
QImage ToQImage(const Picture& picture) {
    QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
    if (image.isNull()) throw std::runtime_error("na obrázek nestačí paměť.");
    // Only the pixel bytes are copied, row by row, because the row lengths can differ: 5 pixels
    // are 15 bytes, while the QImage rows then start 16 bytes apart.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 3;
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(image.scanLine(y), picture.PixelAt(0, y), rowBytes);
    return image;
}

}  // namespace

std::vector<std::uint8_t> EncodePicture(const Picture& picture, PictureFileKind kind, int jpegQuality) {
    if (!picture.IsValid() || picture.Width < 1 || picture.Height < 1)
        throw std::runtime_error("není žádný obrázek k uložení.");
    // Checked for every kind, so a quality of 0 is refused for PNG and BMP too.
    if (jpegQuality < 1 || jpegQuality > 100)
        throw std::runtime_error("kvalita JPEG musí být od 1 do 100, ne " + std::to_string(jpegQuality) + ".");
    QByteArray data;
    // The buffer writes into data and the writer into the buffer; this order of declaration
    // destroys each user before what it uses.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QtFormatName(kind));
    if (kind == PictureFileKind::Jpeg) writer.setQuality(jpegQuality);
    if (!writer.write(ToQImage(picture)))
        throw std::runtime_error("obrázek nelze zakódovat (" + writer.errorString().toStdString() + ").");
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void SavePictureFile(const std::string& fileName, const Picture& picture, int jpegQuality) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodePicture(picture, PictureKindForSaving(fileName), jpegQuality);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Soubor „" + fileName + "“ nelze uložit: " + e.what());
    }
    // Outside the try block, so its exceptions reach the caller as they are, without the prefix
    // added above.
    SaveFileAtomically(fileName, bytes);
}
