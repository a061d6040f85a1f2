// Saving and loading the coding network with the block size, through the hidden buttons.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "netfile/network_file.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui_test_support.h"

namespace {

using NetworkCommands = FormTest;

// Reads the record back through the loader into a scratch network, so the test sees the parsed
// value without touching the window's networks. The type and shape are needed only to make the
// call.
std::string NameRecordIn(const std::string& fileName) {
    KAVO_NETWORK network;
    std::string name, type, shape;
    LoadFromIni(network, fileName, name, type, shape);
    return name;
}

TEST_F(NetworkCommands, TheSavedFileAlwaysEndsInIni) {
    // The folder must exist before the save. The dot in its name is the point of the last case:
    // cutting the path at its last dot would turn "a.b/net" into "a.ini".
    ASSERT_TRUE(QDir(temp.path()).mkdir("a.b"));
    const struct {
        std::string Chosen;
        std::string Saved;
    } cases[] = {
        {TempPath("net"), TempPath("net.ini")},
        {TempPath("net2.txt"), TempPath("net2.ini")},
        {TempPath("net3.ini"), TempPath("net3.ini")},
        {TempPath("a.b/net"), TempPath("a.b/net.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        // The answer is set before the click, because the click itself opens the dialog and uses
        // it.
        AnswerNext(c.Chosen);
        Click(form->BitBtnSave);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(dialogsAsked.back(), "SaveDialog");
        EXPECT_TRUE(QFile::exists(QString::fromStdString(c.Saved)));
        EXPECT_EQ(form->SaveDialog->FileName, c.Saved);
        EXPECT_EQ(form->OpenDialog->FileName, c.Saved);  // the next load proposes it
        // When the chosen name already ends in .ini, both names are the same file, which has just
        // been required to exist.
        if (c.Chosen != c.Saved) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(c.Chosen)));
        }
    }
}

TEST_F(NetworkCommands, TheNameRecordHoldsTheBlockSizeAndComesBack) {
    // The record is the title, X and Y joined by semicolons. Empty fields at the end are dropped,
    // but an empty X before a Y keeps its place, hence ";;4". A field holding a semicolon or a
    // quote is put in quotes, with inner quotes doubled, so ";" and "2" become "\";\";2" after the
    // title.
    const struct {
        const char* X;
        const char* Y;
        const char* Record;
    } cases[] = {
        {"2", "3", "KavoFce - test environment;2;3"},     {"2", "", "KavoFce - test environment;2"},
        {"", "", "KavoFce - test environment"},           {"", "4", "KavoFce - test environment;;4"},
        {";", "2", "KavoFce - test environment;\";\";2"}, {"\"", "5", "KavoFce - test environment;\"\"\"\";5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record);
        const std::string file = TempPath("record.ini");
        // All cases share one file name. Removing it makes sure that the record read below comes
        // from this save and not from the case before.
        QFile::remove(QString::fromStdString(file));
        SetText(form->EditX, c.X);
        SetText(form->EditY, c.Y);
        AnswerNext(file);
        Click(form->BitBtnSave);
        ASSERT_TRUE(errors.empty());
        EXPECT_EQ(NameRecordIn(file), c.Record);

        // No case uses 7, so the load has to write both fields, even when the saved value is
        // empty.
        SetText(form->EditX, "7");
        SetText(form->EditY, "7");
        AnswerNext(file);
        Click(form->BitBtnLoad);
        ASSERT_TRUE(errors.empty());
        EXPECT_EQ(form->EditX->text().toStdString(), c.X);
        EXPECT_EQ(form->EditY->text().toStdString(), c.Y);
        EXPECT_EQ(NetworkName, c.Record);
    }
}

TEST_F(NetworkCommands, LoadingPutsTheSavedNetworkIntoTheWindow) {
    SetText(form->EditNet, "12-15-8");
    Click(form->ButtonBuild);
    // The typed layers are mirrored around the last one, so three typed layers give a network of
    // five.
    ASSERT_EQ(EncodingNetwork.ShapeText, "12-15-8-15-12");
    const double weight = Snapshot().FirstWeight;
    AnswerNext(TempPath("net.ini"));
    Click(form->BitBtnSave);

    // A different network replaces the saved one, so the load has something to bring back. Its
    // decoding part, 8-12, is the one expected to survive the load below.
    SetText(form->EditNet, "12-8");
    Click(form->ButtonBuild);
    form->CheckBoxAuto->setChecked(true);
    // Both states are the opposite of what the load must leave. Without these checks the
    // expectations after the load could hold without it doing anything.
    ASSERT_TRUE(form->CheckBoxStart->isChecked());
    ASSERT_TRUE(form->Shape->isHidden());

    AcceptNext();  // the open dialog proposes the file just saved
    Click(form->BitBtnLoad);
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(dialogsAsked.back(), "OpenDialog");
    EXPECT_EQ(form->EditNet->text(), "12-15-8-15-12");
    EXPECT_EQ(form->EditX->text(), "2");
    EXPECT_EQ(form->EditY->text(), "2");
    // The sum over neighbouring layers: 12·15 + 15·8 + 8·15 + 15·12 = 600.
    EXPECT_EQ(form->LabelSynapse->text(), "Synapse 600");
    EXPECT_EQ(form->LabelCelkem->text(), "?");
    EXPECT_FALSE(form->CheckBoxStart->isChecked());
    EXPECT_FALSE(form->CheckBoxAuto->isChecked());
    EXPECT_FALSE(form->Shape->isHidden());  // the shapes follow the loaded text and ask for a build
    EXPECT_EQ(EncodingNetwork.LayerCount, 5);
    EXPECT_EQ(DecodingNetwork.ShapeText, "8-12");  // not in the file: unchanged
    // The weight went through the text of the file, so it is compared within a tolerance and not
    // bit for bit.
    EXPECT_NEAR(Snapshot().FirstWeight, weight, 1e-9);
    EXPECT_EQ(form->SaveDialog->FileName, TempPath("net.ini"));
}

TEST_F(NetworkCommands, AMissingFileGivesAnEmptyNetwork) {
    AnswerNext(TempPath("nothing-here.ini"));
    Click(form->BitBtnLoad);
    // A missing file is no error here: it loads as a network of no layers with blank fields,
    // unlike the file in the next test, which is refused.
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->EditX->text(), "");
    EXPECT_EQ(form->EditY->text(), "");
    EXPECT_EQ(form->EditNet->text(), "");
    EXPECT_EQ(form->LabelSynapse->text(), "Synapse 0");
    EXPECT_EQ(EncodingNetwork.LayerCount, 0);
}

TEST_F(NetworkCommands, AFileThatCannotBeLoadedChangesNothing) {
    const std::string file = TempPath("huge.ini");
    // Each layer size fits a 32-bit int, but the last two layers would need 2000000000·2000000000
    // = 4·10^18 weights, far beyond any memory. The name record is well formed, so taking it over
    // before the network fails would show in NetworkName.
    std::ofstream(file) << "[NEURON NETWORK]\nName=KavoFce - test environment;3;3\nType=\n"
                        << "Network=12-2000000000-2000000000\n";
    form->CheckBoxAuto->setChecked(true);
    const WindowSnapshot before = Snapshot();
    const std::string proposed = form->SaveDialog->FileName;
    AnswerNext(file);
    Click(form->BitBtnLoad);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(NetworkName, "");
    EXPECT_EQ(form->SaveDialog->FileName, proposed);
}

TEST_F(NetworkCommands, ASaveThatFailsIsShownAndProposesNothingNew) {
    AnswerNext(TempPath("no-such-folder/net"));
    Click(form->BitBtnSave);
    ASSERT_EQ(errors.size(), 1u);
    // The message names the path with .ini already added, so the ending is settled before the file
    // is written.
    EXPECT_NE(errors[0].find("no-such-folder/net.ini"), std::string::npos) << errors[0];
    // The open dialog takes over a name only from a save that succeeded.
    EXPECT_EQ(form->OpenDialog->FileName, "");
}

TEST_F(NetworkCommands, CancelledDialogsChangeNothing) {
    const WindowSnapshot before = Snapshot();
    CancelNext();
    Click(form->BitBtnSave);
    CancelNext();
    Click(form->BitBtnLoad);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(form->OpenDialog->FileName, "");
    EXPECT_EQ(form->SaveDialog->FileName, "");
    EXPECT_TRUE(errors.empty());
    // Only files are counted: the cancelled save must not have created one.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), 0);
}

}  // namespace
