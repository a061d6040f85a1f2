// File names: the extension of a saved network, dialog filters, the picture kind by name.
#include <gtest/gtest.h>

#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "pictureio/picture_loader.h"

namespace {

// Only the last "." after the last "/" starts an extension: "/home/user/net.v2.txt" loses ".txt"
// and keeps ".v2". A name without an extension gets the new one appended.
TEST(ChangeFileExt, ReplacesOrAppendsTheExtension) {
    const struct {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"net", "net.ini"},
        {"net.txt", "net.ini"},
        {"net.ini", "net.ini"},
        {"/home/user/net", "/home/user/net.ini"},
        {"/home/user/net.v2.txt", "/home/user/net.v2.ini"},
        // The only "." is in a folder's name: the file has no extension yet.
        {"/home/a.b/net", "/home/a.b/net.ini"},
        {"a.b/net", "a.b/net.ini"},
        {"/home/a.b/net.txt", "/home/a.b/net.ini"},
        // A backslash and a colon are ordinary characters of a name on this system.
        {"/home/x\\y.z", "/home/x\\y.ini"},
        {"/home/c:net", "/home/c:net.ini"},
    };
    for (const auto& c : cases) {
        // Names the failing row in the message, since all rows share one check.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChangeFileExt(c.Name, ".ini"), c.Expected);
    }
}

// The filter is a list of label and patterns separated by "|". The patterns in the label's
// brackets are replaced by the real ones, first as written and then in capitals: "*.jpg;*.bmp"
// would give "*.jpg *.bmp *.JPG *.BMP". "*.*" has no letters and is not repeated, and an empty
// filter gives an empty list.
TEST(FileDialogFilter, ShowsEachPairWithItsPatternsInBothCases) {
    const struct {
        const char* Filter;
        QStringList Expected;
    } cases[] = {
        {"Soubory INI (*.ini)|*.ini", {"Soubory INI (*.ini *.INI)"}},
        {"Obrázky JPG a BMP (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp",
         {"Obrázky JPG a BMP (*.jpg *.jpeg *.bmp *.JPG *.JPEG *.BMP)"}},
        {"Text|*.txt|Vše (*.*)|*.*", {"Text (*.txt *.TXT)", "Vše (*.*)"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(TFileDialog::QtFilters(c.Filter), c.Expected);
    }
}

// Whatever does not end in ".bmp" counts as JPEG, even "a.png" and an empty name. "abmp" lacks the
// dot, and in "/d.bmp/a" the ending belongs to the folder.
TEST(PictureFormatForName, OnlyABmpEndingInAnyCaseIsABitmap) {
    const struct {
        const char* Name;
        PictureFormat Expected;
    } cases[] = {
        {"a.bmp", PictureFormat::Bmp},       {"/x/a.BMP", PictureFormat::Bmp},  {"a.bMp", PictureFormat::Bmp},
        {".bmp", PictureFormat::Bmp},        {"a.jpg", PictureFormat::Jpeg},    {"a.JPEG", PictureFormat::Jpeg},
        {"a.jpeg", PictureFormat::Jpeg},     {"a.png", PictureFormat::Jpeg},    {"abmp", PictureFormat::Jpeg},
        {"a.bmp.jpg", PictureFormat::Jpeg},  {"/d.bmp/a", PictureFormat::Jpeg}, {"", PictureFormat::Jpeg},
        {"obrázek.bmp", PictureFormat::Bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureFormatForName(c.Name), c.Expected);
    }
}

// The last ending decides, so "/x/a.kvb.ini" is a network and "/x/a.jpg.txt" is nothing known.
// Unlike PictureFormatForName, an unknown ending gives Other and not a picture kind. A compressed
// .kvb file counts as a picture.
TEST(DroppedFiles, TakeTheDialogsEndingsInAnyCaseAndNothingElse) {
    const struct {
        const char* Name;
        DroppedFileKind Expected;
    } cases[] = {
        {"/x/a.bmp", DroppedFileKind::Picture},   {"/x/a.JPEG", DroppedFileKind::Picture},
        {"a.Jpg", DroppedFileKind::Picture},      {"/x/net.INI", DroppedFileKind::Network},
        {"w.kavo", DroppedFileKind::Work},        {"/x/a.png", DroppedFileKind::Other},
        {"/x/a.KVB", DroppedFileKind::Picture},   {"/x/a.kvb.ini", DroppedFileKind::Network},
        {"/x/a.jpg.txt", DroppedFileKind::Other}, {"/x.bmp/a", DroppedFileKind::Other},
        {"bmp", DroppedFileKind::Other},          {"", DroppedFileKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(KindOfDroppedFile(c.Name), c.Expected);
    }
}

// A known ending is kept with its case. An unknown one is not replaced but followed by ".png":
// "a.gif" becomes "a.gif.png", so the name the user chose stays whole.
TEST(ExportFileName, KeepsAKnownEndingAndOtherwiseSavesPng) {
    const struct {
        const char* Chosen;
        const char* Saved;
    } cases[] = {
        {"a.png", "a.png"}, {"a.BMP", "a.BMP"},     {"a.jpeg", "a.jpeg"},         {"a.Jpg", "a.Jpg"},
        {"a", "a.png"},     {"a.gif", "a.gif.png"}, {"/x.bmp/a", "/x.bmp/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        EXPECT_EQ(ExportFileName(c.Chosen), c.Saved);
    }
}

}  // namespace
