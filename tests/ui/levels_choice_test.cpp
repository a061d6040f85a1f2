// Síť → Kódovat na úrovních učení: the compression pass codes on the chosen levels.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

#include "coder/passes.h"
#include "main_window_test_support.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/levels_choice.h"

namespace {

class LevelsChoice : public MainWindowTest {
protected:
    // The destination and error text the coder's own pass gives for these levels.
    std::pair<PictureState, std::string> DirectPass(CodeLevels levels) const {
        PassSettings settings;
        settings.BlockX = 2;
        settings.BlockY = 2;
        settings.Bits = form->TrackBarBits->value();
        settings.Levels = levels;
        Picture rebuilt;
        rebuilt.Reset(form->ImageSource->Bitmap.Width, form->ImageSource->Bitmap.Height, 255);
        const CompressResult result =
            CompressPass(EncodingNetwork, DecodingNetwork, form->ImageSource->Bitmap, rebuilt, settings);
        return {StateOf(rebuilt), ErrorText(result)};
    }
    std::pair<PictureState, std::string> Shown() const {
        return {StateOf(form->ImageDestination->Bitmap), form->LabelChybaNW->Caption()};
    }
};

TEST_F(LevelsChoice, TogglingRecodesOnTheChosenLevelsAndKeepsTheEstimate) {
    QAction* training = Action("ActionCodeOnTrainingLevels");
    EXPECT_TRUE(training->isCheckable());
    EXPECT_FALSE(training->isChecked());
    LoadPicture(SharedPicture("coffee-128.bmp"));
    SetText(form->EditNet, "12-9-6");
    Click(form->ButtonBuild);
    SetText(form->EditPocet, "1");
    Click(form->ButtonNaucit);
    const std::string estimate = form->LabelNeuron->Caption();
    const auto onCoding = Shown();
    ASSERT_EQ(onCoding, DirectPass(CodeLevels::Coding));

    training->trigger();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Shown(), DirectPass(CodeLevels::Training));
    EXPECT_NE(Shown().first, onCoding.first);
    EXPECT_EQ(form->LabelNeuron->Caption(), estimate);

    // Every later pass follows the choice: another bit count, and back to the coding levels.
    form->TrackBarBits->setValue(2);
    EXPECT_EQ(Shown(), DirectPass(CodeLevels::Training));
    training->trigger();
    EXPECT_EQ(Shown(), DirectPass(CodeLevels::Coding));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LevelsChoice, IsRememberedForTheNextWindow) {
    Action("ActionCodeOnTrainingLevels")->trigger();
    EXPECT_TRUE(QSettings().value(TrainingLevelsKey).toBool());
    // A new window, as the next run; CreateWindow would forget the settings.
    window.reset(main = new TMainWindow());
    form = main->Form;
    EXPECT_TRUE(Action("ActionCodeOnTrainingLevels")->isChecked());
    EXPECT_EQ(form->Levels, CodeLevels::Training);
    Action("ActionCodeOnTrainingLevels")->trigger();
    window.reset(main = new TMainWindow());
    form = main->Form;
    EXPECT_FALSE(Action("ActionCodeOnTrainingLevels")->isChecked());
    EXPECT_EQ(form->Levels, CodeLevels::Coding);
}

}  // namespace
