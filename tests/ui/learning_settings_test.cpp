// Síť → Nastavení učení…: the dialog's choices reach the training pass and are remembered,
// and the status bar says when learning has failed.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "main_window_test_support.h"
#include "ui/controls.h"
#include "ui/learning_settings.h"

namespace {

class LearningSettings : public MainWindowTest {
protected:
    // Opens the dialog through the menu and runs `inside` on it while it is open; `accept`
    // then presses OK, else Cancel.
    template <typename Inside>
    void InDialog(Inside inside, bool accept) {
        bool ran = false;
        QTimer::singleShot(0, form, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inside(*dialog);
            ran = true;
            accept ? dialog->accept() : dialog->reject();
        });
        Action("ActionLearningSettings")->trigger();
        EXPECT_TRUE(ran);
    }
    QLabel* FailureLabel() const { return main->findChild<QLabel*>(QStringLiteral("LabelLearningFailed")); }
};

TEST_F(LearningSettings, TheRecommendedSetIsTakenRememberedAndCancelKeepsTheOld) {
    EXPECT_EQ(form->Learning, LearningOptions{});
    InDialog(
        [](QDialog& dialog) {
            // Each choice has a control named for it, showing the designed value at first.
            EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("SpinRate")->value(), LearningRate);
            EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("SpinMomentum")->value(), Momentum);
            EXPECT_EQ(dialog.findChild<QSpinBox*>("SpinBatch")->value(), 1);
            for (const char* name : {"ComboInit", "ComboOptimizer", "ComboSchedule", "ComboBackprop"})
                EXPECT_EQ(dialog.findChild<QComboBox*>(name)->currentIndex(), 0) << name;
            dialog.findChild<QPushButton*>("ButtonRecommended")->click();
        },
        true);
    EXPECT_EQ(form->Learning, RecommendedLearning());
    EXPECT_EQ(RememberedLearning(), RecommendedLearning());

    InDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("ButtonDesigned")->click(); }, false);
    EXPECT_EQ(form->Learning, RecommendedLearning());

    // The next window starts with the remembered choices; the designed form stays as it was.
    window.reset(main = new TMainWindow());
    form = main->Form;
    EXPECT_EQ(form->Learning, RecommendedLearning());
    EXPECT_EQ(form->ReadPassSettings().Learning, RecommendedLearning());
}

// The linear layers' box and the start from the linear baseline: OK refuses the start without
// the linear layers (saying why, in the dialog), takes both together, and they are remembered.
TEST_F(LearningSettings, TheStartFromTheBaselineWantsLinearLayers) {
    InDialog(
        [](QDialog& dialog) {
            auto* linear = dialog.findChild<QCheckBox*>("CheckLinear");
            auto* init = dialog.findChild<QComboBox*>("ComboInit");
            auto* fault = dialog.findChild<QLabel*>("LabelLearningFault");
            auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            ASSERT_NE(linear, nullptr);
            ASSERT_NE(fault, nullptr);
            EXPECT_FALSE(linear->isChecked());
            init->setCurrentIndex(init->findData(QStringLiteral("pca")));
            ok->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(fault->isHidden());
            EXPECT_NE(fault->text().indexOf(QStringLiteral("lineární")), -1);
            linear->setChecked(true);
            ok->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        },
        true);
    EXPECT_TRUE(form->Learning.Linear);
    EXPECT_EQ(form->Learning.Init, LearningInit::Pca);
    EXPECT_EQ(RememberedLearning(), form->Learning);
}

// A 4 x 4 block coder collapses by the designed rule on a photograph (from these weights
// within two cycles) and learns by the recommended one: the status bar says so after the
// first and is quiet after the second.
TEST_F(LearningSettings, TheStatusBarSaysWhenLearningHasFailed) {
    LoadPicture(SharedPicture("astronaut.bmp"));
    SetText(form->EditX, "4");
    SetText(form->EditY, "4");
    SetText(form->EditNet, "48-32-8");
    Click(form->ButtonBuild);
    EXPECT_TRUE(FailureLabel()->isHidden());
    SetText(form->EditPocet, "2");
    // The pass starts afresh from weights of this seed.
    SeedRandom(2);
    Click(form->ButtonNaucit);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(FailureLabel()->isHidden());
    EXPECT_NE(FailureLabel()->text().indexOf(QStringLiteral("Učení selhalo")), -1);
    EXPECT_NE(FailureLabel()->text().indexOf(QStringLiteral("Nastavení učení")), -1);

    InDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("ButtonRecommended")->click(); }, true);
    form->CheckBoxStart->setChecked(true);
    SeedRandom(2);
    Click(form->ButtonNaucit);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(FailureLabel()->isHidden());
}

}  // namespace
