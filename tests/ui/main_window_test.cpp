// The frame around the designed form: its place, the menus and shortcuts, the about box,
// exporting the rebuilt picture, dropping files and what the window remembers.
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <functional>

#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "main_window_test_support.h"

namespace {

using MainWindow = MainWindowTest;

// Sizes are read after QTest::qWait(0), which lets pending layout events through; read straight
// after resize, the form could still report its old size. The form has to stop at 886 x 536 even
// when the frame is asked for less.
TEST_F(MainWindow, TheDesignedFormFillsTheFrameAtItsSizeAndNoLess) {
    EXPECT_EQ(main->centralWidget(), form);
    EXPECT_EQ(main->windowTitle(), "KavoBitmap");
    EXPECT_EQ(form->size(), QSize(886, 536));
    EXPECT_EQ(form->minimumSize(), QSize(886, 536));
    EXPECT_TRUE(form->BitBtnSave->isHidden());
    EXPECT_TRUE(form->BitBtnLoad->isHidden());

    main->resize(300, 200);  // below the minimum in both directions
    QTest::qWait(0);
    EXPECT_GE(form->width(), 886);
    EXPECT_GE(form->height(), 536);
    // The growth is added to the window's own size, because menu bar and status bar take height
    // that the form does not get. It ends at 1000 x 700 just when the form stood exactly at its
    // minimum: 886 + 114 and 536 + 164.
    main->resize(main->width() + 114, main->height() + 164);
    QTest::qWait(0);
    EXPECT_EQ(form->size(), QSize(1000, 700));
    EXPECT_EQ(form->ScrollBoxSource->size(), QSize(475, 518));  // the form's resize rule still holds
}

// The rows of the table run in order on one window, so a row may rest on earlier ones: the
// networks built from 12-6 are those that the training row then trains. ActionQuit has to stay
// last, since it hides the window and each turn starts by asserting that the window is visible.
TEST_F(MainWindow, EveryActionAndShortcutReachesItsCommand) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    Activate();
    const struct {
        const char* Action;
        QKeySequence Keys;
        std::function<void()> Prepare;
        std::function<void()> Check;
    } cases[] = {
        {"ActionLoadPicture", QKeySequence::Open, [this] { CancelNext(); },
         [this] { EXPECT_EQ(dialogsAsked.back(), "OpenDialogSource"); }},
        {"ActionLoadNetwork", {}, [this] { CancelNext(); }, [this] { EXPECT_EQ(dialogsAsked.back(), "OpenDialog"); }},
        {"ActionSaveNetwork", QKeySequence::Save, [this] { CancelNext(); },
         [this] { EXPECT_EQ(dialogsAsked.back(), "SaveDialog"); }},
        {"ActionExportPicture", QKeySequence(Qt::CTRL | Qt::Key_E), [this] { CancelNext(); },
         [this] { EXPECT_EQ(dialogsAsked.back(), "SaveDialogPicture"); }},
        {"ActionBuild", QKeySequence(Qt::CTRL | Qt::Key_B), [this] { SetText(form->EditNet, "12-6"); },
         [this] {
             EXPECT_TRUE(form->Shape->isHidden());
             // The edit gives the coding half, and the shape text shows the whole path: 12-6
             // becomes 12-6-12, back to the 12 values of a 2 x 2 block in three channels.
             EXPECT_EQ(EncodingNetwork.ShapeText, "12-6-12");
         }},
        {"ActionTrain", QKeySequence(Qt::CTRL | Qt::Key_T), [this] { SetText(form->EditPocet, "2"); },
         [this] { EXPECT_EQ(form->LabelCelkem->Caption(), "50"); }},  // 25 blocks, 2 cycles
        {"ActionCompute", QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { form->ImageDestination->Bitmap.Reset(10, 10, 7); },
         [this] {
             const Picture& rebuilt = form->ImageDestination->Bitmap;
             // Prepare filled the 10 x 10 picture with 7, which is 10 x 10 x 3 = 300 bytes. A
             // count still at 300 would mean that the pass wrote nothing; a few sevens may turn up
             // in a real result, so zero is not demanded.
             EXPECT_NE(std::count(rebuilt.Rgb.begin(), rebuilt.Rgb.end(), 7), 300);
         }},
        {"ActionAuto", {}, [] {}, [this] { EXPECT_TRUE(form->CheckBoxAuto->isChecked()); }},
        {"ActionQuit", QKeySequence::Quit, [] {}, [this] { EXPECT_FALSE(main->isVisible()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        ASSERT_TRUE(main->isVisible());
        c.Prepare();
        QAction* action = Action(c.Action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.Keys);
        // A row without keys triggers its action directly. The others send the key press to the
        // window, so the shortcut itself is tested and not just its declaration; that needs the
        // active window which Activate provides.
        if (c.Keys.isEmpty())
            action->trigger();
        else
            QTest::keySequence(main, c.Keys);
        c.Check();
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Errors and the Auto box are reset after each row, so that one failing row does not fail
        // the next and the ActionAuto row does not leave Auto on for ActionQuit.
        errors.clear();
        form->CheckBoxAuto->setChecked(false);
    }
}

// Both directions are tested: the box sets the action, then the action clears the box. Triggering
// a checkable action flips it, so starting from checked it must end unchecked.
TEST_F(MainWindow, TheAutoActionAndTheCheckBoxShowOneSetting) {
    QAction* autoAction = Action("ActionAuto");
    ASSERT_NE(autoAction, nullptr);
    ASSERT_TRUE(autoAction->isCheckable());
    form->CheckBoxAuto->setChecked(true);
    EXPECT_TRUE(autoAction->isChecked());
    autoAction->trigger();
    EXPECT_FALSE(form->CheckBoxAuto->isChecked());
}

// The box is looked up right after trigger() returns, so it has to open without blocking the
// caller. The Qt version expected is that of the library loaded at run time, from qVersion(), not
// the one compiled against.
TEST_F(MainWindow, TheAboutBoxNamesTheVersionsInUse) {
    Action("ActionAbout")->trigger();
    auto* box = main->findChild<QMessageBox*>("AboutBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    const QString text = box->text();
    EXPECT_TRUE(text.contains(QString("KavoBitmap ") + KAVO_TEST_VERSION)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("Qt ") + qVersion())) << text.toStdString();
    EXPECT_TRUE(text.contains("libjpeg")) << text.toStdString();
    box->close();
}

using Export = MainWindowTest;

// The conversion gives three bytes a pixel in the order red, green, blue, which StateOf below
// relies on. A file that cannot be read gives a null image and so a state of size 0 x 0, which
// fails the comparison with a real picture.
QImage ReadImage(const std::string& fileName) {
    QImage image(QString::fromStdString(fileName));
    return image.convertToFormat(QImage::Format_RGB888);
}

// Expects Format_RGB888. Rows are copied one by one because QImage pads each to a multiple of four
// bytes: at a width of 451 a row holds 1353 bytes of pixels but takes 1356, and the padding must
// not reach the state.
PictureState StateOf(const QImage& image) {
    PictureState state{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        state.Rgb.insert(state.Rgb.end(), image.constScanLine(y), image.constScanLine(y) + image.width() * 3);
    return state;
}

TEST_F(Export, ThePictureIsDisabledWithoutAPictureAndSavedExactlyAsPngOrBmp) {
    EXPECT_FALSE(Action("ActionExportPicture")->isEnabled());
    LoadPicture(SharedPicture("chelsea.jpg"));
    ASSERT_TRUE(Action("ActionExportPicture")->isEnabled());
    const PictureState rebuilt = StateOf(form->ImageDestination->Bitmap);
    // The suffix decides the format, in either letter case. A name with no suffix, or with one
    // that is not a format for export, gets .png appended and keeps what was typed: d.gif becomes
    // d.gif.png. PNG and BMP lose nothing, so the bytes can be compared exactly.
    const struct {
        const char* Chosen;
        const char* Saved;
    } cases[] = {{"a.png", "a.png"}, {"b.BMP", "b.BMP"}, {"c", "c.png"}, {"d.gif", "d.gif.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        AnswerNext(TempPath(c.Chosen));
        Action("ActionExportPicture")->trigger();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(StateOf(ReadImage(TempPath(c.Saved))), rebuilt);
    }
}

TEST_F(Export, AJpegIsWrittenAtHighQuality) {
    LoadPicture(SharedPicture("chelsea.jpg"));
    // A photograph in place of the rebuilt picture, which untrained networks fill with noise.
    form->ImageDestination->Bitmap = form->ImageSource->Bitmap;
    AnswerNext(TempPath("e.jpg"));
    Action("ActionExportPicture")->trigger();
    ASSERT_TRUE(errors.empty());
    const PictureState saved = StateOf(ReadImage(TempPath("e.jpg")));
    const PictureState rebuilt = StateOf(form->ImageDestination->Bitmap);
    // Equal sizes are asserted first, since the loop below indexes both byte arrays by the length
    // of one.
    ASSERT_EQ(saved.Width, rebuilt.Width);
    ASSERT_EQ(saved.Height, rebuilt.Height);
    // Quality 95 keeps every channel close; a default-quality file misses this by far.
    double difference = 0;
    for (std::size_t i = 0; i < saved.Rgb.size(); ++i)
        difference += std::abs(saved.Rgb[i] - rebuilt.Rgb[i]);
    EXPECT_LT(difference / saved.Rgb.size(), 1.5);
    // A second sign of high quality that does not depend on pixels: the export takes more bytes
    // than the JPEG the picture came from.
    EXPECT_GT(QFile(QString::fromStdString(TempPath("e.jpg"))).size(),
              QFile(QString::fromStdString(SharedPicture("chelsea.jpg"))).size());
}

TEST_F(Export, AFailedSaveLeavesTheOldFileAndShowsTheError) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    // The new content is written to a file whose name is the old one's with a few
    // characters more; a name at the system's length limit leaves no room for it.
    const std::string old = TempPath(std::string(251, 'n') + ".png");
    {
        // The name is 251 + 4 = 255 characters, which still allows the old file itself to be
        // created. The inner scope closes it, so its content is on disk before the export is
        // tried.
        QFile file(QString::fromStdString(old));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content");
    }
    AnswerNext(old);
    Action("ActionExportPicture")->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nelze uložit"), std::string::npos) << errors[0];
    QFile file(QString::fromStdString(old));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old content");
}

using Dropping = MainWindowTest;

// Drops the files on the form as a file manager does.
void Drop(QWidget* target, const QStringList& files) {
    // The events point to this local data without owning it. That works because sendEvent delivers
    // at once and returns after the handler has finished; posting them would leave a dangling
    // pointer.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint place = target->rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop follows only an accepted drag, so the test stops here otherwise. The assertion leaves
    // just this function, not the test that called it.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(Dropping, APictureLoadsAsTheButtonDoesAfterItsDialog) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    const WindowSnapshot byButton = Snapshot();
    // Another picture comes in between, so the comparison can succeed only if the drop really
    // loads the first one again.
    LoadPicture(SharedPicture("tiny-10x10.bmp"));

    Drop(main, {QString::fromStdString(SharedPicture("coffee-128.bmp"))});
    EXPECT_TRUE(errors.empty());
    WindowSnapshot dropped = Snapshot();
    EXPECT_EQ(dropped.Source, byButton.Source);
    EXPECT_EQ(dropped.Destination, byButton.Destination);
    EXPECT_EQ(dropped.Captions, byButton.Captions);
    EXPECT_EQ(main->RecentPictures().front().toStdString(), SharedPicture("coffee-128.bmp"));
}

TEST_F(Dropping, ANetworkFileLoadsAsTheButtonDoesAfterItsDialog) {
    SetText(form->EditNet, "12-5");
    Click(form->ButtonBuild);
    AnswerNext(TempPath("net.ini"));
    Click(form->BitBtnSave);
    const double firstWeight = Snapshot().FirstWeight;
    // A second build and another shape in the edit take the window away from what was saved, so
    // the drop has to bring it back.
    Click(form->ButtonBuild);
    SetText(form->EditNet, "12-8");

    Drop(main, {QString::fromStdString(TempPath("net.ini"))});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->EditNet->text(), "12-5-12");
    // After training this label holds a number, such as 50 for 25 blocks in 2 cycles; for a
    // network read from a file it shows a question mark.
    EXPECT_EQ(form->LabelCelkem->Caption(), "?");
    EXPECT_DOUBLE_EQ(Snapshot().FirstWeight, firstWeight);  // as the file's ten digits give it
}

TEST_F(Dropping, OtherFilesAndSeveralFilesAreRefusedAndChangeNothing) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    const WindowSnapshot before = Snapshot();
    // Drop asserts that the drag is accepted, so the refusal comes at the drop, with a message.
    // The two pictures in the last row are of kinds that load singly; their number is what gets
    // them refused.
    const struct {
        const char* Name;
        QStringList Files;
        const char* Message;
    } cases[] = {
        {"a text file", {QString::fromStdString(TempPath("notes.txt"))}, "nelze otevřít"},
        {"a picture of another kind", {QString::fromStdString(TempPath("a.png"))}, "nelze otevřít"},
        {"two pictures",
         {QString::fromStdString(SharedPicture("chelsea.jpg")),
          QString::fromStdString(SharedPicture("coffee-128.bmp"))},
         "jen jeden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        errors.clear();
        Drop(main, c.Files);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.Message), std::string::npos) << errors[0];
        EXPECT_EQ(Snapshot(), before);
    }
}

using Remembered = MainWindowTest;

TEST_F(Remembered, RecentPicturesFolderAndGeometryComeBackAndTheFormStartsAsDesigned) {
    for (const char* name : {"tiny-10x10.bmp", "chelsea.jpg", "tiny-10x10.bmp"})
        LoadPicture(SharedPicture(name));
    // Three loads give two entries: a picture loaded again moves to the front instead of being
    // listed twice.
    EXPECT_EQ(main->RecentPictures(), QStringList({QString::fromStdString(SharedPicture("tiny-10x10.bmp")),
                                                   QString::fromStdString(SharedPicture("chelsea.jpg"))}));
    SetText(form->EditPocet, "77");
    main->resize(main->width() + 40, main->height() + 30);
    QTest::qWait(0);
    const QSize size = main->size();
    main->close();

    // CreateWindow would clear the settings under test, so the window is replaced by hand. The new
    // one is constructed before reset destroys the old, and form must be fetched again because it
    // pointed into the old window.
    window.reset(main = new TMainWindow());
    form = main->Form;
    EXPECT_EQ(main->size(), size);
    EXPECT_EQ(main->RecentPictures().size(), 2);
    EXPECT_EQ(form->OpenDialogSource->InitialDir,
              QFileInfo(QString::fromStdString(SharedPicture("chelsea.jpg"))).absolutePath().toStdString());
    // The 77 typed above is not remembered: fields of the designed form start from their designed
    // values.
    EXPECT_EQ(form->EditPocet->text(), "10");

    // A recent picture loads as the dialog's choice would.
    QAction* second = main->findChild<QAction*>("ActionRecentPicture2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // Entries count from 1, so the second is chelsea.jpg, 451 pixels wide. Choosing it also moves
    // it to the front of the list.
    second->trigger();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->ImageSource->Bitmap.Width, 451);
    EXPECT_EQ(main->RecentPictures().front().toStdString(), SharedPicture("chelsea.jpg"));
}

TEST_F(Remembered, AStoredSizeBelowTheMinimumIsRaised) {
    main->resize(300, 200);
    QTest::qWait(0);
    main->close();
    {
        // As another screen or an older version could have left it.
        QSettings settings;
        // A throwaway window produces the stored geometry. Both minimum sizes, its own and the
        // central form's, are lifted first; otherwise resize(200, 100) would be raised and the
        // small size would not get into the settings.
        TMainWindow small;
        small.setMinimumSize(0, 0);
        small.centralWidget()->setMinimumSize(0, 0);
        small.resize(200, 100);
        settings.setValue("Window/Geometry", small.saveGeometry());
    }
    window.reset(main = new TMainWindow());
    form = main->Form;
    window->show();
    QTest::qWait(0);
    EXPECT_GE(form->width(), 886);
    EXPECT_GE(form->height(), 536);
}

}  // namespace
