// What the user types into the block size, shape and cycle edits, run through the build,
// compression and training commands: every text gives its shapes and runs, or a clear error
// that leaves the networks and pictures as they were; none crashes the window.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_common.h"
#include "ui/controls.h"
#include "ui_test_support.h"

namespace {

enum class EditKind { X, Y, Net, Pocet };

struct TypedCase {
    const char* Name;
    EditKind Edit;
    std::string Text;
    const char* BuildError = "";  // what the build command shows, "" for nothing
    bool TrainFails = false;      // the training command refuses the text with a message
};

std::vector<TypedCase> TypedCases() {
    std::string manyLayers;
    for (int i = 0; i < 5000; ++i)
        manyLayers += "1-";  // 10 000 characters, 5 000 layers
    return {
        {"X empty", EditKind::X, ""},
        {"X zero", EditKind::X, "0"},
        {"X minus", EditKind::X, "-"},
        {"X letter", EditKind::X, "a"},
        {"Y empty", EditKind::Y, ""},
        {"Y zero", EditKind::Y, "0"},
        {"Y minus", EditKind::Y, "-"},
        {"Y letter", EditKind::Y, "q"},
        {"shape of huge layers", EditKind::Net, "99999999-99999999", "Nedostatek paměti."},
        {"shape with one huge layer", EditKind::Net, "12-99999999", "Nedostatek paměti."},
        {"shape past every limit", EditKind::Net, "12-" + std::string(10000, '8'), "Nedostatek paměti."},
        {"negative size", EditKind::Net, "12--5-8"},
        {"quoted negative size", EditKind::Net, "12-\"-5\"-8"},
        {"negative first size", EditKind::Net, "-12-8"},
        {"only separators", EditKind::Net, "--------"},
        {"one quote", EditKind::Net, "\""},
        {"quoted sizes", EditKind::Net, "\"12-15\"-8"},
        {"unclosed quote", EditKind::Net, "12-\"8-4"},
        {"letters", EditKind::Net, "abc-x-8"},
        {"10 000 characters of layers", EditKind::Net, manyLayers},
        {"10 000 digits", EditKind::Net, std::string(10000, '9')},
        {"negative cycles", EditKind::Pocet, "-5", "", true},
        {"huge negative cycles", EditKind::Pocet, "-99999999999", "", true},
        {"letter for cycles", EditKind::Pocet, "x"},
        {"no cycles", EditKind::Pocet, ""},
    };
}

// Each case in a window of its own, so that one case's failure neither hides nor disturbs
// the others.
class TypedInput : public FormTest, public ::testing::WithParamInterface<TypedCase> {
protected:
    QLineEdit* EditOf(EditKind kind) const {
        switch (kind) {
            case EditKind::X:
                return form->EditX;
            case EditKind::Y:
                return form->EditY;
            case EditKind::Net:
                return form->EditNet;
            case EditKind::Pocet:
                return form->EditPocet;
        }
        return nullptr;
    }

    // Typed key by key into the one-character edits; pasted whole into the others.
    void Enter(QLineEdit* edit, const std::string& text) {
        if (edit->maxLength() > 1 && edit->validator() == nullptr) {
            edit->setText(QString::fromStdString(text));
            return;
        }
        edit->setFocus();
        edit->selectAll();
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
        ASSERT_EQ(edit->text().toStdString(), text);
    }
};

TEST_P(TypedInput, RunsOrGivesAClearErrorThatChangesNothing) {
    const TypedCase& c = GetParam();
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    ASSERT_TRUE(errors.empty());
    // Start from the designed settings with built networks.
    SetText(form->EditX, "2");
    SetText(form->EditY, "2");
    SetText(form->EditNet, "12-8");
    SetText(form->EditPocet, "1");
    Click(form->ButtonBuild);
    ASSERT_TRUE(errors.empty()) << errors.front();

    Enter(EditOf(c.Edit), c.Text);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The shapes shown are those the build takes; a block side below 1 asks for no input.
    if (c.Edit == EditKind::X || c.Edit == EditKind::Y) {
        EXPECT_EQ(form->EditNet->text(), "0-8");
        EXPECT_EQ(form->LabelNetIn->text(), "0-8");
        EXPECT_EQ(form->LabelNetOut->text(), "");
    }

    const WindowSnapshot beforeBuild = Snapshot();
    Click(form->ButtonBuild);
    if (*c.BuildError != '\0') {
        EXPECT_EQ(errors, std::vector<std::string>{c.BuildError});
        EXPECT_EQ(Snapshot(), beforeBuild);
        errors.clear();
    } else {
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(EncodingNetwork.ShapeText, form->LabelNetIn->text().toStdString());
        EXPECT_EQ(DecodingNetwork.ShapeText, form->LabelNetOut->text().toStdString());
        EXPECT_EQ(form->LabelSynapse->text().toStdString(), "Synapse " + std::to_string(EncodingNetwork.SynapseCount));
        EXPECT_TRUE(form->Shape->isHidden());
    }

    const WindowSnapshot beforePass = Snapshot();
    Click(form->ButtonVypocet);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Snapshot().FirstWeight, beforePass.FirstWeight);  // a pass never learns

    const WindowSnapshot beforeTraining = Snapshot();
    Click(form->ButtonNaucit);
    if (c.TrainFails) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0].empty());
        EXPECT_EQ(Snapshot(), beforeTraining);
        errors.clear();
    } else {
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // A side below 1 cuts the picture into no blocks: nothing is learnt or drawn.
    if (c.Edit == EditKind::X || c.Edit == EditKind::Y) {
        EXPECT_EQ(form->LabelCelkem->text(), "0");
        EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), beforeBuild.Destination);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, TypedInput, ::testing::ValuesIn(TypedCases()),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return CaseName(info.param.Name); });

}  // namespace
