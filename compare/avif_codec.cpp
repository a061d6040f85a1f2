/*
 * Turns an RGB picture into AVIF bytes in memory and back through libavif. Encoding converts RGB
 * to 8-bit 4:2:0 YUV, then compresses it with one fixed quantizer; decoding parses the bytes,
 * compares the size with the caller's and converts back to packed RGB. Library failures become
 * exceptions, and the owning pointers release libavif's objects on each way out.
 */
#include <avif/avif.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "compare/codec_backends.h"

namespace {

// libaom's speeds trade a few per cent of size for many times the time; 8 keeps a sweep's
// dozens of codings of a large picture within seconds.
constexpr int EncoderSpeed = 8;

// The overload is picked by pointer type, so one deleter serves all three libavif objects.
struct AvifDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
template <typename T>
using AvifPointer = std::unique_ptr<T, AvifDeleter>;

void Check(avifResult result, const char* what) {
    if (result != AVIF_RESULT_OK) throw std::runtime_error(std::string("AVIF: ") + what + " (" + avifResultToString(result) + ").");
}

// Higher quality means a lower quantizer; adding 50 before the integer division rounds to nearest.
// Quality 100 gives 0, and 75 gives (25 * 63 + 50) / 100 = 16.
int Quantizer(int quality) { return ((100 - quality) * AVIF_QUANTIZER_WORST_QUALITY + 50) / 100; }

}  // namespace

std::vector<std::uint8_t> EncodeAvif(const Picture& picture, int quality) {
    const AvifPointer<avifImage> image(avifImageCreate(picture.Width, picture.Height, 8, AVIF_PIXEL_FORMAT_YUV420));
    if (!image) throw std::runtime_error("AVIF: obrázek nelze připravit.");
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.pixels = const_cast<std::uint8_t*>(picture.Rgb.data());  // only read
    rgb.rowBytes = static_cast<std::uint32_t>(picture.Width) * 3;
    Check(avifImageRGBToYUV(image.get(), &rgb), "barvy nelze převést");

    const AvifPointer<avifEncoder> encoder(avifEncoderCreate());
    if (!encoder) throw std::runtime_error("AVIF: kodér nelze spustit.");
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->maxThreads = 1;
    encoder->speed = EncoderSpeed;
    // Equal bounds leave the encoder no room to vary the quantizer.
    encoder->minQuantizer = encoder->maxQuantizer = Quantizer(quality);
    avifRWData output = AVIF_DATA_EMPTY;
    const avifResult written = avifEncoderWrite(encoder.get(), image.get(), &output);
    // No smart pointer owns output, so its bytes are copied and the buffer freed before Check can
    // throw.
    std::vector<std::uint8_t> bytes(output.data, output.data + output.size);
    avifRWDataFree(&output);
    Check(written, "obrázek nelze zakódovat");
    return bytes;
}

Picture DecodeAvif(std::span<const std::uint8_t> bytes, int width, int height) {
    const AvifPointer<avifDecoder> decoder(avifDecoderCreate());
    const AvifPointer<avifImage> image(avifImageCreateEmpty());
    if (!decoder || !image) throw std::runtime_error("AVIF: dekodér nelze spustit.");
    decoder->maxThreads = 1;
    Check(avifDecoderReadMemory(decoder.get(), image.get(), bytes.data(), bytes.size()), "soubor nelze dekódovat");
    // The conversion below writes the decoded image's rows into a buffer set up for the caller's
    // width and height, so they must agree first.
    if (static_cast<int>(image->width) != width || static_cast<int>(image->height) != height)
        throw std::runtime_error("AVIF: dekódovaný obrázek má jiný rozměr.");
    Picture picture;
    picture.Reset(width, height);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.pixels = picture.Rgb.data();
    rgb.rowBytes = static_cast<std::uint32_t>(width) * 3;
    Check(avifImageYUVToRGB(image.get(), &rgb), "barvy nelze převést");
    return picture;
}
