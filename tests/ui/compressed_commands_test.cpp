// The compressed file in the window: saving it, opening it as a picture, and refusing bad ones.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <fstream>
#include <iterator>
#include <vector>

#include "coder/code_levels.h"
#include "main_window_test_support.h"
#include "ui/command_line.h"
#include "ui/compressed_commands.h"
#include "ui/controls.h"

namespace {

// The stream is read in binary, so no byte is translated on the way. A file that cannot be opened
// gives an empty vector, because the iterator then starts at its end.
std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when this statement ends, before a
// caller opens it. A file already there is overwritten.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bits per pixel are bytes * 8 / (width * height): 1000 B over 100 x 100 pixels is 8000 / 10000 =
// 0.800, and 1200.25 B is 0.9602, shown as 0.960. A whole estimate is shown without decimals, any
// other with one: 1200.25 becomes 1200.2.
TEST(CompressedSizeText, GivesTheFileAndTheEstimateInBytesAndBitsPerPixel) {
    const struct {
        std::int64_t File;
        double Estimate;
        const char* Expected;
    } cases[] = {
        {1000, 1200, "Komprimovaný soubor 1000 B, 0.800 bpp (odhad 1200 B, 0.960 bpp)"},
        {1000, 1200.25, "Komprimovaný soubor 1000 B, 0.800 bpp (odhad 1200.2 B, 0.960 bpp)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompressedSizeText(c.File, c.Estimate, 100, 100), c.Expected);
}

// Tests of this fixture call Trained first and then SaveCompressed, since what is saved comes from
// the loaded picture and the built networks. Both helpers work through the form's own controls and
// actions, as a user would.
class CompressedFile : public MainWindowTest {
protected:
    // A picture coded by networks that have learnt a little, so the rebuilt picture is not flat.
    void Trained(const char* shape = "12-9-6", int bits = 3) {
        // The picture is loaded before learning so that there is something to learn from. The 12
        // inputs of the shape match the starting block of 2 x 2 pixels with 3 colours.
        LoadPicture(SharedPicture("coffee-128.bmp"));
        SetText(form->EditNet, shape);
        Click(form->ButtonBuild);
        form->TrackBarBits->setValue(bits);
        // One learning cycle is enough here and keeps each test short.
        SetText(form->EditPocet, "1");
        Click(form->ButtonNaucit);
        // A fatal assertion leaves only this helper, not the test that called it. The message
        // after << is evaluated only on failure, so front() is never called on an empty list.
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // The file name has to be handed over before the action is triggered, because the action asks
    // for it while it runs.
    void SaveCompressed(const std::string& fileName) {
        AnswerNext(fileName);
        Action("ActionSaveCompressed")->trigger();
    }
    QString StatusMessage() const { return main->statusBar()->currentMessage(); }
    QString SizeLabel() const { return main->findChild<QLabel*>("LabelCompressedFile")->text(); }
};

// The parameter picks the levels the picture is coded on; each test of this suite runs once for
// either value.
class SavedAndOpened : public CompressedFile, public ::testing::WithParamInterface<CodeLevels> {};

TEST_P(SavedAndOpened, OpenedFileBecomesTheSourceExactlyAsTheSavedDestination) {
    Trained();
    // Coding is the state the window starts in, so only Training needs the action. It is switched
    // before the picture is noted below, so that the noted picture and the saved file use the same
    // levels.
    if (GetParam() == CodeLevels::Training) Action("ActionCodeOnTrainingLevels")->trigger();
    // The rebuilt picture and the estimate are kept now, because opening the file later replaces
    // both pictures.
    const PictureState saved = StateOf(form->ImageDestination->Bitmap);
    const std::string estimate = form->LabelNeuron->Caption();
    SaveCompressed(TempPath("coffee"));  // the ending is added
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string file = TempPath("coffee.kvb");
    const auto fileBytes = static_cast<std::int64_t>(QFileInfo(QString::fromStdString(file)).size());
    // QFileInfo gives size 0 for a file that does not exist, so this also proves that the file was
    // written under the added ending.
    ASSERT_GT(fileBytes, 0);
    EXPECT_EQ(SizeLabel().toStdString(), CompressedSizeText(fileBytes, form->ShownEstimate, 128, 128));
    // The check above builds its expected text with the function under use; this one pins the byte
    // count on its own.
    EXPECT_TRUE(SizeLabel().contains(QStringLiteral("Komprimovaný soubor %1 B").arg(fileBytes)));
    // Saving reports the real size in its own label and must leave the estimate as it was.
    EXPECT_EQ(form->LabelNeuron->Caption(), estimate);

    LoadPicture(file);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The comparison is exact, with no tolerance: decoding the file has to give the very picture
    // the window showed before saving.
    EXPECT_EQ(StateOf(form->ImageSource->Bitmap), saved);
    EXPECT_EQ(form->ImageSource->size(), QSize(128, 128));
    EXPECT_EQ(form->SourceFileName, file);
    EXPECT_EQ(StatusMessage(), QStringLiteral("Obrázek dekódován z komprimovaného souboru coffee.kvb"));
    // The newest entry stands first in the list of recent pictures.
    EXPECT_EQ(main->RecentPictures().front(), QString::fromStdString(file));
    // The compression pass ran on the new source, and the stale file size is gone.
    EXPECT_NE(StateOf(form->ImageDestination->Bitmap).Rgb, std::vector<std::uint8_t>(128 * 128 * 3, 255));
    EXPECT_TRUE(SizeLabel().isEmpty());

    // A picture file clears the note of where the source came from; dropping the file brings it back.
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    EXPECT_TRUE(StatusMessage().isEmpty());
    // Dropping has to reach the same result as opening: the same pixels and again a note in the
    // status bar.
    main->DropFile(QString::fromStdString(file));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(StateOf(form->ImageSource->Bitmap), saved);
    EXPECT_FALSE(StatusMessage().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Levels, SavedAndOpened, ::testing::Values(CodeLevels::Coding, CodeLevels::Training),
                         [](const auto& info) {
                             // The names become part of the test names, so they may hold only
                             // letters and digits and must differ from one another.
                             return std::string(info.param == CodeLevels::Coding ? "Coding" : "Training");
                         });

// The menu entry and a file manager start the window with the file to open: it opens as a
// dropped file does; more than one is refused and changes nothing.
TEST_F(CompressedFile, AFileNamedOnTheCommandLineOpensAsADroppedOne) {
    Trained();
    const PictureState saved = StateOf(form->ImageDestination->Bitmap);
    SaveCompressed(TempPath("coffee.kvb"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const QString file = QString::fromStdString(TempPath("coffee.kvb"));
    LoadPicture(SharedPicture("tiny-10x10.bmp"));

    // The list has the form of a process's arguments: the program's name comes first and is not a
    // file to open.
    main->OpenFromCommandLine(FilesFromCommandLine({QStringLiteral("KavoBitmap"), file}));
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(StateOf(form->ImageSource->Bitmap), saved);
    EXPECT_EQ(form->SourceFileName, file.toStdString());

    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    // Taken after the small picture is loaded, so that opening the file again would show up as a
    // difference.
    const WindowSnapshot before = Snapshot();
    // The same file given twice still counts as two files; repeats are not merged.
    main->OpenFromCommandLine(FilesFromCommandLine({QStringLiteral("KavoBitmap"), file, file}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("jen jeden"), std::string::npos) << errors.front();
    EXPECT_EQ(Snapshot(), before);

    // The refusal above is dropped so that the next check sees only new errors.
    errors.clear();
    // With the program's name alone there is nothing to open, and that is not an error.
    main->OpenFromCommandLine(FilesFromCommandLine({QStringLiteral("KavoBitmap")}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CompressedFile, SavingNeedsAPictureAndNetworksWithACodeLayer) {
    QAction* save = Action("ActionSaveCompressed");
    // The default networks are already built at this point, so only the picture is lacking.
    EXPECT_FALSE(save->isEnabled());  // no picture yet
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    EXPECT_TRUE(save->isEnabled());
    // A single layer leaves no code layer to save. The picture stays loaded, so the networks alone
    // switch the action off here and on again for "12-4".
    SetText(form->EditNet, "12");
    Click(form->ButtonBuild);
    EXPECT_FALSE(save->isEnabled());
    SetText(form->EditNet, "12-4");
    Click(form->ButtonBuild);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(CompressedFile, FailedSaveShowsTheErrorAndWritesNothing) {
    Trained();
    // The folder in the path does not exist, so the file cannot be created.
    const std::string file = TempPath("no folder/lost.kvb");
    SaveCompressed(file);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
    // The label stays empty, since it would otherwise give the size of a file that was never
    // written.
    EXPECT_TRUE(SizeLabel().isEmpty());
}

// Bad compressed files, each made from a good one.
struct BadFile {
    // Serves both as the bad file's name and as the name of the test, so it may hold only letters
    // and digits.
    const char* Name;
    // Gets its own copy of the good bytes and returns the spoilt ones. It is a plain function
    // pointer, so the lambdas given for it cannot capture anything.
    std::vector<char> (*Spoil)(std::vector<char> good);
};

class BadCompressedFile : public CompressedFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadCompressedFile, IsRefusedWithACzechMessageAndNothingChanges) {
    Trained();
    SaveCompressed(TempPath("good.kvb"));
    const std::string bad = TempPath(std::string(GetParam().Name) + ".kvb");
    WriteBytes(bad, GetParam().Spoil(FileBytes(TempPath("good.kvb"))));
    // A known message is put in the status bar so that both clearing it and replacing it would be
    // noticed.
    main->statusBar()->showMessage(QStringLiteral("before"));
    // Taken after the good file is saved, because saving itself changes the size label.
    const WindowSnapshot before = Snapshot();
    const QStringList recent = main->RecentPictures();

    LoadPicture(bad);
    main->DropFile(QString::fromStdString(bad));
    // One error from opening and one from dropping. The exact count also shows that neither way
    // reports the same failure twice.
    ASSERT_EQ(errors.size(), 2u);
    // The codec's reason, not that of a picture reader that took the file for a JPEG.
    for (const std::string& message : errors) {
        // rfind with position 0 looks only at the very start of the text, so a result of 0 means
        // that the message begins with this prefix.
        EXPECT_EQ(message.rfind("Soubor „" + bad + "“ nelze načíst: ", 0), 0u) << message;
        EXPECT_EQ(message.find("JPEG"), std::string::npos) << message;
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(main->RecentPictures(), recent);
    EXPECT_EQ(StatusMessage(), QStringLiteral("before"));
}

INSTANTIATE_TEST_SUITE_P(Files, BadCompressedFile,
                         ::testing::Values(BadFile{"Empty", [](std::vector<char>) { return std::vector<char>{}; }},
                                           BadFile{"Truncated",
                                                   [](std::vector<char> good) {
                                                       // The first half is left as it was, so the start of
                                                       // the file still looks good and only the missing
                                                       // rest gives it away.
                                                       good.resize(good.size() / 2);
                                                       return good;
                                                   }},
                                           BadFile{"FlippedByte",
                                                   [](std::vector<char> good) {
                                                       // Flips a single bit in the middle and keeps the
                                                       // length, so the damage has to be found from the
                                                       // content.
                                                       good[good.size() / 2] ^= 0x10;
                                                       return good;
                                                   }},
                                           BadFile{"PictureWithTheEnding",
                                                   [](std::vector<char>) {
                                                       // The bytes start with the BMP signature "BM". The
                                                       // .kvb ending decides how the file is read, so it is
                                                       // refused as a bad compressed file.
                                                       return std::vector<char>{'B', 'M', 0, 0, 0, 0, 0,
                                                                                0,   0,   0, 0, 0, 0, 0};
                                                   }}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Unlike the spoilt files above, there is nothing to read at all; the message still has to say
// that the file cannot be loaded.
TEST_F(CompressedFile, MissingFileIsRefusedAndNothingChanges) {
    Trained();
    const WindowSnapshot before = Snapshot();
    LoadPicture(TempPath("none.kvb"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("nelze načíst"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
