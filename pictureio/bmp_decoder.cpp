// BMP files through Qt's own BMP reader, which knows every depth the format allows:
// 1, 4 and 8 bits with a palette, run-length coded 4 and 8 bits, 16, 24 and 32 bits.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <stdexcept>

#include "pictureio/picture_decoders.h"
#include "pictureio/picture_loader.h"

namespace {

// The bytes of a file as a device that notes when a read finds fewer bytes than it asked
// for. Qt's BMP reader stops at the end of a file cut short and returns the picture with the
// missing rows as the memory held them; such a file is refused instead. Unbuffered, so that
// every read of the reader arrives here with the size it asked for.
class EndNotingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool EndReached = false;

protected:
    qint64 readData(char* data, qint64 size) override {
        const qint64 got = QBuffer::readData(data, size);
        if (got < size) EndReached = true;
        return got;
    }
};

}  // namespace

Picture DecodeBmp(std::span<const std::uint8_t> bytes) {
    const std::string invalid = "data nejsou platný obrázek BMP";
    // A view of the caller's bytes; QByteArray wants an int-sized length.
    if (bytes.size() > static_cast<std::size_t>(MaxPictureFileBytes)) throw std::runtime_error(invalid + ".");
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    EndNotingBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    // The BMP reader only: the content must not choose another format.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) throw std::runtime_error(invalid + ".");
    // A picture stored top row first gives a negative height here.
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() == 0) throw std::runtime_error(invalid + ".");
    CheckPictureSize(size.width(), std::abs(size.height()));

    QImage image;
    buffer.EndReached = false;
    if (!reader.read(&image) || image.isNull())
        throw std::runtime_error(invalid + " (" + reader.errorString().toStdString() + ").");
    if (buffer.EndReached) throw std::runtime_error(invalid + " (soubor je zkrácený).");
    CheckPictureSize(image.width(), image.height());
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);

    Picture picture;
    picture.Reset(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = picture.PixelAt(0, y);
        for (int x = 0; x < image.width(); ++x) {
            *out++ = static_cast<std::uint8_t>(qRed(row[x]));
            *out++ = static_cast<std::uint8_t>(qGreen(row[x]));
            *out++ = static_cast<std::uint8_t>(qBlue(row[x]));
        }
    }
    return picture;
}
