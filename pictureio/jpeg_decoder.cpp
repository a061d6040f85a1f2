// JPEG files through libjpeg: baseline and progressive, colour, grayscale and CMYK,
// decoded at full size into 24-bit colour.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Neither
// a C++ exception nor a longjmp may pass over C++ frames, so the whole decoding runs in
// RunDecoder, which holds only plain C data, sets the jump point and is the only frame
// the jump crosses back into. The C++ side sees a status and turns it into an exception.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

#include "pictureio/picture_decoders.h"
#include "pictureio/picture_loader.h"

namespace {

// More scans than any sensible progressive file has: a hostile file with thousands of
// tiny scans would otherwise keep the decoder busy for a very long time.
constexpr int MaxScans = 500;

enum class JpegStatus { Ok, Invalid, TooLarge, NoMemory, TooManyScans };

// Receives the picture's size once the header is read and returns width * height * 3
// bytes for the pixels, or nullptr when they cannot be had. Must not throw.
using PixelStore = unsigned char* (*)(void* context, int width, int height);

struct DecoderJob;

struct ErrorManager {
    jpeg_error_mgr pub;  // first, so that the library's pointer is ours too
    DecoderJob* job;
};

// Everything the decoder changes lives here, outside the frame that sets the jump point, so
// nothing the jump skips over is a local of that frame.
struct DecoderJob {
    const unsigned char* data;
    unsigned long size;
    PixelStore store;
    void* storeContext;
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool tooManyScans;
    int width;
    int height;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr cinfo) {
    DecoderJob* job = reinterpret_cast<ErrorManager*>(cinfo->err)->job;
    (*cinfo->err->format_message)(cinfo, job->message);
    std::longjmp(job->jump, 1);
}

// Warnings (a file cut short, for instance) are not printed; libjpeg decodes what it can.
extern "C" void OnJpegMessage(j_common_ptr) {}

extern "C" void OnJpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= MaxScans) return;
    DecoderJob* job = reinterpret_cast<ErrorManager*>(cinfo->err)->job;
    job->tooManyScans = true;
    std::longjmp(job->jump, 1);
}

std::uint8_t Scale255(int a, int b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// One decoded scanline into RGB.
void ToRgb(const JSAMPLE* in, unsigned char* out, int width, J_COLOR_SPACE space, bool invertedCmyk) {
    for (int x = 0; x < width; ++x, out += 3) {
        if (space == JCS_GRAYSCALE) {
            out[0] = out[1] = out[2] = in[x];
        } else if (space == JCS_CMYK) {
            const JSAMPLE* p = in + x * 4;
            // Adobe files store the inks inverted: the sample is 255 where there is no ink.
            const int c = invertedCmyk ? p[0] : 255 - p[0];
            const int m = invertedCmyk ? p[1] : 255 - p[1];
            const int y = invertedCmyk ? p[2] : 255 - p[2];
            const int k = invertedCmyk ? p[3] : 255 - p[3];
            out[0] = Scale255(c, k);
            out[1] = Scale255(m, k);
            out[2] = Scale255(y, k);
        } else {
            std::memcpy(out, in + x * 3, 3);
        }
    }
}

JpegStatus RunDecoder(DecoderJob* job) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->errors.pub);
    job->errors.job = job;
    job->errors.pub.error_exit = OnJpegError;
    job->errors.pub.output_message = OnJpegMessage;
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(cinfo);
        return job->tooManyScans ? JpegStatus::TooManyScans : JpegStatus::Invalid;
    }

    jpeg_create_decompress(cinfo);
    job->progress.progress_monitor = OnJpegProgress;
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, job->data, job->size);
    jpeg_read_header(cinfo, TRUE);

    job->width = static_cast<int>(cinfo->image_width);
    job->height = static_cast<int>(cinfo->image_height);
    if (cinfo->image_width > static_cast<JDIMENSION>(MaxPictureSide) ||
        cinfo->image_height > static_cast<JDIMENSION>(MaxPictureSide) ||
        static_cast<long long>(cinfo->image_width) * cinfo->image_height > MaxPicturePixels) {
        jpeg_destroy_decompress(cinfo);
        return JpegStatus::TooLarge;
    }

    J_COLOR_SPACE space = JCS_RGB;
    if (cinfo->jpeg_color_space == JCS_GRAYSCALE) space = JCS_GRAYSCALE;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) space = JCS_CMYK;
    const bool invertedCmyk = cinfo->saw_Adobe_marker;
    cinfo->out_color_space = space;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    jpeg_start_decompress(cinfo);

    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    unsigned char* pixels = job->store(job->storeContext, width, height);
    if (pixels == nullptr) {
        jpeg_destroy_decompress(cinfo);
        return JpegStatus::NoMemory;
    }
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * cinfo->output_components, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) break;
        ToRgb(row[0], pixels + static_cast<std::size_t>(y) * width * 3, width, space, invertedCmyk);
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return JpegStatus::Ok;
}

// PixelStore for a Picture: a failed allocation becomes nullptr instead of an exception.
unsigned char* StoreInPicture(void* context, int width, int height) {
    auto* picture = static_cast<Picture*>(context);
    try {
        picture->Reset(width, height, 0);
    } catch (...) {
        return nullptr;
    }
    return picture->Rgb.data();
}

}  // namespace

Picture DecodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(MaxPictureFileBytes))
        throw std::runtime_error("data nejsou platný obrázek JPEG.");
    Picture picture;
    // Value-initialised, so the library's plain C structures start zeroed.
    auto job = std::make_unique<DecoderJob>();
    job->data = bytes.data();
    job->size = static_cast<unsigned long>(bytes.size());
    job->store = StoreInPicture;
    job->storeContext = &picture;

    switch (RunDecoder(job.get())) {
        case JpegStatus::Ok:
            return picture;
        case JpegStatus::TooLarge:
            CheckPictureSize(job->width, job->height);  // throws with the sizes in the message
            throw std::runtime_error("obrázek je příliš velký.");
        case JpegStatus::NoMemory:
            throw std::bad_alloc();
        case JpegStatus::TooManyScans:
            throw std::runtime_error("data nejsou platný obrázek JPEG (více než " + std::to_string(MaxScans) +
                                     " průchodů).");
        case JpegStatus::Invalid:
            break;
    }
    throw std::runtime_error(std::string("data nejsou platný obrázek JPEG (") + job->message + ").");
}
