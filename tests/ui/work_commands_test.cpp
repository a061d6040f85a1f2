// Saving and opening the whole work through Soubor → Uložit práci… and Otevřít práci….
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "network_bits.h"
#include "ui/controls.h"
#include "main_window_test_support.h"

namespace {

// What a training pass leaves: both networks, the count shown and the rebuilt picture.
struct Outcome {
    NetworkBitsOf Encoding;
    NetworkBitsOf Decoding;
    std::string Patterns;
    PictureState Rebuilt;
    bool operator==(const Outcome&) const = default;
};

// Each helper drives the window through its own actions and controls, so the tests cover the same
// path as a user's clicks.
class WorkCommands : public MainWindowTest {
protected:
    void SaveWork(const std::string& fileName) {
        // The answer has to be queued before the action is triggered, because the file dialog
        // takes the next queued answer when it opens.
        AnswerNext(fileName);
        Action("ActionSaveWork")->trigger();
    }
    void OpenWork(const std::string& fileName) {
        AnswerNext(fileName);
        Action("ActionOpenWork")->trigger();
    }
    void Train(const char* cycles) {
        SetText(form->EditPocet, cycles);
        Click(form->ButtonNaucit);
    }
    // A fresh window, as after starting the program again.
    void Restart() {
        // The old window is destroyed first; reset(CreateWindow()) alone would build the new one
        // while the old one still exists. CreateWindow() also points `form` at the new form, so
        // pointers taken from the old form must not be used afterwards.
        window.reset();
        window.reset(CreateWindow());
        window->show();
    }
    Outcome Now() const {
        return {NetworkBits(EncodingNetwork), NetworkBits(DecodingNetwork), form->LabelCelkem->Caption(),
                StateOf(form->ImageDestination->Bitmap)};
    }
};

TEST_F(WorkCommands, OpenedWorkGivesTheSamePictureAndGoesOnLearningToTheSameBits) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    SetText(form->EditNet, "12-7-5");
    form->TrackBarBits->setValue(5);
    Click(form->ButtonBuild);
    form->CheckBoxStart->setChecked(false);  // go on from the built weights, not new random ones
    SaveWork(TempPath("start.kavo"));
    // The work is saved before any training and again after two cycles, which gives two starting
    // points for reaching five cycles.
    Train("2");
    SaveWork(TempPath("two cycles"));  // the ending is added
    const Outcome saved = Now();
    // The streamed errors.front() is evaluated only when the check fails, so it is not called on
    // an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();

    Restart();
    OpenWork(TempPath("two cycles.kavo"));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Now(), saved);
    EXPECT_TRUE(form->Shape->isHidden());
    EXPECT_EQ(form->EditNet->text(), "12-7-5");
    EXPECT_EQ(form->LabelNetIn->Caption(), "12-7-5-7-12");
    EXPECT_EQ(form->TrackBarBits->value(), 5);
    EXPECT_EQ(form->EditPocet->text(), "2");
    EXPECT_EQ(form->ImageSource->Bitmap.Width, 128);
    // Three more cycles on top of the two restored ones. The pattern count must go on too: 2 x
    // 4096 = 8192 from the file plus 3 x 4096 = 12288 gives 20480.
    Train("3");
    const Outcome resumed = Now();

    // The same five cycles, now run in one go from the untrained start. Equal bits show that
    // saving and opening in between lost nothing that influences learning.
    OpenWork(TempPath("start.kavo"));
    Train("5");
    EXPECT_EQ(Now(), resumed);
    EXPECT_EQ(resumed.Patterns, "20480");  // 4096 blocks, 5 cycles
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WorkCommands, AMissingPictureIsSaidAndTheRestIsRestored) {
    // The test works on its own copy of the picture, since it deletes the file later.
    const QString copy = QString::fromStdString(TempPath("copy.bmp"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SharedPicture("tiny-10x10.bmp")), copy));
    LoadPicture(copy.toStdString());
    SetText(form->EditNet, "12-4");
    Click(form->ButtonBuild);
    Train("1");
    SaveWork(TempPath("w.kavo"));
    const NetworkBitsOf encoding = NetworkBits(EncodingNetwork);
    ASSERT_TRUE(QFile::remove(copy));

    Restart();
    // Another picture is loaded first, so that the width check at the end can tell a kept picture
    // from an empty one.
    LoadPicture(SharedPicture("coffee-128.bmp"));
    OpenWork(TempPath("w.kavo"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bez obrázku"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("copy.bmp"), std::string::npos) << errors[0];
    EXPECT_EQ(NetworkBits(EncodingNetwork), encoding);
    EXPECT_EQ(form->EditNet->text(), "12-4");
    EXPECT_TRUE(form->Shape->isHidden());
    EXPECT_EQ(form->ImageSource->Bitmap.Width, 128);  // the picture shown stays
}

TEST_F(WorkCommands, ADamagedWorkFileChangesNothing) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    SaveWork(TempPath("w.kavo"));
    QFile file(QString::fromStdString(TempPath("w.kavo")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Half of the file is cut off, so it still begins like a saved work but ends too early.
    file.resize(file.size() / 2);
    file.close();
    // This edit comes after saving, so the window differs from the file and even a partly applied
    // work would show up in the snapshot.
    SetText(form->EditNet, "12-3");
    const WindowSnapshot before = Snapshot();
    const NetworkBitsOf encoding = NetworkBits(EncodingNetwork);

    OpenWork(TempPath("w.kavo"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nelze načíst"), std::string::npos) << errors[0];
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(NetworkBits(EncodingNetwork), encoding);
}

}  // namespace
