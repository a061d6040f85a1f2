// A training pass that keeps the window alive: stopping it, what is disabled meanwhile,
// closing during a pass, an error on the worker, and the status bar's figures.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "network_bits.h"
#include "text/numbers.h"
#include "ui/controls.h"
#include "ui/workers/pass_worker.h"
#include "main_window_test_support.h"

namespace {

// More cycles than any machine learns before the test stops the pass.
constexpr const char* EndlessCycles = "100000000";

// Fixture for tests that run real passes on a small picture. The networks are globals that keep
// their weights between passes, so a test that compares two passes has to call StartAgain before
// each; otherwise the second would go on from what the first had learnt.
class TrainingPass : public MainWindowTest {
protected:
    // A picture and a built network, with the start request cleared so that every pass
    // goes on from the same weights; saved as a work file to start again from.
    void Prepare() {
        LoadPicture(SharedPicture("coffee-128.bmp"));
        SetText(form->EditNet, "12-6");
        Click(form->ButtonBuild);
        // A ticked start box makes the next pass restart the weights, so it is cleared before the
        // work file is saved.
        form->CheckBoxStart->setChecked(false);
        AnswerNext(TempPath("start.kavo"));
        Action("ActionSaveWork")->trigger();
    }
    void StartAgain() {
        AnswerNext(TempPath("start.kavo"));
        Action("ActionOpenWork")->trigger();
    }
    // Clicks Naučit; `during` runs inside the pass, on the window's thread.
    void TrainWhile(const char* cycles, const std::function<void()>& during) {
        SetText(form->EditPocet, cycles);
        // The timer has to be queued before the click: the click returns only when the pass is
        // over, and the zero timer fires from the event loop that runs meanwhile.
        QTimer::singleShot(0, form, during);
        Click(form->ButtonNaucit);
    }
    std::vector<std::string> Outcome() const {
        return {NetworkBits(EncodingNetwork).Shape, form->LabelCelkem->Caption()};
    }
};

// Compares a pass of 5 cycles stopped after k with a full pass of k cycles, both from the same
// saved weights: networks, pattern count and rebuilt picture must be equal. With k = 0 the stop
// comes before anything is learnt.
TEST_F(TrainingPass, StoppedAfterKCyclesItEqualsAPassOfKCycles) {
    Prepare();
    for (int k : {0, 2}) {
        SCOPED_TRACE(k);
        StartAgain();
        // Stopping from the progress hook ties the stop to an exact cycle count, which a timer
        // could not do.
        form->WorkerProgress = [this, k](int done, int) {
            if (done == k) form->StopPass();
        };
        SetText(form->EditPocet, "5");
        Click(form->ButtonNaucit);
        // Cleared so that the reference pass below ends by its own cycle count and not by the
        // hook.
        form->WorkerProgress = nullptr;
        // Taken before StartAgain, which loads the saved networks over these.
        const NetworkBitsOf encoding = NetworkBits(EncodingNetwork);
        const NetworkBitsOf decoding = NetworkBits(DecodingNetwork);
        const std::string patterns = form->LabelCelkem->Caption();
        const PictureState rebuilt = StateOf(form->ImageDestination->Bitmap);
        EXPECT_EQ(form->ProgressBar->value(), k);

        StartAgain();
        SetText(form->EditPocet, std::to_string(k));
        Click(form->ButtonNaucit);
        EXPECT_EQ(NetworkBits(EncodingNetwork), encoding);
        EXPECT_EQ(NetworkBits(DecodingNetwork), decoding);
        EXPECT_EQ(form->LabelCelkem->Caption(), patterns);
        // A cycle learns 4096 blocks, 128 × 128 pixels cut 2 × 2, so k = 2 gives 8192 and k = 0
        // gives 0. The fixed figure also catches two passes that agree on a wrong count.
        EXPECT_EQ(patterns, std::to_string(4096 * k));
        EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), rebuilt);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TrainingPass, WhileItRunsOnlyTheViewsAutoAndStopWorkAndEveryWayStopsIt) {
    Prepare();
    Activate();
    const struct {
        const char* Name;
        std::function<void()> Stop;
    } ways[] = {
        {"the button", [this] { QTest::mouseClick(form->ButtonNaucit, Qt::LeftButton); }},
        {"Esc", [this] { QTest::keyClick(main, Qt::Key_Escape); }},
        {"the training action", [this] { Action("ActionTrain")->trigger(); }},
    };
    // Checked twice for each way: disabled inside the pass and enabled again after it.
    // CheckBoxAuto is left out because it stays usable throughout.
    const std::vector<QWidget*> locked = {form->EditNet,       form->EditX,        form->EditY,
                                          form->EditPocet,     form->ButtonBuild,  form->ButtonSource,
                                          form->ButtonVypocet, form->TrackBarBits, form->CheckBoxStart};
    const std::vector<const char*> lockedActions = {"ActionLoadPicture", "ActionLoadNetwork", "ActionSaveNetwork",
                                                    "ActionOpenWork",    "ActionSaveWork",    "ActionBuild",
                                                    "ActionCompute"};
    // The networks are not reloaded between the ways, so each pass continues from the weights and
    // count the one before it left.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        bool ran = false;
        TrainWhile(EndlessCycles, [&] {
            ran = true;
            for (QWidget* control : locked)
                EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            for (const char* name : lockedActions)
                EXPECT_FALSE(Action(name)->isEnabled()) << name;
            EXPECT_TRUE(form->ButtonNaucit->isEnabled());
            EXPECT_EQ(form->ButtonNaucit->text(), "Zastavit");
            EXPECT_TRUE(form->CheckBoxAuto->isEnabled());
            EXPECT_TRUE(Action("ActionStop")->isEnabled());
            // Comes last, since the checks above only mean something while the pass is still
            // running.
            way.Stop();
        });
        // Without this, a callback that was never run would skip its checks unnoticed.
        ASSERT_TRUE(ran);
        for (QWidget* control : locked)
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        for (const char* name : lockedActions)
            EXPECT_TRUE(Action(name)->isEnabled()) << name;
        EXPECT_FALSE(Action("ActionStop")->isEnabled());
        EXPECT_EQ(form->ButtonNaucit->text(), "Naučit");
        // The blocks learnt before the stop (none, if it came at once) are counted and kept.
        EXPECT_EQ(form->LabelCelkem->Caption(), FormatG10(EncodingNetwork.PatternCount));
        EXPECT_TRUE(main->findChild<QLabel*>("LabelPassStatus")->text().isEmpty());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TrainingPass, ClosingTheWindowStopsThePassAndThenCloses) {
    Prepare();
    bool stillOpenDuringThePass = false;
    TrainWhile(EndlessCycles, [&] {
        main->close();
        // Closing only asks the pass to stop; the window has to stay until the worker has finished
        // with it.
        stillOpenDuringThePass = main->isVisible();
    });
    EXPECT_TRUE(stillOpenDuringThePass);
    // The close itself may still be waiting in the event queue when the click returns, so it is
    // let through before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(form->LabelCelkem->Caption(), FormatG10(EncodingNetwork.PatternCount));
}

// The hook throws after the first of 3 cycles, so the pass breaks off with work left. The message
// must reach the error sink exactly once, and the window must be unlocked as after a normal end.
TEST_F(TrainingPass, AnErrorOnTheWorkerIsShownOnceAfterThePass) {
    Prepare();
    // Prepare cleared the box; it is ticked again to show that a failed pass still uses up the
    // restart request.
    form->CheckBoxStart->setChecked(true);
    form->WorkerProgress = [](int done, int) {
        if (done == 1) throw std::runtime_error("Chyba na pracovním vlákně.");
    };
    SetText(form->EditPocet, "3");
    Click(form->ButtonNaucit);
    form->WorkerProgress = nullptr;
    EXPECT_EQ(errors, std::vector<std::string>{"Chyba na pracovním vlákně."});
    EXPECT_EQ(form->ButtonNaucit->text(), "Naučit");
    EXPECT_TRUE(form->ButtonBuild->isEnabled());
    EXPECT_FALSE(form->CheckBoxStart->isChecked());  // the first block honoured the restart
}

TEST(PassStatusText, ShowsTheCycleSpeedAndTimeLeft) {
    // In the second case 250 blocks of 100 per cycle are 2 whole cycles, so the third is shown;
    // 250 / 2.5 s is 100 blocks/s, and the remaining 750 take 7.5 s, rounded up to 0:08. The time
    // uses the unrounded speed: 4096 blocks in 60 s show as 68, yet the 99 cycles left give
    // exactly 99:00.
    const struct {
        int Cycles;
        // Zero stands for a picture that gives no blocks: the text then shows the last cycle and
        // no speed, with no division by zero.
        std::int64_t PerCycle;
        // Counted over the whole pass. At 200 of 2 × 100 the cycle number stays at 2 and does not
        // run on to 3.
        std::int64_t Done;
        // With no time passed and no blocks done there is no speed yet, so only the cycle is
        // shown.
        double Seconds;
        const char* Expected;
    } cases[] = {
        {10, 4096, 0, 0.0, "Cyklus 1/10"},
        {10, 100, 250, 2.5, "Cyklus 3/10   100 bloků/s   zbývá 0:08"},
        {10, 100, 200, 2.0, "Cyklus 3/10   100 bloků/s   zbývá 0:08"},
        {5, 1'000'000, 3'703'704, 3.0, "Cyklus 4/5   1 234 568 bloků/s   zbývá 0:02"},
        {2, 100, 200, 1.0, "Cyklus 2/2   200 bloků/s   zbývá 0:00"},
        {100, 4096, 4096, 60.0, "Cyklus 2/100   68 bloků/s   zbývá 99:00"},
        {3, 0, 0, 1.0, "Cyklus 3/3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(PassStatusText(c.Cycles, c.PerCycle, c.Done, c.Seconds), c.Expected);
    }
}

}  // namespace
