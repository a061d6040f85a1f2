/*
 * Writes a picture to disk in the format chosen by its file name's ending. ExportPicture checks
 * the picture, wraps its bytes in a QImage and writes that through a QSaveFile; each failure
 * leaves through Fail, which throws.
 */
#include "ui/picture_export.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <stdexcept>

#include "ui/file_names.h"

namespace {

constexpr int JpegQuality = 95;

// The ending must already be in lower case, as LowerExtension gives it; any other ending, or none,
// means PNG.
const char* FormatOf(const std::string& extension) {
    if (extension == ".bmp") return "BMP";
    if (extension == ".jpg" || extension == ".jpeg") return "JPEG";
    return "PNG";
}

[[noreturn]] void Fail(const std::string& fileName, const QString& reason) {
    throw std::runtime_error("Obrázek „" + fileName + "“ nelze uložit: " + reason.toStdString());
}

}  // namespace

std::string ExportFileName(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".png" || extension == ".bmp" || extension == ".jpg" || extension == ".jpeg") return fileName;
    return fileName + ".png";
}

void ExportPicture(const Picture& picture, const std::string& fileName) {
    if (picture.Width <= 0 || picture.Height <= 0 || !picture.IsValid())
        Fail(fileName, QStringLiteral("není žádný obrázek."));
    // A view of the picture's own bytes; the writers only read it.
    const QImage image(picture.Rgb.data(), picture.Width, picture.Height, picture.Width * 3, QImage::Format_RGB888);

    // QSaveFile collects the data in a temporary file; the target is replaced only by commit().
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) Fail(fileName, file.errorString());
    QImageWriter writer(&file, FormatOf(LowerExtension(fileName)));
    // The other formats keep the writer's default setting.
    if (writer.format() == "JPEG") writer.setQuality(JpegQuality);
    if (!writer.write(image)) {
        file.cancelWriting();
        Fail(fileName, writer.errorString());
    }
    // A full disk may show up only here, so the result of commit() counts as much as that of the
    // write.
    if (!file.commit()) Fail(fileName, file.errorString());
}
