// Writing pictures: each kind reads back as the picture written, the ending chooses the
// kind, and a failed save leaves an existing file as it was.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "atomicfile/atomic_file.h"
#include "pictureio/picture_loader.h"
#include "pictureio/picture_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Odd width (rows of 3 * 13 bytes need padding in BMP and QImage) and sharp, varied colours.
Picture PatternPicture(int width = 13, int height = 7) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x * 19 + y * 3);
            p[1] = static_cast<std::uint8_t>(y * 37 + 1);
            // At the default size the first two channels fit in a byte (at most 12 * 19 + 6 * 3 =
            // 246 and 6 * 37 + 1 = 223). This one reaches 12 * 6 * 11 = 792 before the xor, so the
            // cast keeps the low eight bits and neighbouring pixels jump.
            p[2] = static_cast<std::uint8_t>((x * y * 11) ^ 0x5A);
        }
    return picture;
}

// A smooth picture, which JPEG keeps close to the original.
Picture SmoothPicture(int width = 64, int height = 48) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            // At 64 x 48 none of the three channels passes 255 (63 * 4 = 252, 47 * 5 = 235, 100 +
            // 63 + 47 = 210). A larger picture would wrap to 0 and put sharp edges into it, which
            // raises the JPEG error measured below.
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(100 + x + y);
        }
    return picture;
}

// PNG is read back by Qt (the program itself reads only BMP and JPEG).
Picture DecodePng(const Bytes& bytes) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
    image = image.convertToFormat(QImage::Format_RGB888);
    Picture picture;
    picture.Reset(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Reading pixel by pixel keeps the padding of QImage's rows out of the result: a row
            // of 13 pixels is 39 bytes of colour in 40 bytes of memory.
            const QRgb rgb = image.pixel(x, y);
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(qRed(rgb)), p[1] = static_cast<std::uint8_t>(qGreen(rgb));
            p[2] = static_cast<std::uint8_t>(qBlue(rgb));
        }
    return picture;
}

// The mean absolute difference per channel byte, in levels of 0..255. The bytes are promoted to
// int before the subtraction, so it can go negative. b must hold at least as many bytes as a, and
// a must not be empty, or the division is 0 / 0.
double MeanDifference(const Picture& a, const Picture& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.Rgb.size(); ++i)
        total += std::abs(a.Rgb[i] - b.Rgb[i]);
    return total / static_cast<double>(a.Rgb.size());
}

// A file that cannot be opened gives no bytes, just as an empty one does. The tests compare with a
// non-empty encoding, so a missing file still shows up as a difference.
Bytes FileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

TEST(PictureWriter, LosslessKindsReadBackExactly) {
    const Picture picture = PatternPicture();
    const Picture fromBmp = DecodePicture(EncodePicture(picture, PictureFileKind::Bmp), PictureFormat::Bmp);
    const Picture fromPng = DecodePng(EncodePicture(picture, PictureFileKind::Png));
    for (const Picture* back : {&fromBmp, &fromPng}) {
        EXPECT_EQ(back->Width, picture.Width);
        EXPECT_EQ(back->Height, picture.Height);
        EXPECT_EQ(back->Rgb, picture.Rgb);
    }
}

TEST(PictureWriter, JpegFollowsTheQuality) {
    const Picture picture = SmoothPicture();
    const Bytes high = EncodePicture(picture, PictureFileKind::Jpeg);
    const Bytes low = EncodePicture(picture, PictureFileKind::Jpeg, 10);
    EXPECT_LT(low.size(), high.size());
    const Picture backHigh = DecodePicture(high, PictureFormat::Jpeg);
    const Picture backLow = DecodePicture(low, PictureFormat::Jpeg);
    // These stop the test on a wrong size, because MeanDifference indexes both pictures by the
    // size of the first.
    ASSERT_EQ(backHigh.Rgb.size(), picture.Rgb.size());
    ASSERT_EQ(backLow.Rgb.size(), picture.Rgb.size());
    EXPECT_LT(MeanDifference(backHigh, picture), 1.5);
    EXPECT_LT(MeanDifference(backHigh, picture), MeanDifference(backLow, picture));
}

TEST(PictureWriter, EndingChoosesTheKind) {
    const struct {
        const char* Name;
        PictureFileKind Kind;
    } cases[] = {
        {"out.png", PictureFileKind::Png},    {"OUT.PNG", PictureFileKind::Png},  {"a.b/out.bmp", PictureFileKind::Bmp},
        {"out.Bmp", PictureFileKind::Bmp},    {"out.jpg", PictureFileKind::Jpeg}, {"out.JPEG", PictureFileKind::Jpeg},
        {"-x y.jpeg", PictureFileKind::Jpeg},
    };
    // The case of the letters does not matter, and only the text after the last dot counts:
    // "a.b/out.bmp" is BMP, while "out.png.txt" is refused below, as is "png", which has no dot.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureKindForSaving(c.Name), c.Kind);
    }
    for (const char* name : {"out", "out.gif", "out.png.txt", "png", "out.jpe"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(PictureKindForSaving(name), std::runtime_error);
    }
}

TEST(PictureWriter, SavedFileHoldsTheEncodedBytes) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/saved picture.png";
    const Picture picture = PatternPicture();
    SavePictureFile(path, picture);
    // The picture is encoded a second time here, so the comparison also needs equal input to give
    // equal bytes.
    EXPECT_EQ(FileBytes(path), EncodePicture(picture, PictureFileKind::Png));
}

// Every failure names the file, and a file that was there keeps its bytes.
TEST(PictureWriter, FailedSaveKeepsTheFileThatWasThere) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string existing = folder + "/kept.bmp";
    const Bytes before = EncodePicture(PatternPicture(), PictureFileKind::Bmp);
    // Written without SavePictureFile, so the starting state does not depend on the function under
    // test.
    SaveFileAtomically(existing, before);
    Picture invalid = PatternPicture();
    // One byte short of 13 * 7 * 3 = 273, while Width and Height still claim the full picture.
    invalid.Rgb.pop_back();
    // The first two cases aim at the existing file with a picture that cannot be encoded. The
    // others name files that do not exist yet, so for them the checks after the loop look for
    // anything newly created.
    const struct {
        const char* Name;
        std::string Path;
        Picture Source;
        int Quality;
    } cases[] = {
        {"empty picture", existing, Picture{}, DefaultJpegQuality},
        {"bytes do not match the size", existing, invalid, DefaultJpegQuality},
        {"quality 0", folder + "/kept.jpg", PatternPicture(), 0},
        {"quality 101", folder + "/kept.jpg", PatternPicture(), 101},
        {"unknown ending", folder + "/kept.gif", PatternPicture(), DefaultJpegQuality},
        {"missing folder", folder + "/missing/out.png", PatternPicture(), DefaultJpegQuality},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Caught by hand, not with EXPECT_THROW, because the message is checked too. An exception
        // of another type leaves the loop and fails the test.
        try {
            SavePictureFile(c.Path, c.Source, c.Quality);
            ADD_FAILURE() << "saved without an error";
        } catch (const std::runtime_error& e) {
            // rfind from position 0 can match only at the very start, so the result 0 means that
            // the message begins with this text and the path; the reason after it is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Soubor „" + c.Path + "“ nelze uložit: ", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/kept.jpg")));
    // Only kept.bmp may be listed, which also rules out kept.gif or a visible leftover under
    // another name.
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 1);
}

}  // namespace
