// Decoding BMP and JPEG pictures: every BMP depth, the JPEG kinds, and bad input.
#include <QTemporaryDir>
#include <cctype>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pictureio/picture_loader.h"
#include "pictures_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Makes pictures whose colours come from small formulas, decodes them and compares each pixel with
// the same formulas. BMP bytes are put together by hand in MakeBmp, JPEG data by libjpeg in
// MakeJpeg, and both go straight from memory to DecodePicture. Stored pictures go through
// LoadPictureFile, with one photograph in both formats to check the decoders against each other.
// The bad input is mostly made by cutting or patching those same good bytes, and must end in a
// std::runtime_error with a telling message.
struct Rgb {
    std::uint8_t R, G, B;
};

// A file that cannot be opened gives an empty vector and no failure of its own.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the low byte first, as BMP stores numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The low half goes first, so together with Put16 the four bytes run from lowest to highest: 54
// becomes 36 00 00 00 in hex.
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// ---- BMP files written by hand, one per way the format stores pixels ----

enum class BmpCoding { Plain, Rle };

// For 24 and 32 bits no palette is written, and Colours only limits how many different pixels are
// drawn.
struct BmpCase {
    const char* Name;
    int Bits;
    BmpCoding Coding;
    bool TopDown;
    int Colours;  // palette size; for 16 bits the number of colours drawn
};

// googletest finds this by argument lookup and prints the name in failure messages instead of the
// struct's raw bytes. It has to stay in the namespace of its type.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.Name; }

constexpr int BmpWidth = 13;  // odd: rows need padding
constexpr int BmpHeight = 7;

// Within row y the index moves by 3 + y per pixel, so rows differ in their pattern and a shifted
// or flipped picture does not match. With 16 colours, x = 2 and y = 1 give 6 + 5 + 2 = 13.
int IndexAt(int x, int y, int colours) { return (x * 3 + y * 5 + x * y) % colours; }

Rgb PaletteColour(int i, int bits) {
    if (bits == 16)  // channels 0 or 255 only, exact in 5 bits whatever the scaling
        return {static_cast<std::uint8_t>((i & 1) * 255), static_cast<std::uint8_t>((i >> 1 & 1) * 255),
                static_cast<std::uint8_t>((i >> 2 & 1) * 255)};
    // The products wrap at 256: index 3 gives 122, 24 and 103. The factors are odd, so two
    // different indexes below 256 never share a channel value, and a wrong index shows in all
    // three channels.
    return {static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(i * 91 + 7),
            static_cast<std::uint8_t>(i * 53 + 200)};
}

// The writers and the check both take their colours from here or from IndexAt, so a change to the
// pattern keeps the two sides in step.
Rgb ExpectedBmpPixel(const BmpCase& c, int x, int y) { return PaletteColour(IndexAt(x, y, c.Colours), c.Bits); }

// Pixel data of one row, stored from the bottom row up unless top-down.
Bytes PlainRow(const BmpCase& c, int y) {
    Bytes row;
    if (c.Bits < 8) {
        int acc = 0, used = 0;
        for (int x = 0; x < BmpWidth; ++x) {
            // Earlier pixels move up to the higher bits, as BMP expects the leftmost pixel there:
            // 4-bit indexes 5 and 9 become 0x59.
            acc = (acc << c.Bits) | IndexAt(x, y, c.Colours);
            used += c.Bits;
            if (used == 8) row.push_back(static_cast<std::uint8_t>(acc)), acc = 0, used = 0;
        }
        // The last byte of a row is filled from the top. Of 13 one-bit pixels, 5 are left for the
        // second byte and move up by 3; of 13 four-bit pixels, 1 is left and moves up by 4.
        if (used > 0) row.push_back(static_cast<std::uint8_t>(acc << (8 - used)));
    } else {
        for (int x = 0; x < BmpWidth; ++x) {
            const Rgb p = ExpectedBmpPixel(c, x, y);
            if (c.Bits == 8) row.push_back(static_cast<std::uint8_t>(IndexAt(x, y, c.Colours)));
            // Five bits per channel with red on top and the highest bit unused. A channel of 255
            // becomes 31, so pure red is 31 << 10, or 0x7C00.
            if (c.Bits == 16) Put16(row, (p.R >> 3) << 10 | (p.G >> 3) << 5 | (p.B >> 3));
            // BMP stores blue first. At 32 bits a fourth byte follows, which carries no colour.
            if (c.Bits >= 24) row.insert(row.end(), {p.B, p.G, p.R});
            if (c.Bits == 32) row.push_back(0);
        }
    }
    // BMP rows fill whole groups of four bytes. At 24 bits the 39 bytes grow to 40, and at 1 bit
    // the 2 bytes grow to 4; a reader that skipped this would drift further with each row.
    while (row.size() % 4 != 0)
        row.push_back(0);
    return row;
}

// Runs of equal indexes, "end of line" after each row and "end of bitmap" at the end.
Bytes RleData(const BmpCase& c) {
    Bytes data;
    // Run-length data is stored from the bottom row up, so TopDown is not looked at here.
    for (int y = BmpHeight - 1; y >= 0; --y) {
        for (int x = 0; x < BmpWidth;) {
            const int index = IndexAt(x, y, c.Colours);
            int run = 1;
            // A run ends at the row's edge and so is at most 13 long, well within the one-byte
            // count.
            while (x + run < BmpWidth && IndexAt(x + run, y, c.Colours) == index)
                ++run;
            data.push_back(static_cast<std::uint8_t>(run));
            // In the 4-bit form the byte holds two colours that take turns through the run, so
            // both halves carry the same index: 9 becomes 0x99.
            data.push_back(static_cast<std::uint8_t>(c.Bits == 4 ? (index << 4 | index) : index));
            x += run;
        }
        // Row 0 is written last and gets the pair 0, 1 for the end of the bitmap in place of 0, 0
        // for the end of a line.
        data.insert(data.end(), {0, static_cast<std::uint8_t>(y == 0 ? 1 : 0)});
    }
    return data;
}

Bytes MakeBmp(const BmpCase& c) {
    Bytes pixels;
    if (c.Coding == BmpCoding::Rle) {
        pixels = RleData(c);
    } else {
        for (int i = 0; i < BmpHeight; ++i) {
            // In the usual order the first row written is y = 6, the bottom one. A top-down file
            // starts with y = 0.
            const Bytes row = PlainRow(c, c.TopDown ? i : BmpHeight - 1 - i);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    const int paletteEntries = c.Bits <= 8 ? c.Colours : 0;
    // File header, info header and four bytes per palette entry come before the pixels: with 20
    // colours that is 14 + 40 + 80 = 134.
    const std::uint32_t offset = 14 + 40 + paletteEntries * 4;
    Bytes b = {'B', 'M'};
    Put32(b, offset + static_cast<std::uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, BmpWidth);
    // A negative height marks rows stored from the top down; -7 is written as its 32-bit pattern
    // FFFFFFF9.
    Put32(b, static_cast<std::uint32_t>(c.TopDown ? -BmpHeight : BmpHeight));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(c.Bits));
    // The format's code for the coding is 1 for 8-bit runs, 2 for 4-bit runs and 0 for plain
    // pixels.
    Put32(b, c.Coding == BmpCoding::Rle ? (c.Bits == 8 ? 1 : 2) : 0);
    Put32(b, static_cast<std::uint32_t>(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    // The count must be given when the palette is shorter than the depth allows. A 0 would mean
    // all 256 entries at 8 bits, and pixel data would be read as colours.
    Put32(b, static_cast<std::uint32_t>(paletteEntries));
    Put32(b, 0);
    for (int i = 0; i < paletteEntries; ++i) {
        const Rgb p = PaletteColour(i, c.Bits);
        b.insert(b.end(), {p.B, p.G, p.R, 0});
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

class BmpDepths : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDepths, DecodesEveryPixel) {
    const BmpCase& c = GetParam();
    const Picture picture = DecodePicture(MakeBmp(c), PictureFormat::Bmp);
    ASSERT_EQ(picture.Width, BmpWidth);
    ASSERT_EQ(picture.Height, BmpHeight);
    // Exactly 13 * 7 * 3 = 273 bytes: the decoded rows are packed without the padding that the
    // file has.
    ASSERT_EQ(picture.Rgb.size(), std::size_t{BmpWidth * BmpHeight * 3});
    for (int y = 0; y < BmpHeight; ++y)
        for (int x = 0; x < BmpWidth; ++x) {
            const Rgb want = ExpectedBmpPixel(c, x, y);
            const std::uint8_t* got = picture.PixelAt(x, y);
            // Five bits a channel widen to eight by a shift, as the system's own bitmaps do
            // (31 becomes 248), or by repeating the top bits (255): either is right.
            const int tolerance = c.Bits == 16 ? 7 : 0;
            ASSERT_LE(std::abs(got[0] - want.R), tolerance) << "x " << x << " y " << y;
            ASSERT_LE(std::abs(got[1] - want.G), tolerance) << "x " << x << " y " << y;
            ASSERT_LE(std::abs(got[2] - want.B), tolerance) << "x " << x << " y " << y;
        }
}

// The colour counts fit the depths: 1 bit can tell 2 apart, and at 16 bits PaletteColour has three
// on-or-off channels and so 8 colours. The last argument turns each Name into the test's suffix,
// so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Bmp, BmpDepths,
                         ::testing::Values(BmpCase{"Bits1", 1, BmpCoding::Plain, false, 2},
                                           BmpCase{"Bits4", 4, BmpCoding::Plain, false, 16},
                                           BmpCase{"Bits4Rle", 4, BmpCoding::Rle, false, 16},
                                           BmpCase{"Bits8", 8, BmpCoding::Plain, false, 20},
                                           BmpCase{"Bits8TopDown", 8, BmpCoding::Plain, true, 20},
                                           BmpCase{"Bits8Rle", 8, BmpCoding::Rle, false, 20},
                                           BmpCase{"Bits16", 16, BmpCoding::Plain, false, 8},
                                           BmpCase{"Bits24", 24, BmpCoding::Plain, false, 40},
                                           BmpCase{"Bits24TopDown", 24, BmpCoding::Plain, true, 40},
                                           BmpCase{"Bits32", 32, BmpCoding::Plain, false, 40}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- JPEG files written with libjpeg in each kind the decoder must read ----

enum class JpegKind { Baseline, Progressive, Grayscale, Cmyk, Ycck };

struct JpegCase {
    const char* Name;
    JpegKind Kind;
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.Name; }

constexpr int JpegWidth = 45;  // not a multiple of the 16-pixel coding unit
constexpr int JpegHeight = 31;

// A smooth picture, which JPEG keeps close to the original.
Rgb SmoothPixel(int x, int y) {
    // All channels stay within a byte: red and green reach 255 at the far edges, and blue runs
    // from 60 to 60 + 74 * 2 = 208.
    return {static_cast<std::uint8_t>(x * 255 / (JpegWidth - 1)), static_cast<std::uint8_t>(y * 255 / (JpegHeight - 1)),
            static_cast<std::uint8_t>(60 + (x + y) * 2)};
}

// Runs from 0 in the top left corner to 255 at x = 44, y = 30, where the sum 74 equals the divisor
// 45 + 31 - 2.
std::uint8_t SmoothGray(int x, int y) {
    return static_cast<std::uint8_t>((x + y) * 255 / (JpegWidth + JpegHeight - 2));
}

// Compresses the smooth picture in memory. libjpeg wants its calls in this order: error handler,
// create, destination, picture description, defaults, changes to the defaults, start, rows,
// finish.
Bytes MakeJpeg(JpegKind kind, int width = JpegWidth, int height = JpegHeight) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // Must be set before the create call, which already reports its errors through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory and enlarges it as needed. It is the
    // caller's to free, and destroying the compressor does not release it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    const bool gray = kind == JpegKind::Grayscale;
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::Ycck;
    cinfo.input_components = gray ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Reads the input colour space to choose the file's own, so that must be set by now. It also
    // resets the other parameters, so quality, colour space and progression have to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    // CMYK input is stored as CMYK by default, so this kind has to ask for the conversion. The
    // other kinds keep what the defaults chose.
    if (kind == JpegKind::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * cinfo.input_components);
    // The write call at the end of the body moves next_scanline on, so the loop keeps no counter
    // of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            // The remainder repeats the pattern in a picture larger than 45 by 31 and keeps the
            // colour formulas within a byte.
            const Rgb p = SmoothPixel(x % JpegWidth, y % JpegHeight);
            JSAMPLE* out = row.data() + x * cinfo.input_components;
            if (gray) {
                out[0] = SmoothGray(x % JpegWidth, y % JpegHeight);
            } else if (cmyk) {
                // Adobe's convention, which the marker libjpeg writes announces: inverted inks.
                out[0] = p.R, out[1] = p.G, out[2] = p.B, out[3] = 255;
            } else {
                out[0] = p.R, out[1] = p.G, out[2] = p.B;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes out what is still held back and stores the final buffer and size in the two
    // variables, so they are not to be read before this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copies the data while the buffer still exists; the free follows on the next line.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

class JpegKinds : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, DecodesCloseToTheOriginalColours) {
    const JpegCase& c = GetParam();
    const Picture picture = DecodePicture(MakeJpeg(c.Kind), PictureFormat::Jpeg);
    ASSERT_EQ(picture.Width, JpegWidth);
    ASSERT_EQ(picture.Height, JpegHeight);
    ASSERT_EQ(picture.Rgb.size(), std::size_t{JpegWidth * JpegHeight * 3});
    double total = 0;
    int worst = 0;
    for (int y = 0; y < JpegHeight; ++y)
        for (int x = 0; x < JpegWidth; ++x) {
            const std::uint8_t* got = picture.PixelAt(x, y);
            // The CMYK kinds expect the same colours as the RGB ones. Their inks are stored
            // inverted with black at 255, so red comes back as p.R * 255 / 255.
            Rgb want = SmoothPixel(x, y);
            if (c.Kind == JpegKind::Grayscale) {
                const std::uint8_t g = SmoothGray(x, y);
                want = {g, g, g};
                // A gray picture must decode to three equal channels. The distances below could
                // not tell a slight tint from ordinary JPEG loss.
                ASSERT_TRUE(got[0] == got[1] && got[1] == got[2]) << "gray pixel " << x << "," << y;
            }
            for (int i = 0; i < 3; ++i) {
                const int want_i = i == 0 ? want.R : i == 1 ? want.G : want.B;
                const int diff = std::abs(got[i] - want_i);
                total += diff;
                worst = std::max(worst, diff);
            }
        }
    // Two limits for a lossy format: the mean over 45 * 31 * 3 = 4185 values catches a general
    // shift of colour, and the worst value catches a single misplaced spot that the mean would
    // hide.
    EXPECT_LT(total / (JpegWidth * JpegHeight * 3), 3.0);
    EXPECT_LT(worst, 40);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegKinds,
                         ::testing::Values(JpegCase{"Baseline", JpegKind::Baseline},
                                           JpegCase{"Progressive", JpegKind::Progressive},
                                           JpegCase{"Grayscale", JpegKind::Grayscale}, JpegCase{"Cmyk", JpegKind::Cmyk},
                                           JpegCase{"Ycck", JpegKind::Ycck}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the shared pictures, through the file function ----

struct SharedCase {
    const char* File;
    int Width;
    int Height;
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.File; }

class SharedPictures : public ::testing::TestWithParam<SharedCase> {};

// Covers the path from a file name to pixels. Only the size and the amount of data are checked
// here, as there is no formula for the colours of these pictures.
TEST_P(SharedPictures, LoadAtFullSize) {
    const SharedCase& c = GetParam();
    const Picture picture = LoadPictureFile(SharedPicture(c.File));
    EXPECT_EQ(picture.Width, c.Width);
    EXPECT_EQ(picture.Height, c.Height);
    EXPECT_EQ(picture.Rgb.size(), static_cast<std::size_t>(c.Width) * c.Height * 3);
}

// The endings include .JPEG in capitals, so the choice of format by name must not depend on case.
INSTANTIATE_TEST_SUITE_P(Files, SharedPictures,
                         ::testing::Values(SharedCase{"astronaut.bmp", 512, 512}, SharedCase{"astronaut.jpg", 512, 512},
                                           SharedCase{"chelsea.jpg", 451, 300},
                                           SharedCase{"coffee-small.JPEG", 300, 200},
                                           SharedCase{"coffee-128.bmp", 128, 128},
                                           SharedCase{"tiny-10x10.bmp", 10, 10}),
                         [](const auto& info) {
                             // googletest takes only letters, digits and underscores in these
                             // names, so coffee-small.JPEG becomes coffee_small_JPEG. The ending
                             // stays in, which keeps the two astronaut files apart. The cast is
                             // needed because isalnum is undefined for negative values.
                             std::string name = info.param.File;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The same photograph as BMP and as JPEG: the two decoders agree on every channel's meaning
// (a swapped red and blue or a mirrored row order would not stay this close).
TEST(PictureLoader, BmpAndJpegOfOnePhotographAgree) {
    const Picture bmp = LoadPictureFile(SharedPicture("astronaut.bmp"));
    const Picture jpeg = LoadPictureFile(SharedPicture("astronaut.jpg"));
    // Has to stop the test on a mismatch, since the loop below uses one index for both pictures.
    ASSERT_EQ(bmp.Rgb.size(), jpeg.Rgb.size());
    double total = 0;
    for (std::size_t i = 0; i < bmp.Rgb.size(); ++i)
        total += std::abs(bmp.Rgb[i] - jpeg.Rgb[i]);
    // Allows for JPEG loss with a mean difference below 6 of 255 levels per channel value.
    EXPECT_LT(total / static_cast<double>(bmp.Rgb.size()), 6.0);
}

// ---- bad input: a clear error, never a crash ----

Bytes WithJpegSize(Bytes jpeg, int width, int height) {
    // Looks for the frame header, FF C0 for baseline or FF C2 for progressive. Two length bytes
    // and one precision byte follow the marker, then height and width with the high byte first:
    // 10000 goes in as 27 10. The bound i + 8 keeps the last patched byte inside the data.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Width and height stand at bytes 18 and 22, after the 14-byte file header and the info header's
// 4-byte size field. They are written low byte first, so 10000 becomes 10 27 00 00, and the data
// must be at least 26 bytes long.
Bytes WithBmpSize(Bytes bmp, std::int32_t width, std::int32_t height) {
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
        bmp[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return bmp;
}

struct BadCase {
    const char* Name;
    Bytes Data;
    PictureFormat Format;
    const char* MessagePart;  // a part of the reason the error must give
};

// Each entry gives the data, the format it is claimed to be, and text the message must contain.
// The cut BMP ends 16 bytes into its 40-byte info header. The patched sizes claim 100 million
// pixels while the pixel data stays as small as before, so the refusal cannot depend on a truly
// large file.
std::vector<BadCase> BadCases() {
    const Bytes bmp = MakeBmp({"", 24, BmpCoding::Plain, false, 40});
    const Bytes jpeg = MakeJpeg(JpegKind::Baseline);
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    return {
        {"EmptyAsBmp", {}, PictureFormat::Bmp, "BMP"},
        {"EmptyAsJpeg", {}, PictureFormat::Jpeg, "JPEG"},
        {"TextAsBmp", text, PictureFormat::Bmp, "BMP"},
        {"TextAsJpeg", text, PictureFormat::Jpeg, "JPEG"},
        {"BmpAsJpeg", bmp, PictureFormat::Jpeg, "JPEG"},
        {"JpegAsBmp", jpeg, PictureFormat::Bmp, "BMP"},
        {"JpegHeaderOnly", Bytes(jpeg.begin(), jpeg.begin() + 20), PictureFormat::Jpeg, "JPEG"},
        {"BmpHeaderOnly", Bytes(bmp.begin(), bmp.begin() + 30), PictureFormat::Bmp, "BMP"},
        {"JpegPastPixelLimit", WithJpegSize(jpeg, 10000, 10000), PictureFormat::Jpeg, "příliš velký"},
        {"BmpPastPixelLimit", WithBmpSize(bmp, 10000, 10000), PictureFormat::Bmp, ""},
        {"BmpZeroWidth", WithBmpSize(bmp, 0, 7), PictureFormat::Bmp, ""},
    };
}

TEST(PictureLoader, InvalidDataGivesAClearError) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.Name);
        try {
            (void)DecodePicture(c.Data, c.Format);
            // Records the failure without leaving the loop, so the remaining cases still run. An
            // exception of a type other than std::runtime_error would escape the catch and fail
            // the test.
            ADD_FAILURE() << "decoded without an error";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_FALSE(message.empty());
            EXPECT_NE(message.find(c.MessagePart), std::string::npos) << message;
        }
    }
}

TEST(PictureLoader, JpegPastTheSizeLimitsIsRefusedWithItsSize) {
    try {
        (void)DecodePicture(WithJpegSize(MakeJpeg(JpegKind::Baseline), 9000, 8000), PictureFormat::Jpeg);
        FAIL() << "decoded without an error";
    } catch (const std::runtime_error& e) {
        // The message must give the size from the header, width first. The two numbers differ, so
        // swapped fields would show.
        EXPECT_NE(std::string(e.what()).find("9000 × 8000"), std::string::npos) << e.what();
    }
}

TEST(PictureLoader, FileErrorsNameTheFile) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // A real bitmap under a JPEG name, and below it the reverse with the ending in capitals. Both
    // must fail, which shows that the name's ending decides the format and the content has to
    // agree with it.
    const std::string wrongEnding = folder + "/really-a-bitmap.jpg";
    WriteFile(wrongEnding, ReadFile(SharedPicture("tiny-10x10.bmp")));
    const std::string jpegAsBmp = folder + "/really-a-jpeg.BMP";
    WriteFile(jpegAsBmp, ReadFile(SharedPicture("astronaut.jpg")));
    // The folder itself is in the list as a path that exists but is not a file to read.
    for (const std::string& name : {folder + "/missing.bmp", folder, wrongEnding, jpegAsBmp}) {
        SCOPED_TRACE(name);
        try {
            (void)LoadPictureFile(name);
            ADD_FAILURE() << "loaded without an error";
        } catch (const std::runtime_error& e) {
            // rfind with position 0 can match only at the very start, so the message has to begin
            // with the full path in Czech quotes, with the reason after it.
            EXPECT_EQ(std::string(e.what()).rfind("Soubor „" + name + "“ nelze načíst: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
