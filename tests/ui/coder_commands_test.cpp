// The coder's commands driven through the window's controls.
#include <QCheckBox>
#include <algorithm>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "coder/passes.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui_test_support.h"

namespace {

using CoderCommands = FormTest;

// With the default 2 x 2 block the input layer is 2 x 2 x 3 = 12. Typing 3 as the width makes it 3
// x 2 x 3 = 18, and typing 1 as the height makes it 2 x 1 x 3 = 6. The window writes that number
// into the shape edit itself, and the rest of the typed shape stays.
TEST_F(CoderCommands, TypingRefreshesTheShapesAndAsksForARebuild) {
    const struct {
        const char* Name;
        // A function that finds the edit and not a pointer to it, because each case makes a new
        // form and a stored pointer would belong to a deleted one.
        QLineEdit* (*Edit)(TFormBase&);
        const char* Typed;  // typed at the end of the edit's text, after selecting it whole when Replace
        bool Replace;
        const char* Net;
        const char* NetIn;
        const char* NetOut;
    } cases[] = {
        {"shape grows", [](TFormBase& f) { return f.EditNet; }, "-4", false, "12-8-4", "12-8-4-8-12", "4-8-12"},
        {"block width", [](TFormBase& f) { return f.EditX; }, "3", true, "18-8", "18-8-18", "8-18"},
        {"block height", [](TFormBase& f) { return f.EditY; }, "1", true, "6-8", "6-8-6", "8-6"},
        {"zero field ends", [](TFormBase& f) { return f.EditNet; }, "-0-7", false, "12-8-0-7", "12-8-12-7", "8-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The argument is evaluated first, so the new form exists, and `form` points to it, before
        // reset deletes the old one.
        window.reset(form = new TFormBase());
        form->show();
        ASSERT_TRUE(form->Shape->isHidden());
        QLineEdit* edit = c.Edit(*form);
        edit->setFocus();
        if (c.Replace)
            edit->selectAll();
        else
            edit->end(false);
        // The keys arrive one by one, so the handler also runs on half-typed shapes such as
        // "12-8-". Only the labels after the last key are checked.
        QTest::keyClicks(edit, c.Typed);
        EXPECT_EQ(form->EditNet->text().toStdString(), c.Net);
        EXPECT_EQ(form->LabelNetIn->text().toStdString(), c.NetIn);
        EXPECT_EQ(form->LabelNetOut->text().toStdString(), c.NetOut);
        EXPECT_FALSE(form->Shape->isHidden());
        // The networks stay as built until the build button is pressed.
        EXPECT_EQ(EncodingNetwork.ShapeText, "12-8-12");
    }
}

TEST_F(CoderCommands, ATextSetByTheProgramRaisesTheChangeHandlerOnlyWhenItDiffers) {
    ASSERT_TRUE(form->Shape->isHidden());
    // The edit already holds "12-8", so there is no change to report and the marker stays hidden.
    SetEditText(form->EditNet, "12-8");
    EXPECT_TRUE(form->Shape->isHidden());
    // QLineEdit reports textChanged for a text set by the program too, as long as it differs from
    // the old one.
    form->EditNet->setText("12-6");
    EXPECT_FALSE(form->Shape->isHidden());
    EXPECT_EQ(form->LabelNetIn->text(), "12-6-12");
}

TEST_F(CoderCommands, BuildTakesTheShapesAndHidesTheMarker) {
    SetText(form->EditNet, "12-15-8");
    ASSERT_FALSE(form->Shape->isHidden());
    // The count and the cleared box imitate a network that has been trained, so that the values
    // below can only come from the build.
    form->LabelCelkem->SetCaption("77");
    form->CheckBoxStart->setChecked(false);
    Click(form->ButtonBuild);
    EXPECT_TRUE(form->Shape->isHidden());
    EXPECT_EQ(EncodingNetwork.ShapeText, "12-15-8-15-12");
    // The decoder is the part of the full shape from its middle layer on: 8-15-12 out of
    // 12-15-8-15-12.
    EXPECT_EQ(DecodingNetwork.ShapeText, "8-15-12");
    // The sum of the products of neighbouring layers: 12 x 15 + 15 x 8 + 8 x 15 + 15 x 12 = 600.
    EXPECT_EQ(form->LabelSynapse->text(), "Synapse 600");
    EXPECT_EQ(form->LabelCelkem->text(), "0");
    EXPECT_TRUE(form->CheckBoxStart->isChecked());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CoderCommands, ABuildThatCannotBeMadeLeavesBothNetworksAsTheyWere) {
    // The two wide layers alone would need 4 x 10^18 weights between them, which no memory can
    // hold.
    SetText(form->EditNet, "12-2000000000-2000000000");
    // Taken after the shape is typed, since typing itself refreshes the labels and shows the
    // marker. Only what the click changes can make the snapshots differ.
    const WindowSnapshot before = Snapshot();
    Click(form->ButtonBuild);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Nedostatek paměti.");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CoderCommands, MovingTheTrackBarRecodesWithTheNewBitCount) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty());
    const double weight = Snapshot().FirstWeight;
    const std::string estimateAtFour = form->LabelNeuron->text().toStdString();

    form->TrackBarBits->setFocus();
    // Home moves a slider to its minimum, here 1. A key press is used so that the change takes the
    // same way as the user's own.
    QTest::keyClick(form->TrackBarBits, Qt::Key_Home);
    ASSERT_EQ(form->TrackBarBits->value(), 1);
    EXPECT_EQ(form->EditBits->text(), "1");
    EXPECT_NE(form->LabelNeuron->text().toStdString(), estimateAtFour);

    // The destination is what a pass with one bit gives; the weights are untouched.
    Picture expected;
    // The expected picture needs the size of the source, 128 x 128, before the pass writes into
    // it.
    expected.Reset(128, 128);
    PassSettings settings;
    settings.BlockX = 2;
    settings.BlockY = 2;
    settings.Bits = 1;
    const CompressResult result =
        CompressPass(EncodingNetwork, DecodingNetwork, form->ImageSource->Bitmap, expected, settings);
    EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), StateOf(expected));
    EXPECT_EQ(form->LabelChybaNW->text().toStdString(), ErrorText(result));
    EXPECT_EQ(Snapshot().FirstWeight, weight);
    // The bit count is no part of the shape, so changing it must not ask for a rebuild.
    EXPECT_TRUE(form->Shape->isHidden());
}

TEST_F(CoderCommands, ComputeLeavesTheMarkerAsItWas) {
    // Both states are needed: with one alone, a handler that always hid or always showed the
    // marker could still pass.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        form->Shape->setHidden(hidden);
        Click(form->ButtonVypocet);
        EXPECT_EQ(form->Shape->isHidden(), hidden);
    }
}

// Records the progress bar's value at every paint.
class PaintRecorder : public QObject {
public:
    std::vector<int> Values;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the event before the bar does, so the value is the one about to be
        // drawn. The cast is valid only because the recorder is installed on a QProgressBar and on
        // nothing else.
        if (event->type() == QEvent::Paint) Values.push_back(static_cast<QProgressBar*>(watched)->value());
        // False passes the event on; true would swallow it and the bar would not be painted.
        return false;
    }
};

TEST_F(CoderCommands, OneTrainingClickTrainsReportsAndRecodes) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty());
    SetText(form->EditPocet, "3");
    // Kept to show that training ended with a new pass over the picture and not just with new
    // weights.
    const PictureState before = StateOf(form->ImageDestination->Bitmap);
    PaintRecorder paints;
    form->ProgressBar->installEventFilter(&paints);

    Click(form->ButtonNaucit);

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->LabelCelkem->text(), "12288");  // 64 x 64 blocks, 3 cycles
    // The cleared box is what lets the next click continue. If it stayed ticked, training would
    // begin anew and the count below would not add up.
    EXPECT_FALSE(form->CheckBoxStart->isChecked());
    EXPECT_TRUE(form->LabelChybaNW->text().endsWith(" % chyba")) << form->LabelChybaNW->text().toStdString();
    EXPECT_NE(StateOf(form->ImageDestination->Bitmap), before);
    EXPECT_EQ(form->ProgressBar->maximum(), 3);
    EXPECT_EQ(form->ProgressBar->value(), 3);
    // The bar was painted after every cycle, while the pass ran.
    for (int cycle : {1, 2, 3})
        EXPECT_NE(std::find(paints.Values.begin(), paints.Values.end(), cycle), paints.Values.end())
            << "cycle " << cycle << " painted " << ::testing::PrintToString(paints.Values);

    // A second click goes on from the weights reached.
    Click(form->ButtonNaucit);
    // The count adds up over clicks: 12288 + 12288.
    EXPECT_EQ(form->LabelCelkem->text(), "24576");
}

TEST_F(CoderCommands, NoCyclesTrainNothingButStillRecode) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    // A text that is no number and an empty text both count as zero cycles, without an error.
    for (const char* cycles : {"0", "abc", ""}) {
        SCOPED_TRACE(cycles);
        SetText(form->EditPocet, cycles);
        const double weight = Snapshot().FirstWeight;
        // A placeholder without the usual ending, so the check below shows that the label was
        // written again by this click.
        form->LabelChybaNW->SetCaption("Chyba");
        Click(form->ButtonNaucit);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(form->LabelCelkem->text(), "0");
        EXPECT_TRUE(form->CheckBoxStart->isChecked());
        EXPECT_EQ(Snapshot().FirstWeight, weight);
        EXPECT_TRUE(form->LabelChybaNW->text().endsWith(" % chyba"));
        // The bar must not keep a value, as no cycle was run to move it.
        EXPECT_EQ(form->ProgressBar->value(), 0);
    }
}

TEST_F(CoderCommands, ANegativeCycleCountShowsAnErrorAndChangesNothing) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    SetText(form->EditPocet, "-5");
    // Taken after the load and the typed count, so only the click is measured.
    const WindowSnapshot before = Snapshot();
    Click(form->ButtonNaucit);
    ASSERT_EQ(errors.size(), 1u);
    // Some message is required, but its wording is left open.
    EXPECT_FALSE(errors[0].empty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CoderCommands, TheTimerTrainsOnlyWhileAutoIsTickedAndNoDialogWaits) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    SetText(form->EditPocet, "1");
    const struct {
        const char* Name;
        bool Auto;
        bool DuringADialog;
        const char* Celkem;  // after the tick, starting from 0
    } cases[] = {
        {"auto off", false, false, "0"},
        {"auto on", true, false, "16"},  // 4 x 4 blocks of the 10 x 10 picture (X = Y = 3)
        {"auto on, a dialog waits", true, true, "0"},
    };
    // Set once for all cases; the values reach the networks at the build inside the loop, with an
    // input layer of 3 x 3 x 3 = 27.
    SetText(form->EditX, "3");
    SetText(form->EditY, "3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Building sets the count back to 0, so the expected count of a case does not depend on
        // the one before it.
        Click(form->ButtonBuild);
        form->CheckBoxAuto->setChecked(c.Auto);
        if (c.DuringADialog) {
            // The tick comes while the picture dialog waits for the user.
            TFileDialog::SetAnswer([&](TFileDialog&) {
                // The handler is called directly, inside the answer to the dialog, so the tick
                // surely falls while the dialog is open and no real time has to pass.
                form->TimerTimer(form->Timer);
                return false;
            });
            Click(form->ButtonSource);
        } else {
            // Without a dialog the same handler runs from the test itself, so the cases differ
            // only in the tick box and the waiting dialog.
            form->TimerTimer(form->Timer);
        }
        EXPECT_EQ(form->LabelCelkem->text().toStdString(), c.Celkem);
    }
}

}  // namespace
