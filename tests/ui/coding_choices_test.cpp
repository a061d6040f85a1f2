// Síť → Nastavení kódování…: the choices reach the compressed file and the quality curve,
// and are remembered; the window's own pass does not depend on them.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <functional>

#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "compare/reference_codecs.h"
#include "main_window_test_support.h"
#include "ui/coding_choices_dialog.h"
#include "ui/controls.h"
#include "ui/quality_curve_dialog.h"
#include "ui/workers/sweep_runner.h"

namespace {

class CodingChoicesTest : public MainWindowTest {
protected:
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
        QTimer::singleShot(0, [fill] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fill(*dialog);
            dialog->accept();
        });
        Action("ActionCodingSettings")->trigger();
    }
};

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
    const CodingChoices remembered = RememberedCodingChoices();
    EXPECT_EQ(remembered.Weights, WeightPrecision::Q8);
    EXPECT_EQ(remembered.Coder, CoderKind::Pca);
    EXPECT_TRUE(remembered.Search);
    EXPECT_EQ(remembered.Lambda, 12.5);
    EXPECT_EQ(QSettings().value("Coding/Lambda").toString(), "12.5");

    // Unknown remembered values fall back to the defaults.
    QSettings().setValue("Coding/Weights", "f128");
    QSettings().setValue("Coding/Coder", "jpeg");
    QSettings().setValue("Coding/Lambda", "-3");
    const CodingChoices fallback = RememberedCodingChoices();
    EXPECT_EQ(fallback.Weights, WeightPrecision::F64);
    EXPECT_EQ(fallback.Coder, CoderKind::Network);
    EXPECT_EQ(fallback.Lambda, 0);
}

TEST_F(CodingChoicesTest, CompressedFileFollowsTheChoicesAndDecodesToTheirPicture) {
    Trained();
    const PictureState shown = StateOf(form->ImageDestination->Bitmap);
    for (const char* weights : {"f32", "f16", "q8"}) {
        SCOPED_TRACE(weights);
        Choose([weights](QDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>("ComboWeights");
            combo->setCurrentIndex(combo->findData(QString::fromLatin1(weights)));
            dialog.findChild<QCheckBox*>("CheckSearch")->setChecked(true);
        });
        EXPECT_EQ(StateOf(form->ImageDestination->Bitmap), shown) << "the window's pass does not change";
        const std::string path = TempPath(std::string("coffee-") + weights + ".kvb");
        AnswerNext(path);
        Action("ActionSaveCompressed")->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const CompressedInfo info = ReadCompressedInfo(file);
        EXPECT_EQ(PrecisionName(info.Weights), std::string(weights));
        EXPECT_TRUE(info.Searched);
        const EncodedPicture expected = EncodeWithChoices(EncodingNetwork, DecodingNetwork, form->ImageSource->Bitmap,
                                                          form->ReadPassSettings(), form->Coding);
        EXPECT_EQ(file, expected.File);
        EXPECT_TRUE(DecodeCompressed(file).Rgb == expected.Rebuilt.Rgb);
    }
}

TEST_F(CodingChoicesTest, QualityCurvePutsTheBaselineBesideTheNetworks) {
    Trained();
    QSettings settings;
    settings.setValue("QualityCurve/FirstBits", 2);
    settings.setValue("QualityCurve/LastBits", 3);
    settings.setValue("QualityCurve/PcaBaseline", true);
    Action("ActionQualityCurve")->trigger();
    auto* dialog = main->findChild<TQualityCurveDialog*>("QualityCurveDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("CheckPcaBaseline")->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->Runner().Running(); }, 600'000));
    EXPECT_TRUE(errors.empty()) << errors.front();

    const std::vector<SweepRow>& rows = dialog->Runner().Rows();
    ASSERT_EQ(rows.size(), 4u);
    const CoderKind kinds[] = {CoderKind::Network, CoderKind::Pca, CoderKind::Network, CoderKind::Pca};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Bits, 2 + static_cast<int>(i) / 2);
        EXPECT_EQ(rows[i].Kind, kinds[i]);
    }
    auto* table = dialog->findChild<QTableWidget*>("TableSweep");
    const int last = table->columnCount() - 1;
    EXPECT_EQ(table->horizontalHeaderItem(last)->text(), "Kodér");
    EXPECT_EQ(table->item(1, last)->text(), "PCA");
    // The networks, the baseline, and each reference codec.
    EXPECT_EQ(dialog->findChild<QChartView*>("QualityChartView")->chart()->series().size(),
              2 + static_cast<qsizetype>(std::size(AllReferenceCodecs)));
    dialog->close();
}

}  // namespace
