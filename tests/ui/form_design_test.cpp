// The window as designed: controls, settings, tab order, start state, layout on resize.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui_test_support.h"

namespace {

using FormDesign = FormTest;

// className() returns a plain C string, so it needs the comparison by content; the other texts are
// QStrings.
TEST_F(FormDesign, TheWindowIsTFormBaseTitledKavoBitmapAt886x536) {
    EXPECT_EQ(form->objectName(), "FormBase");
    EXPECT_STREQ(form->metaObject()->className(), "TFormBase");
    EXPECT_EQ(form->windowTitle(), "KavoBitmap");
    EXPECT_EQ(form->size(), QSize(886, 536));
}

// Every control with a fixed place: kind, position and size, text, weight, visibility.
TEST_F(FormDesign, ControlsStandWhereTheDesignPutsThem) {
    // Geometry is x, y, width and height within the form. Kind is a class name known to Qt's
    // meta-object system, and Text stays empty for controls that are neither an edit nor a button.
    const struct {
        const char* Name;
        const char* Kind;
        QRect Geometry;
        const char* Text;
        bool Bold;
        bool Hidden;
    } cases[] = {
        {"EditNet", "QLineEdit", {8, 24, 609, 21}, "12-8", true, false},
        {"ButtonBuild", "QPushButton", {624, 24, 89, 21}, "Vytvořit síť", false, false},
        {"ImageIkona", "QLabel", {720, 24, 33, 33}, "", false, false},
        {"BitBtnSave", "QPushButton", {672, 56, 41, 21}, "", false, true},
        {"BitBtnLoad", "QPushButton", {624, 56, 41, 21}, "", false, true},
        {"CheckBoxStart", "QCheckBox", {416, 66, 45, 17}, "Start", false, false},
        {"EditX", "QLineEdit", {8, 64, 57, 21}, "2", true, false},
        {"ButtonNaucit", "QPushButton", {519, 102, 90, 21}, "Naučit", false, false},
        {"EditPocet", "QLineEdit", {416, 102, 89, 21}, "10", true, false},
        {"ProgressBar", "QProgressBar", {416, 122, 89, 6}, "", false, false},
        {"ButtonVypocet", "QPushButton", {624, 102, 89, 21}, "Výpočet", false, false},
        {"CheckBoxAuto", "QCheckBox", {520, 126, 49, 17}, "Auto", false, false},
        {"EditY", "QLineEdit", {96, 64, 57, 21}, "2", true, false},
        {"ButtonSource", "QPushButton", {8, 128, 145, 21}, "Načíst obrázek...", false, false},
        {"TrackBarBits", "QSlider", {48, 104, 105, 25}, "", false, false},
        {"EditBits", "QLineEdit", {8, 104, 33, 21}, "4", true, false},
        {"Shape", "TShape", {622, 22, 93, 25}, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The search goes by object name, so renaming a control breaks this test even when the
        // form's field keeps its name.
        const QWidget* w = form->findChild<QWidget*>(c.Name);
        ASSERT_NE(w, nullptr);
        // inherits also accepts a class derived from the named one.
        EXPECT_TRUE(w->inherits(c.Kind));
        EXPECT_EQ(w->geometry(), c.Geometry);
        EXPECT_EQ(w->font().bold(), c.Bold);
        // isHidden tells whether the control itself was hidden, not whether it can be seen on the
        // screen now.
        EXPECT_EQ(w->isHidden(), c.Hidden);
        // Two casts are needed because edits and buttons have no common text() in QWidget. At most
        // one of them succeeds.
        QString text;
        if (auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
        EXPECT_EQ(text.toStdString(), c.Text);
    }
}

// Labels size themselves to their text; their top-left corners are fixed.
TEST_F(FormDesign, LabelsStandWhereTheDesignPutsThem) {
    const struct {
        const char* Name;
        QPoint Position;
        const char* Text;
        bool Bold;
    } cases[] = {
        {"Label1", {8, 8}, "Tvar neuronové sítě (např.: x*y*color-15-n, x*y*color vstupů a n výstupů)", false},
        {"Label3", {520, 67}, "Celkem vzorů", false},
        {"LabelCelkem", {600, 67}, "0", false},
        {"Label4", {8, 48}, "Blok v ose X a Y", false},
        {"Label9", {416, 86}, "Provést cyklů", false},
        {"LabelChybaNW", {624, 128}, "Chyba", false},
        {"Label2", {74, 68}, "x", false},
        {"LabelNetOut", {176, 108}, "8-12", true},
        {"Label6", {8, 512}, "Original", false},
        {"LabelOriginal", {48, 512}, "0 Bytes", false},
        {"Label8", {8, 88}, "Kvantování výstupu v bits", false},
        {"Label5", {176, 48}, "Kódovací neuronová síť", false},
        {"LabelNetIn", {176, 68}, "12-8-12", true},
        {"Label10", {176, 88}, "Dekódovací neuronová síť", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto* label = form->findChild<TLabel*>(c.Name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), c.Position);
        EXPECT_EQ(label->text().toStdString(), c.Text);
        EXPECT_EQ(label->font().bold(), c.Bold);
        // The size is compared with the label's own hint and not with numbers, because the width
        // of a text depends on the font.
        EXPECT_EQ(label->size(), label->sizeHint());
    }
}

TEST_F(FormDesign, LabelSynapseGrowsToTheLeft) {
    // QRect::right() is left + width - 1, so 1 is added to get the true edge at 616.
    EXPECT_EQ(form->LabelSynapse->geometry().right() + 1, 616);
    form->LabelSynapse->SetCaption("Synapse 1234567890");
    // The longer caption needs a wider label. The right edge has to stay, so the left one moves.
    EXPECT_EQ(form->LabelSynapse->geometry().right() + 1, 616);
    EXPECT_EQ(form->LabelSynapse->y(), 8);
}

TEST_F(FormDesign, SettingsOfTheTrackBarTimerAndDialogs) {
    // The slider covers 1 to 8 bits and moves by one for both a key step and a page step, with a
    // tick at each value.
    const QSlider* bits = form->TrackBarBits;
    EXPECT_EQ(bits->orientation(), Qt::Horizontal);
    EXPECT_EQ(bits->minimum(), 1);
    EXPECT_EQ(bits->maximum(), 8);
    EXPECT_EQ(bits->value(), 4);
    EXPECT_EQ(bits->pageStep(), 1);
    EXPECT_EQ(bits->singleStep(), 1);
    EXPECT_EQ(bits->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(bits->tickInterval(), 1);

    EXPECT_EQ(form->ProgressBar->minimum(), 0);
    EXPECT_EQ(form->ProgressBar->maximum(), 100);
    EXPECT_EQ(form->ProgressBar->value(), 0);
    EXPECT_TRUE(form->EditBits->isReadOnly());
    EXPECT_EQ(form->ImageIkona->toolTip(), "Kavo");
    EXPECT_EQ(form->BitBtnSave->toolTip(), "Uložit");
    EXPECT_EQ(form->BitBtnLoad->toolTip(), "Načíst");

    // The timer runs from the start, ten times a second, without any control being used.
    EXPECT_EQ(form->Timer->interval(), 100);
    EXPECT_TRUE(form->Timer->isActive());

    const struct {
        const TFileDialog* Dialog;
        TFileDialog::Kind Kind;
        const char* Filter;
    } dialogs[] = {
        {form->OpenDialog, TFileDialog::Kind::Open, "Soubory INI (*.ini)|*.ini"},
        {form->SaveDialog, TFileDialog::Kind::Save, "Soubory INI (*.ini)|*.ini"},
        {form->OpenDialogSource, TFileDialog::Kind::Open, "Obrázky JPG a BMP (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp"},
    };
    // The three dialogs start in the program's own folder, which is also what the global AppDir
    // holds.
    const std::string appDir = QCoreApplication::applicationDirPath().toStdString();
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.Dialog->objectName().toStdString());
        EXPECT_EQ(d.Dialog->DialogKind(), d.Kind);
        EXPECT_EQ(d.Dialog->Filter, d.Filter);
        EXPECT_EQ(d.Dialog->InitialDir, appDir);
    }
    EXPECT_EQ(AppDir, appDir);
}

TEST_F(FormDesign, BlockEditsTakeOneTypedCharacter) {
    for (QLineEdit* edit : {form->EditX, form->EditY}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus();
        // With the old "2" selected, the first key replaces it and the second finds the edit full,
        // so "35" leaves "3". Without the selection the edit would be full from the start and both
        // keys would be lost.
        edit->selectAll();
        QTest::keyClicks(edit, "35");
        EXPECT_EQ(edit->text(), "3");
    }
}

TEST_F(FormDesign, TabKeyStopsAtTheDesignedControlsInOrder) {
    // Qt moves the focus by Tab and reports a focus widget only in an active window, so the test
    // waits until the window is active.
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->EditNet->setFocus();
    // EditNet stands at both ends: after twelve stops the focus has to come back to the first. The
    // read-only EditBits is still a stop, while the hidden BitBtnSave and BitBtnLoad are not.
    const std::vector<std::string> expected = {
        "EditNet",      "ButtonBuild", "CheckBoxStart", "EditX",        "ButtonNaucit", "EditPocet", "ButtonVypocet",
        "CheckBoxAuto", "EditY",       "ButtonSource",  "TrackBarBits", "EditBits",     "EditNet"};
    std::vector<std::string> stops;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The stop is noted before Tab is pressed, so the first entry is the control focused
        // above. No focus at all is noted as an empty name.
        const QWidget* focused = QApplication::focusWidget();
        stops.push_back(focused ? focused->objectName().toStdString() : "");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(stops, expected);
}

TEST_F(FormDesign, StartStateHasTheDefaultShapeBuilt) {
    EXPECT_EQ(form->EditNet->text(), "12-8");
    // The typed shape is completed with an output layer as large as the input, so "12-8" becomes
    // "12-8-12". The decoding network is its part from the code layer on, "8-12".
    EXPECT_EQ(form->LabelNetIn->text(), "12-8-12");
    EXPECT_EQ(form->LabelNetOut->text(), "8-12");
    EXPECT_EQ(form->EditBits->text(), "4");
    // 12 * 8 + 8 * 12 = 192 connections, counted over the whole encoding network.
    EXPECT_EQ(form->LabelSynapse->text(), "Synapse 192");
    EXPECT_EQ(form->LabelOriginal->text(), "0 Bytes");
    EXPECT_EQ(form->LabelCelkem->text(), "0");
    EXPECT_EQ(form->LabelChybaNW->text(), "Chyba");
    EXPECT_TRUE(form->Shape->isHidden());
    EXPECT_TRUE(form->CheckBoxStart->isChecked());
    EXPECT_FALSE(form->CheckBoxAuto->isChecked());
    EXPECT_EQ(EncodingNetwork.ShapeText, "12-8-12");
    EXPECT_EQ(EncodingNetwork.LayerCount, 3);
    EXPECT_EQ(EncodingNetwork.SynapseCount, 192);
    EXPECT_EQ(DecodingNetwork.ShapeText, "8-12");
    EXPECT_EQ(DecodingNetwork.LayerCount, 2);
    EXPECT_EQ(form->ImageSource->size(), QSize(105, 105));
    EXPECT_EQ(form->ImageDestination->size(), QSize(105, 105));
    // A width of 0 means that no picture is loaded; the image controls still keep their starting
    // size of 105 x 105.
    EXPECT_EQ(form->ImageSource->Bitmap.Width, 0);
    EXPECT_EQ(form->ImageDestination->Bitmap.Width, 0);
    EXPECT_TRUE(errors.empty());
}

// Each box is (width - 50) / 2 wide and height - 182 high, and the right one starts 36 pixels
// after the left one ends. For 1000 x 700 that is 475 x 518, with the right box at 8 + 475 + 36 =
// 519. The last row returns to the first size to show that the layout depends on the current size
// alone and that no error builds up.
TEST_F(FormDesign, ResizeLaysOutBothBoxesAndTheBottomLabels) {
    const struct {
        QSize Client;
        QSize Box;
        int DestinationLeft;
    } cases[] = {
        {{886, 536}, {418, 354}, 462},
        {{887, 536}, {418, 354}, 462},  // (887 - 50) / 2 truncates
        {{1000, 700}, {475, 518}, 519},
        {{886, 536}, {418, 354}, 462},  // and back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Client.width());
        form->resize(c.Client);
        // Fatal, because each position checked below is worked out from this size.
        ASSERT_EQ(form->size(), c.Client);
        EXPECT_EQ(form->ScrollBoxSource->geometry(), QRect(QPoint(8, 152), c.Box));
        EXPECT_EQ(form->ScrollBoxDestination->geometry(), QRect(QPoint(c.DestinationLeft, 152), c.Box));
        EXPECT_EQ(form->Label7->x(), c.DestinationLeft);
        // The place follows from the width of Label7, which depends on the font, so it cannot be a
        // fixed number.
        EXPECT_EQ(form->LabelNeuron->x(), c.DestinationLeft + form->Label7->width() + 8);
        EXPECT_EQ(form->Label6->x(), 8);
        EXPECT_EQ(form->LabelOriginal->x(), 48);
        for (const QWidget* label : {form->Label6, form->Label7, form->LabelOriginal, form->LabelNeuron})
            EXPECT_EQ(label->y(), c.Client.height() - 24) << label->objectName().toStdString();
        // Nothing else moves.
        EXPECT_EQ(form->ButtonBuild->geometry(), QRect(624, 24, 89, 21));
        // These two stand for the controls at the top, which keep their place whatever the
        // window's size.
        EXPECT_EQ(form->EditNet->geometry(), QRect(8, 24, 609, 21));
    }
}

// Width and height are limited separately: a proposed 500 x 700 becomes 886 x 700, keeping the
// height that was asked for.
TEST_F(FormDesign, TheWindowCannotShrinkBelowItsSizeAtCreation) {
    const struct {
        QSize Proposed;
        QSize Result;
    } cases[] = {
        {{500, 700}, {886, 700}},    // too narrow: only the width stops
        {{1000, 300}, {1000, 536}},  // too low: only the height stops
        {{100, 100}, {886, 536}},
        {{900, 600}, {900, 600}},
    };
    // These globals hold the size at creation, which is the lower limit used in the rows above.
    EXPECT_EQ(InitialWidth, 886);
    EXPECT_EQ(InitialHeight, 536);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Proposed.width());
        form->resize(c.Proposed);
        EXPECT_EQ(form->size(), c.Result);
    }
}

}  // namespace
