// Bad picture files: the decoders refuse what is not a whole picture, and the window either
// shows the picture or shows the error and keeps everything it had.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "coder/passes.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "pictureio/picture_loader.h"
#include "ui_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A file that can't
// be opened is therefore recorded as a failure, and the caller goes on with empty bytes.
Bytes ReadBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// ASSERT leaves only this function, so a caller goes on even when the file could not be opened.
// Truncate drops the content of an older file of the same name, and the QFile destructor closes
// the file, so the bytes are on disk before the window loads them.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Only ever shortens: without the min, a size past the end would make resize pad the bytes with
// zeros. The argument is a copy, so the caller's whole picture can be cut again.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// Overwrites four bytes in place, in the byte order of the machine. The caller must keep at + 4
// within the bytes, as nothing here checks it.
void Put32(Bytes& bytes, std::size_t at, std::int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// A picture of the given size in a format Qt writes (BMP or JPG), with colours that vary.
Bytes Encoded(int width, int height, QImage::Format format, const char* fileFormat) {
    // Drawn in RGB32 first, since setPixel on an indexed or 1-bit image takes a palette index
    // instead of a colour.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 40 % 256, y * 70 % 256, (x + y) * 25 % 256));
    // The conversion also builds the palette that the 1-bit and 8-bit pictures need.
    if (format != QImage::Format_RGB32) image = image.convertToFormat(format);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, fileFormat));
    return Bytes(data.begin(), data.end());
}

// A BMP stores the offset of its pixel rows at byte 10. It has to be read, as a palette before the
// rows moves them. memcpy is used because byte 10 is not aligned for a 32-bit read, and the bytes
// must number at least 14.
std::uint32_t PixelDataStart(const Bytes& bmp) {
    std::uint32_t start = 0;
    std::memcpy(&start, bmp.data() + 10, 4);
    return start;
}

// A BMP cut anywhere in its pixel rows is refused at every depth: the reader would
// otherwise return the missing rows as whatever the memory held.
TEST(BmpCutShort, IsRefusedAtEveryDepth) {
    const struct {
        const char* Name;
        QImage::Format Format;
    } depths[] = {
        {"1 bit", QImage::Format_Mono},
        {"8 bits", QImage::Format_Indexed8},
        {"24 bits", QImage::Format_RGB32},
        {"32 bits", QImage::Format_ARGB32},
    };
    for (const auto& depth : depths) {
        SCOPED_TRACE(depth.Name);
        // With a width of 13 the rows need padding to a multiple of 4 bytes: 39 bytes become 40 at
        // 24 bits, and 2 become 4 at 1 bit. A length check that forgets the padding would let some
        // cuts through.
        const Bytes whole = Encoded(13, 7, depth.Format, "BMP");
        // The whole file has to decode first, otherwise a refusal below could come from the depth
        // and not from the cut.
        const Picture picture = DecodePicture(whole, PictureFormat::Bmp);
        EXPECT_EQ(picture.Width, 13);
        EXPECT_EQ(picture.Height, 7);
        const std::size_t start = PixelDataStart(whole);
        // Guarantees that start + 1 lies below size - 1, so the first and the last cut are
        // different files and both end inside the rows.
        ASSERT_LT(start + 2, whole.size());
        // Headers and palette stay whole in each cut. At 24 bits the rows take 7 x 40 = 280 bytes,
        // of which the three cuts keep 1, 140 and 279.
        for (const std::size_t size : {start + 1, (start + whole.size()) / 2, whole.size() - 1}) {
            SCOPED_TRACE(size);
            try {
                (void)DecodePicture(Cut(whole, size), PictureFormat::Bmp);
                ADD_FAILURE() << "a cut picture was decoded";
            } catch (const std::runtime_error& e) {
                // The message must call the file shortened, so a refusal for some other reason
                // does not count.
                EXPECT_NE(std::string(e.what()).find("zkrácený"), std::string::npos) << e.what();
            }
        }
    }
}

// ---- through the window ----

struct BadPictureCase {
    const char* Name;
    const char* FileName;  // in the test's temporary folder
    // A function and not ready bytes, so the file is made inside the loop, and a failed read is
    // reported under the name of its case.
    std::function<Bytes()> Content;
    int Width = 0;  // 0: the load must fail
    int Height = 0;
};

std::vector<BadPictureCase> BadPictureCases() {
    const auto shared = [](const char* name) { return [name] { return ReadBytes(SharedPicture(name)); }; };
    const auto bmpWithSize = [](int width, int height) {
        return [width, height] {
            Bytes bmp = ReadBytes(SharedPicture("tiny-10x10.bmp"));
            // The width sits at byte 18 of a BMP and the height at byte 22, after the 14-byte file
            // header and the 4-byte size of the next header. The rest of the file stays valid, so
            // only the size can be the cause of the refusal.
            Put32(bmp, 18, width);
            Put32(bmp, 22, height);
            return bmp;
        };
    };
    return {
        {"empty file named .bmp", "empty.bmp", [] { return Bytes(); }},
        {"empty file named .jpg", "empty.jpg", [] { return Bytes(); }},
        {"text named .jpg", "notes.jpg",
         [] {
             const std::string t = "Toto není obrázek.\n";
             return Bytes(t.begin(), t.end());
         }},
        {"JPEG cut in its headers", "cut-early.jpg",
         [] { return Cut(ReadBytes(SharedPicture("astronaut.jpg")), 300); }},
        // libjpeg decodes what the file holds and fills the rest: a picture, not an error.
        {"JPEG cut in its data", "cut-late.jpg", [] { return Cut(ReadBytes(SharedPicture("astronaut.jpg")), 40000); },
         512, 512},
        {"BMP cut in its header", "cut-early.bmp", [] { return Cut(ReadBytes(SharedPicture("astronaut.bmp")), 30); }},
        {"BMP cut in its pixels", "cut-late.bmp",
         [] { return Cut(ReadBytes(SharedPicture("astronaut.bmp")), 400000); }},
        {"BMP named .jpg", "bitmap.jpg", shared("tiny-10x10.bmp")},
        {"JPEG named .bmp", "photo.bmp", shared("chelsea.jpg")},
        {"BMP header of width 0", "zero-width.bmp", bmpWithSize(0, 10)},
        {"BMP header of height 0", "zero-height.bmp", bmpWithSize(10, 0)},
        {"BMP of 1 x 1", "one.bmp", [] { return Encoded(1, 1, QImage::Format_RGB32, "BMP"); }, 1, 1},
        {"JPEG of 1 x 1", "one.jpg", [] { return Encoded(1, 1, QImage::Format_RGB32, "JPG"); }, 1, 1},
        {"BMP narrower than a block", "narrow.bmp", [] { return Encoded(1, 3, QImage::Format_RGB32, "BMP"); }, 1, 3},
        {"JPEG lower than a block", "low.jpg", [] { return Encoded(5, 1, QImage::Format_RGB32, "JPG"); }, 5, 1},
    };
}

using BadPictures = FormTest;

// All cases share one window, so each starts from what the case before left, and an error must
// keep that picture and not just the first one.
TEST_F(BadPictures, EachGivesThePictureOrTheErrorAndAnErrorChangesNothing) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    SetText(form->EditPocet, "1");
    Click(form->ButtonNaucit);  // trained networks, a painted destination, labels filled in
    // The streamed errors.front() is evaluated only when the assertion fails, so it is not called
    // on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Taken once before the loop: no load, good or bad, may change the count of trained patterns
    // or of synapses.
    const QString learnt = form->LabelCelkem->text();
    const QString synapses = form->LabelSynapse->text();

    for (const BadPictureCase& c : BadPictureCases()) {
        SCOPED_TRACE(c.Name);
        const std::string path = TempPath(c.FileName);
        WriteBytes(path, c.Content());
        // Cleared for each case, so the single error expected below can only come from this load.
        errors.clear();
        const WindowSnapshot before = Snapshot();

        LoadPicture(path);

        if (c.Width == 0) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("nelze načíst"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        ASSERT_TRUE(errors.empty()) << errors.front();
        const Picture& source = form->ImageSource->Bitmap;
        EXPECT_EQ(QSize(source.Width, source.Height), QSize(c.Width, c.Height));
        EXPECT_EQ(form->ImageSource->size(), QSize(c.Width, c.Height));
        EXPECT_EQ(form->ImageDestination->size(), QSize(c.Width, c.Height));
        // Three bytes a pixel: the 5 x 1 picture gives "15 Bytes".
        EXPECT_EQ(form->LabelOriginal->text().toStdString(), std::to_string(c.Width * c.Height * 3) + " Bytes");
        // The destination is the compression pass of the unchanged networks over the new picture.
        Picture expected;
        expected.Reset(c.Width, c.Height);
        PassSettings settings;
        // Blocks of 2 x 2 pixels match the networks of this window, whose input is 2 x 2 x 3 = 12
        // values.
        settings.BlockX = 2;
        settings.BlockY = 2;
        settings.Bits = form->TrackBarBits->value();
        const CompressResult pass = CompressPass(EncodingNetwork, DecodingNetwork, source, expected, settings);
        EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), StateOf(expected));
        EXPECT_EQ(form->LabelChybaNW->text().toStdString(), ErrorText(pass));
        // The whole snapshot can't be compared here because the picture has changed, so the first
        // weight and the shape stand for the networks.
        EXPECT_EQ(Snapshot().FirstWeight, before.FirstWeight);
        EXPECT_EQ(Snapshot().EncodingShape, before.EncodingShape);
        EXPECT_EQ(form->LabelCelkem->text(), learnt);
        EXPECT_EQ(form->LabelSynapse->text(), synapses);
    }
}

}  // namespace
