/*
 * Compresses an 8-bit RGB picture into a JPEG XL file in memory with libjxl, and decodes such
 * bytes back into a picture. Both directions describe the pixels with one shared format, so the
 * decoder fills a buffer laid out just as the encoder read it. The quality number is first mapped
 * to libjxl's distance, where smaller means closer to the source. A failed library call becomes a
 * std::runtime_error with a Czech message, and the library objects are released as the exception
 * unwinds.
 */
#include <jxl/decode.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "compare/codec_backends.h"

namespace {

constexpr int EncoderEffort = 7;
constexpr float LargestDistance = 25;

struct JxlDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

constexpr JxlPixelFormat RgbFormat = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

// Quality 90 gives 0.1 + 10 * 0.09 = 1.0 and quality 30 gives 6.4; below 30 the distance grows
// exponentially, to 6.8 at 25 and about 22 at 5. Qualities 1 to 4 would pass 25 and are capped
// there. Quality 100 still gives 0.1, not 0, so even that coding is lossy.
float Distance(int quality) {
    const double distance =
        quality >= 30 ? 0.1 + (100 - quality) * 0.09 : 6.4 + std::pow(2.5, (30 - quality) / 5.0) / 6.25;
    return std::min(static_cast<float>(distance), LargestDistance);
}

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("JPEG XL: ") + what + ".");
}

}  // namespace

std::vector<std::uint8_t> EncodeJxl(const Picture& picture, int quality) {
    const std::unique_ptr<JxlEncoder, JxlDeleter> encoder(JxlEncoderCreate(nullptr));
    Check(encoder != nullptr, "kodér nelze spustit");
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(picture.Width);
    info.ysize = static_cast<std::uint32_t>(picture.Height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // False lets libjxl code the colours in its own XYB space instead of keeping the input's.
    info.uses_original_profile = JXL_FALSE;
    Check(JxlEncoderSetBasicInfo(encoder.get(), &info) == JXL_ENC_SUCCESS, "rozměr obrázku nelze zapsat");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    Check(JxlEncoderSetColorEncoding(encoder.get(), &colour) == JXL_ENC_SUCCESS, "barvy nelze zapsat");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    Check(settings != nullptr &&
              JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, EncoderEffort) ==
                  JXL_ENC_SUCCESS &&
              JxlEncoderSetFrameDistance(settings, Distance(quality)) == JXL_ENC_SUCCESS,
          "nastavení kodéru nelze zapsat");
    Check(JxlEncoderAddImageFrame(settings, &RgbFormat, picture.Rgb.data(), picture.Rgb.size()) == JXL_ENC_SUCCESS,
          "obrázek nelze zakódovat");
    // Marks the frame as the last one; without it the loop below would not reach JXL_ENC_SUCCESS.
    JxlEncoderCloseInput(encoder.get());

    std::vector<std::uint8_t> bytes(4096);
    std::size_t used = 0;
    for (;;) {
        // Taken afresh on each pass, because the resize below may move the buffer; only the offset
        // `used` carries over.
        std::uint8_t* next = bytes.data() + used;
        std::size_t left = bytes.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &left);
        used = static_cast<std::size_t>(next - bytes.data());
        if (status == JXL_ENC_SUCCESS) break;
        Check(status == JXL_ENC_NEED_MORE_OUTPUT, "obrázek nelze zakódovat");
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(used);
    return bytes;
}

Picture DecodeJxl(std::span<const std::uint8_t> bytes, int width, int height) {
    const std::unique_ptr<JxlDecoder, JxlDeleter> decoder(JxlDecoderCreate(nullptr));
    Check(decoder != nullptr, "dekodér nelze spustit");
    Check(JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS &&
              JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) == JXL_DEC_SUCCESS,
          "dekodér nelze spustit");
    JxlDecoderCloseInput(decoder.get());
    Picture picture;
    picture.Reset(width, height);
    for (bool done = false; !done;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO: {
                JxlBasicInfo info;
                Check(JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS &&
                          static_cast<int>(info.xsize) == width && static_cast<int>(info.ysize) == height,
                      "dekódovaný obrázek má jiný rozměr");
                break;
            }
            // The decoder asks for this after the basic info, so the dimensions are already
            // checked when the buffer is handed over.
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                std::size_t size = 0;
                Check(JxlDecoderImageOutBufferSize(decoder.get(), &RgbFormat, &size) == JXL_DEC_SUCCESS &&
                          size == picture.Rgb.size() &&
                          JxlDecoderSetImageOutBuffer(decoder.get(), &RgbFormat, picture.Rgb.data(), size) ==
                              JXL_DEC_SUCCESS,
                      "soubor nelze dekódovat");
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                break;
            case JXL_DEC_SUCCESS:
                done = true;
                break;
            // A truncated file ends here too: the input is closed, so the decoder cannot wait for
            // more bytes.
            default:
                Check(false, "soubor nelze dekódovat");
        }
    }
    return picture;
}
