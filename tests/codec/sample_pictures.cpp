/*
 * Loads a named sample picture into a Picture, through ReadBmp24 for names ending in ".bmp" and
 * through libjpeg for the rest.
 */
#include "tests/codec/sample_pictures.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

#include "tests/coder/test_helpers.h"

namespace {

Picture ReadJpeg(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // the sample pictures are known good: errors end the test run
    // Needs info.err set first, since libjpeg reports failures here through it too.
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // Goes between the header, which sets a default output format, and the start, which acts on
    // it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Picture picture;
    picture.Reset(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        // Each row decodes straight into the picture; the read advances output_scanline, which
        // ends the loop.
        JSAMPROW row = picture.PixelAt(0, static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

}  // namespace

Picture ReadSamplePicture(const std::string& name) {
    const std::string path = TestPicturePath(name);
    // The length test keeps size() - 4 from wrapping on short names; the match is case-sensitive.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0) return ReadBmp24(path);
    return ReadJpeg(path);
}
