/*
 * Runs a window under test with its two ways of reaching the user, error messages and file
 * dialogs, replaced by callbacks. Errors collect in a list the test inspects, and dialogs take
 * their answers from a queue that the test fills before the click that opens them. SetUp installs
 * the callbacks before it creates the window, and TearDown removes them after the window is gone,
 * because they point into the fixture. A watchdog timer keeps a stuck event loop from hanging the
 * run. Snapshots gather the window's visible state and the global networks' figures into one
 * value, so a test can show that a command changed nothing.
 */
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"

std::string SharedPicture(const std::string& name) {
    const std::string path = std::string(KAVO_PICTURES_DIR) + "/" + name;
    // A missing picture fails the test but does not end it; the path is returned all the same.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << "no test picture " << path;
    return path;
}

PictureState StateOf(const Picture& picture) { return {picture.Width, picture.Height, picture.Rgb}; }

void FormTest::SetUp() {
    ASSERT_TRUE(temp.isValid());
    SetErrorSink([this](const std::string& message) { errors.push_back(message); });
    TFileDialog::SetAnswer([this](TFileDialog& dialog) {
        dialogsAsked.push_back(dialog.objectName().toStdString());
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            // Counts as a cancelled dialog, so the command under test ends and does not wait for a
            // user.
            return false;
        }
        const auto answer = answers_.front();
        answers_.pop_front();
        // The answer is an optional inside an optional: an empty outer one cancels, an empty inner
        // one accepts the name the dialog already has, and a full one sets the name first.
        if (!answer) return false;
        if (*answer) dialog.FileName = **answer;
        return true;
    });
    // A global that an earlier test in the same process may have left set.
    Dragging = false;
    // Nothing waits for ever: a test still in the event loop after the limit fails, and every
    // pass it started is stopped (again each second, should it start another).
    watchdogFired_ = false;
    watchdog_.setSingleShot(false);
    watchdog_.setInterval(WatchdogMilliseconds);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] { WatchdogFired(); });
    watchdog_.start();
    window.reset(CreateWindow());
    window->show();
    // Mouse clicks sent before the window is exposed could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(errors.empty()) << errors.front();
}

void FormTest::WatchdogFired() {
    if (!watchdogFired_)
        ADD_FAILURE() << "the test waited in the event loop for more than " << WatchdogMilliseconds / 1000
                      << " s: its passes are stopped";
    watchdogFired_ = true;
    // After the first long limit it fires each second, while the failure is reported only once.
    watchdog_.setInterval(1000);
    if (form) form->StopPass();
    // A modal dialog runs its own event loop, so stopping the pass alone would not let the test go
    // on.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}

void FormTest::TearDown() {
    watchdog_.stop();
    QObject::disconnect(&watchdog_, nullptr, nullptr, nullptr);
    // A leftover answer means that a dialog the test counted on never opened.
    EXPECT_TRUE(answers_.empty()) << "dialog answers left unused";
    window.reset();
    form = nullptr;
    TFileDialog::SetAnswer(nullptr);
    SetErrorSink(nullptr);
}

QWidget* FormTest::CreateWindow() {
    // SetUp hands the returned widget to `window`, which owns it; `form` only points at it and is
    // cleared in TearDown.
    form = new TFormBase();
    return form;
}

void FormTest::AnswerNext(const std::string& fileName) { answers_.emplace_back(std::optional<std::string>(fileName)); }

void FormTest::AcceptNext() { answers_.emplace_back(std::optional<std::string>()); }

void FormTest::CancelNext() { answers_.emplace_back(std::nullopt); }

void FormTest::Click(QWidget* button) {
    // A hidden button gets no mouse events, so it is clicked through its own method and must then
    // really be a QAbstractButton.
    if (button->isVisible())
        QTest::mouseClick(button, Qt::LeftButton);
    else
        static_cast<QAbstractButton*>(button)->click();
}

void FormTest::LoadPicture(const std::string& fileName) {
    AnswerNext(fileName);
    Click(form->ButtonSource);
}

void FormTest::SetText(QWidget* edit, const std::string& text) {
    static_cast<QLineEdit*>(edit)->setText(QString::fromStdString(text));
}

std::string FormTest::TempPath(const std::string& name) const {
    return temp.filePath(QString::fromStdString(name)).toStdString();
}

WindowSnapshot FormTest::Snapshot() const {
    WindowSnapshot s;
    for (const QLabel* label : form->findChildren<QLabel*>())
        s.Captions.push_back(label->objectName().toStdString() + "=" + label->text().toStdString());
    for (const QLineEdit* edit : form->findChildren<QLineEdit*>())
        s.Captions.push_back(edit->objectName().toStdString() + "=" + edit->text().toStdString());
    s.Source = StateOf(form->ImageSource->Bitmap);
    s.Destination = StateOf(form->ImageDestination->Bitmap);
    s.SourceImage = form->ImageSource->size();
    s.DestinationImage = form->ImageDestination->size();
    s.ShapeHidden = form->Shape->isHidden();
    s.StartTicked = form->CheckBoxStart->isChecked();
    s.AutoTicked = form->CheckBoxAuto->isChecked();
    s.ProgressValue = form->ProgressBar->value();
    s.ProgressMaximum = form->ProgressBar->maximum();
    s.EncodingShape = EncodingNetwork.ShapeText;
    s.DecodingShape = DecodingNetwork.ShapeText;
    s.EncodingPatterns = EncodingNetwork.PatternCount;
    // Layer 0 holds the inputs, so the first weight sits in layer 1. Without a built network, or
    // with an empty layer, the field keeps its initial value.
    if (EncodingNetwork.LayerCount > 1 && EncodingNetwork.Layers[1].NeuronCount > 0 &&
        EncodingNetwork.Layers[1].Neurons[0].InputCount > 0)
        s.FirstWeight = EncodingNetwork.Layers[1].Neurons[0].Weights[0];
    return s;
}
