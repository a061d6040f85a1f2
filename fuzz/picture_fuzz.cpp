// Picture files of arbitrary bytes through the window's decoder entry point, as BMP or as
// JPEG (KAVO_FUZZ_FORMAT). A decoded picture must be whole and within the size limits;
// anything else must be refused with a runtime_error that says why.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_check.h"
#include "pictureio/picture_loader.h"

namespace {

// Pictures the harness leaves out: a few header bytes can ask for tens of millions of
// pixels, which the decoder accepts but which only slow the run down.
constexpr long long MaxFuzzPixels = 1 << 20;

bool SmallBmp(std::span<const std::uint8_t> bytes) {
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    return static_cast<long long>(size.width()) * size.height() <= MaxFuzzPixels &&
           static_cast<long long>(size.width()) * -static_cast<long long>(size.height()) <= MaxFuzzPixels;
}

// Every byte pair that could start a frame header (SOF0 to SOF15 but DHT, JPG and DAC);
// the decoder reads one of them, so none may ask for many pixels.
bool SmallJpeg(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        const std::uint8_t marker = bytes[i + 1];
        if (bytes[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            continue;
        const long long height = bytes[i + 5] << 8 | bytes[i + 6];
        const long long width = bytes[i + 7] << 8 | bytes[i + 8];
        if (width * height > MaxFuzzPixels) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    constexpr PictureFormat format = KAVO_FUZZ_FORMAT;
    if (format == PictureFormat::Bmp ? !SmallBmp(bytes) : !SmallJpeg(bytes)) return 0;
    try {
        const Picture picture = DecodePicture(bytes, format);
        FUZZ_CHECK(picture.IsValid());
        FUZZ_CHECK(picture.Width >= 1 && picture.Height >= 1);
        FUZZ_CHECK(picture.Width <= MaxPictureSide && picture.Height <= MaxPictureSide);
        FUZZ_CHECK(static_cast<long long>(picture.Width) * picture.Height <= MaxPicturePixels);
    } catch (const std::runtime_error& error) {
        FUZZ_CHECK(std::string(error.what()).size() > 10);
    }
    return 0;
}
