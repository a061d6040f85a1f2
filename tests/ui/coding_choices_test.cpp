// Síť → Nastavení kódování…: the choices reach the window's pass (the rebuilt picture, its
// error and measures), the compressed file, the quality curve and the work file, and are
// remembered.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <functional>

#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "codec/pca_coder.h"
#include "coder/blocks.h"
#include "compare/reference_codecs.h"
#include "main_window_test_support.h"
#include "ui/coder_texts.h"
#include "ui/coding_choices_dialog.h"
#include "ui/controls.h"
#include "ui/destination_views.h"
#include "ui/picture_measures.h"
#include "ui/quality_curve_dialog.h"
#include "ui/source_picture.h"
#include "ui/workers/measures_worker.h"
#include "ui/workers/sweep_runner.h"

namespace {

// Drives the main window through its menu actions. An action that opens a dialog does not return
// until the dialog is closed, so each helper prepares the answer first and triggers the action
// second.
class CodingChoicesTest : public MainWindowTest {
protected:
    // Gives the networks one cycle over the picture with a code of 6 numbers for each 12-value
    // block. The build must come before the training, because a typed shape has no effect on the
    // networks until then.
    void Trained() {
        LoadPicture(SharedPicture("coffee-128.bmp"));
        SetText(form->EditNet, "12-9-6");
        Click(form->ButtonBuild);
        SetText(form->EditPocet, "1");
        Click(form->ButtonNaucit);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    // Opens the dialog through the menu and lets `fill` set its controls before OK.
    void Choose(const std::function<void(QDialog&)>& fill) {
        // trigger() below blocks in the dialog's own event loop. The zero timer is queued before
        // it and fires inside that loop, when the dialog is already the active modal widget.
        // Queued after the trigger, it would never run, and the test would hang.
        QTimer::singleShot(0, [fill] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fill(*dialog);
            // Accepting ends the dialog's loop, so trigger() returns and the test goes on with the
            // choices applied.
            dialog->accept();
        });
        Action("ActionCodingSettings")->trigger();
    }
    // Sets every choice in the dialog.
    void ChooseAll(const CodingChoices& choices) {
        Choose([choices](QDialog& dialog) {
            // Entries are found by the name stored as their data, not by position or visible text,
            // so the dialog may be reordered or translated. A name that is not there gives index
            // -1, which clears the selection.
            auto* coder = dialog.findChild<QComboBox*>("ComboCoder");
            coder->setCurrentIndex(coder->findData(QString::fromLatin1(CoderName(choices.Coder))));
            auto* weights = dialog.findChild<QComboBox*>("ComboWeights");
            weights->setCurrentIndex(weights->findData(QString::fromLatin1(PrecisionName(choices.Weights))));
            dialog.findChild<QCheckBox*>("CheckSearch")->setChecked(choices.Search);
            dialog.findChild<QDoubleSpinBox*>("SpinLambda")->setValue(choices.Lambda);
        });
    }
    // A file that does not exist gives an empty vector and no failure here, so the caller notices
    // it only when it uses the bytes.
    std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Saves the compressed file as the user does and gives its bytes.
    std::vector<std::uint8_t> SavedCompressed(const std::string& name) {
        // The answer has to be ready before the trigger, since the file dialog asks for it while
        // the action is still running.
        AnswerNext(TempPath(name));
        Action("ActionSaveCompressed")->trigger();
        return ReadBytes(TempPath(name));
    }
    void SaveWork(const std::string& path) {
        AnswerNext(path);
        Action("ActionSaveWork")->trigger();
    }
    void OpenWork(const std::string& path) {
        AnswerNext(path);
        Action("ActionOpenWork")->trigger();
    }
    QString StatusText() const { return main->findChild<QLabel*>(QStringLiteral("LabelMeasures"))->text(); }
    // The measures are made on a thread of their own: waits until they are in.
    void WaitForMeasures() {
        const auto* worker = main->findChild<TMeasuresWorker*>();
        ASSERT_NE(worker, nullptr);
        // qWaitFor keeps the event loop running while it waits, so results sent from the worker's
        // thread can still reach the window. After 60 seconds it gives up and the test fails.
        ASSERT_TRUE(QTest::qWaitFor([worker] { return !worker->Busy(); }, 60'000));
    }
};

// The last two arguments default to no search and a lambda of 0.
CodingChoices Choices(CoderKind coder, WeightPrecision weights, bool search = false, double lambda = 0) {
    CodingChoices choices;
    choices.Coder = coder;
    choices.Weights = weights;
    choices.Search = search;
    choices.Lambda = lambda;
    return choices;
}

// For each precision of the decoder, the linear baseline and the search, the window's pass
// shows exactly the picture the compressed file saved from the window decodes to: the views,
// the error label, the status bar's measures and the exported picture are of that picture.
// Back at the designed choices the window shows the designed pass's picture again.
TEST_F(CodingChoicesTest, WindowShowsThePictureTheSavedFileDecodesTo) {
    Trained();
    // The picture, the error and the estimate under the designed choices are the yardstick for
    // every case below and for the return to them at the end.
    const PictureState designed = StateOf(form->ImageDestination->Bitmap);
    const QString designedError = form->LabelChybaNW->text();
    const QString estimate = form->LabelNeuron->text();
    const struct {
        CodingChoices Coding;
        // False means only that nothing is claimed: rounding the weights to F32 or F16 may leave
        // each pixel as it was, so a difference is not demanded there.
        bool OwnPicture;  // certainly not the designed pass's picture
    } cases[] = {
        {Choices(CoderKind::Network, WeightPrecision::F32), false},
        {Choices(CoderKind::Network, WeightPrecision::F16), false},
        {Choices(CoderKind::Network, WeightPrecision::Q8), true},
        {Choices(CoderKind::Pca, WeightPrecision::F64), true},
        {Choices(CoderKind::Network, WeightPrecision::F16, true, 10), true},
        {Choices(CoderKind::Pca, WeightPrecision::Q8, true, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CoderName(c.Coding.Coder)) + " " + PrecisionName(c.Coding.Weights) +
                     (c.Coding.Search ? " search" : ""));
        // A new spy for each case, so that it counts only the signals raised by this choice.
        QSignalSpy passes(form, &TFormBase::PassRunningChanged);
        ChooseAll(c.Coding);
        // The search costs many times the pass: it runs on the worker, the window alive.
        EXPECT_EQ(!passes.isEmpty(), c.Coding.Search);
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_EQ(form->Coding, c.Coding);
        const std::vector<std::uint8_t> file = SavedCompressed("shown.kvb");
        ASSERT_TRUE(errors.empty()) << errors.front();
        // Decoding gets nothing but the bytes of the file, so it cannot borrow weights or choices
        // from the window.
        const Picture decoded = DecodeCompressed(file);
        const Picture& source = form->ImageSource->Bitmap;
        EXPECT_TRUE(form->ImageDestination->Bitmap.Rgb == decoded.Rgb) << "the view is the file's picture";
        if (c.OwnPicture) {
            EXPECT_NE(StateOf(decoded), designed);
        }

        // Encoded once more from the window's own settings, because the decoded file alone gives
        // no error sum to compare the label with.
        const EncodedPicture encoded =
            EncodeWithChoices(EncodingNetwork, DecodingNetwork, source, form->ReadPassSettings(), form->Coding);
        // ErrorText takes the result of a plain pass, so the two figures it needs are carried over
        // into one.
        CompressResult pass;
        pass.Ran = true;
        pass.ErrorSum = encoded.ErrorSum;
        pass.ValueCount = encoded.ValueCount;
        EXPECT_EQ(form->LabelChybaNW->text().toStdString(), ErrorText(pass));
        // The bit count and the shape do not change between the cases, so the text must stay the
        // same for each of them.
        EXPECT_EQ(form->LabelNeuron->text(), estimate) << "the estimate keeps its designed meaning";

        // The label may still show the measures of the picture before until the worker is done, so
        // the wait has to come between the choice and the reading.
        WaitForMeasures();
        const std::optional<PictureMeasures> measures = MeasurePictures(source, decoded, form->ShownEstimate);
        ASSERT_TRUE(measures.has_value());
        EXPECT_EQ(StatusText().toStdString(), MeasuresText(*measures));

        // Of the cases above only PCA with F64 gets here. The coder built below gives the plain
        // levels of a block, with no search involved.
        if (c.Coding.Coder == CoderKind::Pca && !c.Coding.Search) {
            // The block view's tooltip gives the baseline's code of the block, not the networks'.
            const PassSettings settings = form->ReadPassSettings();
            // Built from the same source and block size as the window's pass. The code length is
            // the first layer of the decoder, 6 in this test, so the baseline spends as many
            // numbers on a block as the networks do.
            const PcaCoder pca(source, settings.BlockX, settings.BlockY, LayerSize(DecodingNetwork, 0),
                               static_cast<int>(QuantizationLevels(settings.Bits)));
            KAVO_DATA block(settings.BlockX * settings.BlockY * 3);
            // Takes the 2 x 2 block whose corner is at (64, 32), which is 12 values.
            FillBlockClamped(source, 64, 32, settings.BlockX, settings.BlockY, block);
            std::vector<int> levels;
            pca.Levels(block, levels);
            std::string code = "\nKód";
            for (const int level : levels)
                code.append(1, ' ').append(std::to_string(level));
            auto* views = form->findChild<TDestinationViews*>();
            ASSERT_NE(views, nullptr);
            // Asks at (65, 33), the opposite corner of the same block: any pixel must give the
            // code of its whole block and not one counted from itself.
            const std::string tip = views->ToolTipAt(QPoint(65, 33)).toStdString();
            // Only the end of the tooltip is compared, so the lines above the code may change
            // freely.
            EXPECT_TRUE(tip.ends_with(code)) << tip << " / " << code;
        }

        AnswerNext(TempPath("shown.bmp"));
        main->ExportPictureClick();
        ASSERT_TRUE(errors.empty()) << errors.front();
        // BMP stores the pixels without loss, so the picture read back can be compared exactly.
        EXPECT_TRUE(LoadSourcePicture(TempPath("shown.bmp")).Rgb == decoded.Rgb) << "the export is the file's picture";
    }
    // Nothing of the earlier choices may stick: the picture and the error must be those from
    // before the first case.
    ChooseAll(CodingChoices{});
    EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), designed);
    EXPECT_EQ(form->LabelChybaNW->text(), designedError);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The work file keeps the coding choices and opening it sets them (and codes with them); a
// work file without them (as before they were kept) opens with the designed choices; a bad
// value is refused with the reader's message and changes nothing.
TEST_F(CodingChoicesTest, WorkFileKeepsTheChoices) {
    Trained();
    // All four values differ from the defaults, so one that is not written or not read back shows
    // up when the work is opened.
    const CodingChoices chosen = Choices(CoderKind::Pca, WeightPrecision::Q8, true, 7.5);
    ChooseAll(chosen);
    const PictureState chosenPicture = StateOf(form->ImageDestination->Bitmap);
    const std::string work = TempPath("choices.kavo");
    SaveWork(work);
    // Set back before opening, otherwise the choices would already be in place and opening would
    // prove nothing.
    ChooseAll(CodingChoices{});
    const PictureState designed = StateOf(form->ImageDestination->Bitmap);
    // If both pictures were equal, the picture comparisons below could not tell the choices apart.
    ASSERT_NE(chosenPicture, designed);
    ASSERT_TRUE(errors.empty()) << errors.front();

    OpenWork(work);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->Coding, chosen);
    EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), chosenPicture);
    // The opened choices must also drive the saved file, not only the dialog and the view.
    EXPECT_TRUE(DecodeCompressed(SavedCompressed("from-work.kvb")).Rgb == form->ImageDestination->Bitmap.Rgb);

    std::ifstream in(work, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unnamed stream is destroyed at the end of its statement, which closes the file, so the
    // content is complete when the path is handed to OpenWork.
    const auto written = [](const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    std::string bad = text;
    const std::size_t coder = bad.find("Coder=pca");
    // Without this check a missing entry would make replace throw on npos instead of giving a
    // readable failure.
    ASSERT_NE(coder, std::string::npos);
    // 9 is the length of "Coder=pca"; the rest of the file stays as saved, so this entry is the
    // only fault.
    bad.replace(coder, 9, "Coder=jpeg");
    OpenWork(written(TempPath("bad.kavo"), bad));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("položka Coder má chybnou hodnotu"), std::string::npos) << errors.front();
    // The choices set by the good file are still there, so the refusal came before anything was
    // taken over.
    EXPECT_EQ(form->Coding, chosen);
    errors.clear();

    std::string older = text;
    for (const char* key : {"Coder=", "Weights=", "Search=", "Lambda="}) {
        // Searching with the newline in front finds the key only at the start of a line, not
        // inside another entry.
        const std::size_t at = older.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos) << key;
        // Erases from the newline before the key up to the one after its value, which stays.
        // "A\nCoder=pca\nB" becomes "A\nB", with no empty line left behind.
        older.erase(at, older.find('\n', at + 1) - at);
    }
    OpenWork(written(TempPath("older.kavo"), older));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The window still held the chosen values, so a missing entry must reset its choice to the
    // default and not leave it alone.
    EXPECT_TRUE(form->Coding.AreDefault());
    EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), designed);
}

TEST_F(CodingChoicesTest, DialogSetsTheChoicesAndTheyAreRemembered) {
    EXPECT_TRUE(form->Coding.AreDefault()) << "the choices start at their defaults";
    Choose([](QDialog& dialog) {
        auto* weights = dialog.findChild<QComboBox*>("ComboWeights");
        weights->setCurrentIndex(weights->findData(QStringLiteral("q8")));
        auto* coder = dialog.findChild<QComboBox*>("ComboCoder");
        coder->setCurrentIndex(coder->findData(QStringLiteral("pca")));
        dialog.findChild<QCheckBox*>("CheckSearch")->setChecked(true);
        dialog.findChild<QDoubleSpinBox*>("SpinLambda")->setValue(12.5);
    });
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->Coding.Weights, WeightPrecision::Q8);
    EXPECT_EQ(form->Coding.Coder, CoderKind::Pca);
    EXPECT_TRUE(form->Coding.Search);
    EXPECT_EQ(form->Coding.Lambda, 12.5);
    // Read from the stored settings and not from the form, so this shows what a later start of the
    // program would get.
    const CodingChoices remembered = RememberedCodingChoices();
    EXPECT_EQ(remembered.Weights, WeightPrecision::Q8);
    EXPECT_EQ(remembered.Coder, CoderKind::Pca);
    EXPECT_TRUE(remembered.Search);
    EXPECT_EQ(remembered.Lambda, 12.5);
    EXPECT_EQ(QSettings().value("Coding/Lambda").toString(), "12.5");

    // Unknown remembered values fall back to the defaults.
    QSettings().setValue("Coding/Weights", "f128");
    QSettings().setValue("Coding/Coder", "jpeg");
    // A number, yet negative, so it tests the range of the value, while the two texts above test
    // unknown names.
    QSettings().setValue("Coding/Lambda", "-3");
    const CodingChoices fallback = RememberedCodingChoices();
    EXPECT_EQ(fallback.Weights, WeightPrecision::F64);
    EXPECT_EQ(fallback.Coder, CoderKind::Network);
    EXPECT_EQ(fallback.Lambda, 0);
}

TEST_F(CodingChoicesTest, CompressedFileFollowsTheChoicesAndDecodesToTheirPicture) {
    Trained();
    // These are the names stored as data in the combo box. The dialog below sets only the
    // precision and the search, so the coder and the lambda keep their defaults.
    for (const char* weights : {"f32", "f16", "q8"}) {
        SCOPED_TRACE(weights);
        Choose([weights](QDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>("ComboWeights");
            combo->setCurrentIndex(combo->findData(QString::fromLatin1(weights)));
            dialog.findChild<QCheckBox*>("CheckSearch")->setChecked(true);
        });
        // A file of its own for each precision, so no case can read what another one saved.
        const std::string path = TempPath(std::string("coffee-") + weights + ".kvb");
        AnswerNext(path);
        Action("ActionSaveCompressed")->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The header must state the choices itself, since a decoder has no other way to learn
        // them.
        const CompressedInfo info = ReadCompressedInfo(file);
        EXPECT_EQ(PrecisionName(info.Weights), std::string(weights));
        EXPECT_TRUE(info.Searched);
        const EncodedPicture expected = EncodeWithChoices(EncodingNetwork, DecodingNetwork, form->ImageSource->Bitmap,
                                                          form->ReadPassSettings(), form->Coding);
        // Byte for byte, which also demands that encoding, with its search, gives the same result
        // each time it is run on the same input.
        EXPECT_EQ(file, expected.File);
        EXPECT_TRUE(DecodeCompressed(file).Rgb == expected.Rebuilt.Rgb);
        EXPECT_TRUE(form->ImageDestination->Bitmap.Rgb == expected.Rebuilt.Rgb) << "the window shows the file's picture";
    }
}

TEST_F(CodingChoicesTest, QualityCurvePutsTheBaselineBesideTheNetworks) {
    Trained();
    QSettings settings;
    // Stored before the action is triggered, since the dialog takes its range and the baseline
    // tick from the settings as it opens. Two bit counts keep the sweep short.
    settings.setValue("QualityCurve/FirstBits", 2);
    settings.setValue("QualityCurve/LastBits", 3);
    settings.setValue("QualityCurve/PcaBaseline", true);
    Action("ActionQualityCurve")->trigger();
    // Found after trigger() has returned, so unlike the choices dialog this one does not block and
    // needs no prepared answer.
    auto* dialog = main->findChild<TQualityCurveDialog*>("QualityCurveDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("CheckPcaBaseline")->isChecked());
    // The sweep runs beside the event loop, which has to be kept going until it ends; the limit is
    // ten minutes.
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->Runner().Running(); }, 600'000));
    EXPECT_TRUE(errors.empty()) << errors.front();

    const std::vector<SweepRow>& rows = dialog->Runner().Rows();
    // Two bit counts with two coders each give four rows.
    ASSERT_EQ(rows.size(), 4u);
    const CoderKind kinds[] = {CoderKind::Network, CoderKind::Pca, CoderKind::Network, CoderKind::Pca};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Integer division pairs the rows: 0 and 1 have 2 bits, 2 and 3 have 3. Within a pair the
        // networks come first and the baseline second.
        EXPECT_EQ(rows[i].Bits, 2 + static_cast<int>(i) / 2);
        EXPECT_EQ(rows[i].Kind, kinds[i]);
    }
    auto* table = dialog->findChild<QTableWidget*>("TableSweep");
    // Counted from the end, so columns added before the coder's do not break the test.
    const int last = table->columnCount() - 1;
    EXPECT_EQ(table->horizontalHeaderItem(last)->text(), "Kodér");
    // Row 1 is the baseline at 2 bits, so the table must keep the order of the runner's rows.
    EXPECT_EQ(table->item(1, last)->text(), "PCA");
    // The networks, the baseline, and each reference codec.
    EXPECT_EQ(dialog->findChild<QChartView*>("QualityChartView")->chart()->series().size(),
              2 + static_cast<qsizetype>(std::size(AllReferenceCodecs)));
    dialog->close();
}

}  // namespace
