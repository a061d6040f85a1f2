// Nástroje → Křivka kvality…: the sweep on worker threads, as compare/ makes it.
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "coder/network_copy.h"
#include "compare/sweep.h"
#include "main_window_test_support.h"
#include "ui/controls.h"
#include "ui/quality_curve_dialog.h"
#include "ui/workers/sweep_runner.h"

namespace {

// Every figure of two rows, exactly.
void ExpectSameRows(const std::vector<SweepRow>& got, const std::vector<SweepRow>& expected) {
    // The sizes are compared first and fatally, because the loop indexes both lists. A failure
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    // Compared with == and no tolerance: sharing the work among threads must not change a single
    // figure.
    const auto same = [](const RatePoint& a, const RatePoint& b) {
        return a.Quality == b.Quality && a.Bytes == b.Bytes && a.Bpp == b.Bpp && a.Psnr == b.Psnr && a.Ssim == b.Ssim;
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].Bits);
        EXPECT_EQ(got[i].Bits, expected[i].Bits);
        EXPECT_EQ(got[i].Levels, expected[i].Levels);
        EXPECT_TRUE(same(got[i].Coder, expected[i].Coder));
        EXPECT_TRUE(same(got[i].Jpeg, expected[i].Jpeg));
        EXPECT_TRUE(same(got[i].Webp, expected[i].Webp));
        EXPECT_TRUE(same(got[i].Avif, expected[i].Avif));
        EXPECT_TRUE(same(got[i].Jxl, expected[i].Jxl));
    }
}

bool WaitForEnd(const TSweepRunner& runner) {
    // qWaitFor handles events while it waits, so the window and the runner can go on working. It
    // gives up after 600000 ms, ten minutes, and then returns false, so callers have to assert the
    // result.
    return QTest::qWaitFor([&runner] { return !runner.Running(); }, 600'000);
}

class QualityCurve : public MainWindowTest {
protected:
    void SetUp() override {
        // Leaves the window with a small picture and a built network that has learned, which is
        // where every test here starts. The check at the end catches an error from any of these
        // steps.
        MainWindowTest::SetUp();
        LoadPicture(SharedPicture("coffee-128.bmp"));
        SetText(form->EditNet, "12-9-6");
        Click(form->ButtonBuild);
        SetText(form->EditPocet, "1");
        Click(form->ButtonNaucit);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // compare/'s sweep of the bits on these networks, with the window's block size and levels.
    std::vector<SweepRow> Reference(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, int first, int last) const {
        // Runs the sweep directly, with neither runner nor dialog, as the yardstick for their
        // rows. With a single entry in Levels there is one row for each number of bits, so 1 to 2
        // gives two rows.
        SweepSetup setup;
        setup.Coder.BlockX = 2;
        setup.Coder.BlockY = 2;
        setup.FirstBits = first;
        setup.LastBits = last;
        setup.Levels = {form->Levels};
        return RunSweep(setup, form->ImageSource->Bitmap, encoding, decoding).Rows;
    }
    TQualityCurveDialog* OpenCurve(int first, int last) {
        QSettings settings;
        // The range is handed over through the settings, so it must be stored before the action
        // opens the dialog.
        settings.setValue("QualityCurve/FirstBits", first);
        settings.setValue("QualityCurve/LastBits", last);
        Action("ActionQualityCurve")->trigger();
        auto* dialog = main->findChild<TQualityCurveDialog*>("QualityCurveDialog");
        // ASSERT cannot be used in a function that returns a value, so a missing dialog is only
        // recorded here and callers check the pointer themselves.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
};

TEST_F(QualityCurve, RowsAreTheSweepOfTheNetworksAsTheDialogOpenedWhileTheWindowLearnsOn) {
    Action("ActionCodeOnTrainingLevels")->trigger();  // the curve follows the chosen levels
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    // Copied before the dialog opens, because the learning started below changes the window's
    // networks. The reference has to run on the weights as they were at the opening.
    CopyNetwork(EncodingNetwork, encoding);
    CopyNetwork(DecodingNetwork, decoding);
    TQualityCurveDialog* dialog = OpenCurve(1, 2);
    ASSERT_NE(dialog, nullptr);
    // The window goes on learning while the sweep runs on its own copies.
    Click(form->ButtonNaucit);
    ASSERT_TRUE(WaitForEnd(dialog->Runner()));
    EXPECT_TRUE(errors.empty()) << errors.front();

    const std::vector<SweepRow> expected = Reference(encoding, decoding, 1, 2);
    ExpectSameRows(dialog->Runner().Rows(), expected);
    // Makes sure that the menu choice reached the reference too; otherwise both sides could agree
    // on the wrong levels.
    EXPECT_EQ(expected.front().Levels, CodeLevels::Training);
    EXPECT_FALSE(dialog->Runner().Cancelled());
    auto* table = dialog->findChild<QTableWidget*>("TableSweep");
    ASSERT_EQ(table->rowCount(), 2);
    // Rows start at the first number of bits, 1, so row 1 is the one for 2 bits.
    EXPECT_EQ(table->item(1, 0)->text(), "2");
    EXPECT_EQ(table->item(1, 1)->text(), QString::number(expected[1].Coder.Bytes));
    // Each codec's four columns after the coder's five: AVIF the third, JPEG XL the last.
    ASSERT_EQ(table->columnCount(), 21);
    // Five columns and two codecs of four come before AVIF: 5 + 2·4 = 13. JPEG XL starts at 5 +
    // 3·4 = 17, and 5 + 4·4 = 21 is the whole width.
    EXPECT_EQ(table->horizontalHeaderItem(13)->text(), "AVIF kvalita");
    EXPECT_EQ(table->item(1, 13)->text(), QString::number(expected[1].Avif.Quality));
    EXPECT_EQ(table->horizontalHeaderItem(17)->text(), "JPEG XL kvalita");
    EXPECT_EQ(table->item(1, 17)->text(), QString::number(expected[1].Jxl.Quality));
    // One curve for the coder and one for each of the four codecs.
    EXPECT_EQ(dialog->findChild<QChartView*>("QualityChartView")->chart()->series().size(), 5);
    EXPECT_EQ(dialog->findChild<QLabel*>("LabelSweepState")->text(), "Hotovo");

    // The table as CSV, named by the picture.
    AnswerNext(TempPath("curve"));
    // The chosen name has no ending; the file is looked for as curve.csv, so the save has to add
    // it.
    Click(dialog->findChild<QPushButton*>("ButtonSaveCsv"));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Opened as binary so that line ends are not translated and the text is compared byte for
    // byte.
    std::ifstream file(TempPath("curve.csv"), std::ios::binary);
    std::stringstream csv;
    csv << file.rdbuf();
    EXPECT_EQ(csv.str(), SweepCsv(expected, "coffee-128.bmp"));
}

TEST_F(QualityCurve, CancelledSweepKeepsOnlyTheRowsUnderWay) {
    // One task at a time: at most the row under way when Cancel came is made.
    TSweepRunner runner(EncodingNetwork, DecodingNetwork, form->ImageSource->Bitmap, form->ReadPassSettings(), 1);
    runner.Start(1, 8);
    // Start returns while the sweep is still running, which is what lets Cancel come in the
    // middle.
    EXPECT_TRUE(runner.Running());
    runner.Cancel();
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_TRUE(runner.Cancelled());
    EXPECT_LE(runner.Rows().size(), 1u);
    // Whether a row gets made depends on timing. If one is, it must be the whole and correct row
    // for 1 bit, the first of the range.
    if (!runner.Rows().empty()) ExpectSameRows(runner.Rows(), Reference(EncodingNetwork, DecodingNetwork, 1, 1));

    // Started again, it makes every row.
    runner.Start(1, 2);
    // The second start has to clear the cancelled mark and the old rows, or there would be more
    // than the two rows expected.
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_FALSE(runner.Cancelled());
    ExpectSameRows(runner.Rows(), Reference(EncodingNetwork, DecodingNetwork, 1, 2));
}

TEST_F(QualityCurve, CancelButtonEndsTheSweepAndStartRunsItAgain) {
    // Made directly and not through the action, so that it can be limited to one task at a time.
    // The main window is its parent and deletes it.
    auto* dialog = new TQualityCurveDialog(*form, main, 1);
    dialog->show();
    dialog->Start();
    auto* cancel = dialog->findChild<QPushButton*>("ButtonCancel");
    auto* start = dialog->findChild<QPushButton*>("ButtonStart");
    EXPECT_FALSE(start->isEnabled());
    Click(cancel);
    // Cancel does not stop the row under way, so the buttons and the label are checked only after
    // the runner has ended.
    ASSERT_TRUE(WaitForEnd(dialog->Runner()));
    EXPECT_EQ(dialog->findChild<QLabel*>("LabelSweepState")->text(), "Zrušeno");
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(start->isEnabled());
    // The number of rows depends on when Cancel came, so the table is compared with the runner and
    // not with a fixed count.
    EXPECT_EQ(dialog->findChild<QTableWidget*>("TableSweep")->rowCount(),
              static_cast<int>(dialog->Runner().Rows().size()));
    // Closing the window with a sweep under way waits for its row and loses nothing else.
    dialog->Start();
    // This destroys the dialog along with its parent, so the dialog and button pointers above must
    // not be used afterwards.
    window.reset();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(QualityCurve, NeedsAPictureAndNetworksWithACodeLayer) {
    EXPECT_TRUE(Action("ActionQualityCurve")->isEnabled());
    // A single layer leaves no code layer between two networks. The action has to turn off with
    // the build itself, without being triggered first.
    SetText(form->EditNet, "12");
    Click(form->ButtonBuild);
    EXPECT_FALSE(Action("ActionQualityCurve")->isEnabled());
}

}  // namespace
