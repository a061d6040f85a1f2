/*
 * Codes a picture with one of four codecs at a quality from 1 to 100 and decodes the result at
 * once, so the caller gets both the file and the picture it yields. JPEG and WebP are handled here
 * through their C libraries, while AVIF and JPEG XL go to backend functions with the same pattern
 * of calls. The search for a file size is built on that single coding step and keeps each result
 * it has tried, since every try costs a full encode and decode.
 */
#include "compare/reference_codecs.h"

#include "compare/codec_backends.h"

#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

void RequirePicture(const Picture& picture) {
    if (!picture.IsValid() || picture.Width < 1 || picture.Height < 1)
        throw std::runtime_error("není žádný obrázek k porovnání.");
}

struct TjDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroyer>;

// The library's message is read from the handle and copied into the exception before unwinding
// destroys the handle.
[[noreturn]] void FailJpeg(void* handle, const char* what) {
    throw std::runtime_error(std::string("JPEG: ") + what + " (" + tjGetErrorStr2(handle) + ").");
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, int quality) {
    const TjHandle handle(tjInitCompress());
    if (!handle) throw std::runtime_error("JPEG: kodér nelze spustit.");
    // A null buffer with size 0 makes TurboJPEG allocate the output itself, so it has to be
    // released with tjFree on both paths. The pitch of 0 in the call means rows without padding.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), picture.Rgb.data(), picture.Width, 0, picture.Height, TJPF_RGB, &buffer, &size,
                    TJSAMP_420, quality, TJFLAG_ACCURATEDCT) != 0) {
        tjFree(buffer);
        FailJpeg(handle.get(), "obrázek nelze zakódovat");
    }
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    tjFree(buffer);
    return bytes;
}

std::vector<std::uint8_t> EncodeWebp(const Picture& picture, int quality) {
    std::uint8_t* output = nullptr;
    const std::size_t size = WebPEncodeRGB(picture.Rgb.data(), picture.Width, picture.Height, picture.Width * 3,
                                           static_cast<float>(quality), &output);
    // WebPEncodeRGB reports failure only by a size of 0; `output` starts as null, so freeing it is
    // valid even if nothing was allocated.
    if (size == 0) {
        WebPFree(output);
        throw std::runtime_error("WebP: obrázek nelze zakódovat.");
    }
    std::vector<std::uint8_t> bytes(output, output + size);
    WebPFree(output);
    return bytes;
}

// The caller supplies the dimensions of the picture that was coded; they size the buffer, and
// libwebp fails if the decoded picture would not fit in it.
Picture DecodeWebp(std::span<const std::uint8_t> bytes, int width, int height) {
    Picture picture;
    picture.Reset(width, height);
    if (!WebPDecodeRGBInto(bytes.data(), bytes.size(), picture.Rgb.data(), picture.Rgb.size(), width * 3))
        throw std::runtime_error("WebP: soubor nelze dekódovat.");
    return picture;
}

}  // namespace

const char* CodecName(ReferenceCodec codec) {
    switch (codec) {
        case ReferenceCodec::Jpeg: return "JPEG";
        case ReferenceCodec::Webp: return "WebP";
        case ReferenceCodec::Avif: return "AVIF";
        case ReferenceCodec::Jxl: return "JPEG XL";
    }
    return "?";
}

const char* CodecKey(ReferenceCodec codec) {
    switch (codec) {
        case ReferenceCodec::Jpeg: return "jpeg";
        case ReferenceCodec::Webp: return "webp";
        case ReferenceCodec::Avif: return "avif";
        case ReferenceCodec::Jxl: return "jxl";
    }
    return "?";
}

Picture DecodeJpegBytes(std::span<const std::uint8_t> bytes) {
    const TjHandle handle(tjInitDecompress());
    if (!handle) throw std::runtime_error("JPEG: dekodér nelze spustit.");
    // The size comes from the file's header, so the buffer can be set up before decoding; the
    // other two values are filled in but not used.
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling, &colourspace) != 0)
        FailJpeg(handle.get(), "soubor nelze přečíst");
    Picture picture;
    picture.Reset(width, height);
    if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), picture.Rgb.data(), width, 0, height, TJPF_RGB,
                      TJFLAG_ACCURATEDCT) != 0)
        FailJpeg(handle.get(), "soubor nelze dekódovat");
    return picture;
}

CodedPicture CodePicture(ReferenceCodec codec, const Picture& picture, int quality) {
    RequirePicture(picture);
    if (quality < 1 || quality > 100)
        throw std::runtime_error(std::string(CodecName(codec)) + ": kvalita musí být od 1 do 100, ne " +
                                 std::to_string(quality) + ".");
    CodedPicture coded;
    coded.Quality = quality;
    switch (codec) {
        case ReferenceCodec::Jpeg:
            coded.Bytes = EncodeJpeg(picture, quality);
            coded.Decoded = DecodeJpegBytes(coded.Bytes);
            break;
        case ReferenceCodec::Webp:
            coded.Bytes = EncodeWebp(picture, quality);
            coded.Decoded = DecodeWebp(coded.Bytes, picture.Width, picture.Height);
            break;
        case ReferenceCodec::Avif:
            coded.Bytes = EncodeAvif(picture, quality);
            coded.Decoded = DecodeAvif(coded.Bytes, picture.Width, picture.Height);
            break;
        case ReferenceCodec::Jxl:
            coded.Bytes = EncodeJxl(picture, quality);
            coded.Decoded = DecodeJxl(coded.Bytes, picture.Width, picture.Height);
            break;
    }
    return coded;
}

CodedPicture CodeNearestSize(ReferenceCodec codec, const Picture& picture, std::int64_t bytes) {
    // Results by quality, so the search and the later neighbour steps never code the same quality
    // twice. References into a std::map stay valid when entries are added, which lets `at` return
    // one.
    std::map<int, CodedPicture> tried;
    const auto at = [&](int quality) -> const CodedPicture& {
        auto found = tried.find(quality);
        if (found == tried.end()) found = tried.emplace(quality, CodePicture(codec, picture, quality)).first;
        return found->second;
    };
    // Signed, so that subtracting a larger target gives a negative number instead of wrapping.
    const auto size = [&](int quality) { return static_cast<std::int64_t>(at(quality).Bytes.size()); };
    // The lowest quality whose file reaches the target (100 when none does).
    int low = 1, high = 100;
    // At most 7 halvings cover 1..100. The middle rounds down and stays below `high`, so both
    // branches shrink the range. If no tried size reaches the target, `low` climbs to 100.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (size(middle) >= bytes)
            high = middle;
        else
            low = middle + 1;
    }
    // Sizes are not quite monotonic (WebP near 100 least of all): from the crossing, step to
    // a neighbour while it is nearer, so no neighbour of the result is nearer than it.
    const auto distance = [&](int quality) { return std::llabs(size(quality) - bytes); };
    int best = low;
    // The crossing is the first size at or above the target, but the one below may be nearer: for
    // a target of 5000 with 4800 at quality 40 and 5300 at 41, the distances are 200 and 300, so
    // 40 is taken.
    if (low > 1 && distance(low - 1) < distance(low)) best = low - 1;
    // Each move strictly lowers the distance, so the loop cannot circle between equal neighbours
    // and must end.
    for (bool moved = true; moved;) {
        moved = false;
        for (const int neighbour : {best - 1, best + 1}) {
            if (neighbour >= 1 && neighbour <= 100 && distance(neighbour) < distance(best)) {
                best = neighbour;
                moved = true;
                // The neighbour list was built from the old `best`, so the scan starts again
                // around the new one.
                break;
            }
        }
    }
    return at(best);
}
