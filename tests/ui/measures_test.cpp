// The measures of the result in the window: the status bar figures after a pass, the views
// of the destination, the tooltip over a block, comparing with the source, and the history
// of learning with its CSV.
#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quality/measures.h"
#include "quality/ssim.h"
#include "text/numbers.h"
#include "ui/controls.h"
#include "ui/destination_views.h"
#include "ui/history_dock.h"
#include "ui/workers/measures_worker.h"
#include "main_window_test_support.h"

namespace {

// The whole window, with the measures the frame installs.
class Measures : public MainWindowTest {
protected:
    // The base SetUp has to run first, because it creates the window searched here. Both pointers
    // belong to that window and would dangle if a test replaced it. A failed assertion in SetUp
    // keeps the test body from running.
    void SetUp() override {
        MainWindowTest::SetUp();
        views = form->findChild<TDestinationViews*>();
        history = main->findChild<THistoryDock*>();
        ASSERT_NE(views, nullptr);
        ASSERT_NE(history, nullptr);
    }

    QString StatusText() const { return main->findChild<QLabel*>(QStringLiteral("LabelMeasures"))->text(); }

    // The measures are made on a thread of their own: waits until they are in.
    void WaitForMeasures() {
        const auto* worker = main->findChild<TMeasuresWorker*>();
        ASSERT_NE(worker, nullptr);
        // At most 2000 turns of 5 ms, about ten seconds, so a stuck worker fails the test instead
        // of hanging it. QTest::qWait runs the event loop meanwhile, which lets results from the
        // other thread be delivered; a plain sleep would hold them back.
        for (int turn = 0; turn < 2000 && worker->Busy(); ++turn)
            QTest::qWait(5);
        ASSERT_FALSE(worker->Busy());
    }

    // What ImageDestination paints, over the picture's area.
    QImage Painted() const {
        const Picture& picture = form->ImageDestination->Bitmap;
        // Grabbing the widget runs its paint code, so this shows the chosen view, while Bitmap
        // holds the rebuilt picture whatever the view. The rectangle cuts off whatever part of the
        // widget lies beyond the picture.
        return form->ImageDestination->grab(QRect(0, 0, picture.Width, picture.Height))
            .toImage()
            .convertToFormat(QImage::Format_RGB888);
    }

    // A 4 x 4 source: the left half 127 in every channel, the right half 178 (51 more).
    void LoadHalves() {
        // The values fit CodeEverythingAsHalf, which rebuilds every channel as 127: the left half
        // then has no error, and the right one is off by 51, exactly 20 % of 255. The picture
        // travels through a BMP file, which keeps these values exact.
        QImage image(4, 4, QImage::Format_RGB888);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixelColor(x, y, x < 2 ? QColor(127, 127, 127) : QColor(178, 178, 178));
        const std::string path = TempPath("halves.bmp");
        ASSERT_TRUE(image.save(QString::fromStdString(path)));
        LoadPicture(path);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }

    // Networks whose outputs do not depend on their inputs: every code value 0.5 and every
    // rebuilt channel 0.5, written as 127. Then a compression pass.
    void CodeEverythingAsHalf() {
        // With zero weights and zero bias a neuron's sum is 0 whatever comes in, so the output is
        // the same for each block. A channel of 0.5 is 127.5 of 255 and is stored as 127.
        for (KAVO_NETWORK* network : {&EncodingNetwork, &DecodingNetwork})
            for (int l = 1; l < network->LayerCount; ++l)
                for (int n = 0; n < network->Layers[l].NeuronCount; ++n) {
                    KAVO_NEURON& neuron = network->Layers[l].Neurons[n];
                    for (int k = 0; k < neuron.InputCount; ++k)
                        neuron.Weights[k] = 0;
                    neuron.Bias = 0;
                }
        // The weights were changed behind the form's back, so a pass has to be asked for to bring
        // the destination up to date. A picture must be loaded by then.
        Click(form->ButtonVypocet);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }

    TDestinationViews* views = nullptr;
    THistoryDock* history = nullptr;
};

// QString::number writes a decimal point whatever the system's locale, as the status text does.
std::string Fixed(double value, int decimals) { return QString::number(value, 'f', decimals).toStdString(); }

TEST_F(Measures, StatusBarShowsTheFiguresOfEveryPass) {
    Click(form->ButtonVypocet);
    EXPECT_EQ(StatusText(), "");  // no picture

    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    for (const char* bits : {"4", "8"}) {
        SCOPED_TRACE(bits);
        form->TrackBarBits->setValue(std::stoi(bits));
        WaitForMeasures();
        const Picture& source = form->ImageSource->Bitmap;
        const Picture& rebuilt = form->ImageDestination->Bitmap;
        // The size estimate is taken from the form's label, in bytes. Bits per pixel are that
        // times 8 over the 128 x 128 pixels: 16384 bytes would give 8.00 bpp.
        const double estimate = LeadingNumber(form->LabelNeuron->text().toStdString());
        // PSNR and SSIM are computed afresh from the two pictures here, so the text is checked
        // against the figures themselves and not against what the worker reported.
        const std::string expected = "PSNR " + Fixed(Psnr(source, rebuilt), 2) + " dB   SSIM " +
                                     Fixed(Ssim(source, rebuilt), 3) + "   " + Fixed(estimate * 8 / (128 * 128), 2) +
                                     " bpp";
        EXPECT_EQ(StatusText().toStdString(), expected);
    }
}

TEST_F(Measures, ViewsChangeOnlyWhatIsPainted) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    WaitForMeasures();
    const WindowSnapshot before = Snapshot();
    const QString status = StatusText();
    const QImage rebuilt = Painted();
    const Picture& destination = form->ImageDestination->Bitmap;
    // Ties the grabbed image to the bitmap: the picture is painted pixel for pixel, so later
    // comparisons of grabs are comparisons of pixels.
    ASSERT_EQ(rebuilt.pixelColor(5, 7),
              QColor(destination.PixelAt(5, 7)[0], destination.PixelAt(5, 7)[1], destination.PixelAt(5, 7)[2]));

    // The rebuilt view comes last, so its turn proves that switching back brings the first image
    // back exactly. In the other two the painted image must differ, while the snapshot and the
    // status text stay equal.
    const struct {
        const char* Action;
        DestinationView View;
    } cases[] = {{"ActionViewDifference", DestinationView::Difference},
                 {"ActionViewBlockError", DestinationView::BlockError},
                 {"ActionViewRebuilt", DestinationView::Rebuilt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        Action(c.Action)->trigger();
        EXPECT_EQ(views->View(), c.View);
        EXPECT_TRUE(Action(c.Action)->isChecked());
        EXPECT_EQ(Painted() == rebuilt, c.View == DestinationView::Rebuilt);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(StatusText(), status);
        // An export is the rebuilt picture whatever the view.
        const std::string exported = TempPath(std::string(c.Action) + ".png");
        AnswerNext(exported);
        Action("ActionExportPicture")->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        QImage saved(QString::fromStdString(exported));
        ASSERT_FALSE(saved.isNull());
        saved = saved.convertToFormat(QImage::Format_RGB888);
        // The row length is given explicitly because the picture's rows follow each other without
        // padding, whereas QImage would otherwise assume rows aligned to four bytes.
        EXPECT_EQ(saved, QImage(destination.Rgb.data(), destination.Width, destination.Height, destination.Width * 3,
                                QImage::Format_RGB888));
    }
}

TEST_F(Measures, KeysOneTwoThreeChooseTheView) {
    Activate();
    // The focus goes to a button, since a focused line edit would take the digits as text and no
    // view would change.
    form->ButtonBuild->setFocus();
    // The window starts in the rebuilt view, so its key 1 is pressed last; pressed first, it would
    // pass without doing anything.
    const struct {
        Qt::Key Key;
        DestinationView View;
    } cases[] = {{Qt::Key_3, DestinationView::BlockError},
                 {Qt::Key_2, DestinationView::Difference},
                 {Qt::Key_1, DestinationView::Rebuilt}};
    for (const auto& c : cases) {
        QTest::keyClick(main, c.Key);
        EXPECT_EQ(views->View(), c.View) << QKeySequence(c.Key).toString().toStdString();
    }
}

// Each channel |source - rebuilt| x 4, clamped: identical pixels paint black.
TEST_F(Measures, DifferenceViewAmplifiesAndClamps) {
    LoadHalves();
    CodeEverythingAsHalf();  // rebuilt 127 everywhere: the left half equals its source
    Action("ActionViewDifference")->trigger();
    const QImage painted = Painted();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            // Left: 0; right: 51 x 4 = 204.
            const int expected = x < 2 ? 0 : 204;
            EXPECT_EQ(painted.pixelColor(x, y), QColor(expected, expected, expected));
        }

    // A destination far from its source reaches 255 and stays there.
    Action("ActionViewRebuilt")->trigger();
    // The bitmap is changed directly, with no pass to announce it, so the view is switched away
    // before and back after to have the difference made from the new content. At (3, 3) that is
    // 178 x 4 = 712, held at 255.
    form->ImageDestination->Bitmap.Reset(4, 4, 0);
    Action("ActionViewDifference")->trigger();
    EXPECT_EQ(Painted().pixelColor(3, 3), QColor(255, 255, 255));
}

// The colour scale is relative to the largest block error of the picture: the right blocks have 51
// / 255 = 20 %, which is the largest here and so maps to 1, the last colour. The legend has to
// name that largest value, as the colours alone do not give it.
TEST_F(Measures, BlockViewColoursEachBlockByItsError) {
    LoadHalves();
    CodeEverythingAsHalf();
    Action("ActionViewBlockError")->trigger();
    const QImage painted = Painted();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            // 2 x 2 blocks: the left ones without error, the right ones the largest.
            EXPECT_EQ(painted.pixelColor(x, y), ErrorColour(x < 2 ? 0 : 1));
        }
    const auto* legend = views->Legend();
    // isVisibleTo asks whether the legend would be seen if the main window were shown, so the
    // answer does not depend on the window being on screen.
    EXPECT_TRUE(legend->isVisibleTo(main));
    EXPECT_EQ(legend->findChild<QLabel*>(QStringLiteral("BlockErrorLegendLargest"))->text(), "20.000 %");
    Action("ActionViewRebuilt")->trigger();
    EXPECT_FALSE(legend->isVisibleTo(main));
}

TEST_F(Measures, TooltipNamesTheBlockItsErrorAndItsCode) {
    LoadHalves();
    CodeEverythingAsHalf();
    // 12-8 coded on 4 bits: every code value 0.5 is level 8 of 16.
    const QStringList lines = views->ToolTipAt(QPoint(3, 1)).split('\n');
    ASSERT_EQ(lines.size(), 4) << views->ToolTipAt(QPoint(3, 1)).toStdString();
    EXPECT_EQ(lines[0], "Blok 1, 0 (x 2, y 0)");
    EXPECT_EQ(lines[1], "Chyba 20.000 %");
    EXPECT_TRUE(lines[2].startsWith("SSIM ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Kód 8 8 8 8 8 8 8 8");
    // Point (0, 3) is in the left half, which is rebuilt exactly.
    EXPECT_EQ(views->ToolTipAt(QPoint(0, 3)).split('\n')[1], "Chyba 0.000 %");
    // Outside the picture there is no block.
    EXPECT_EQ(views->ToolTipAt(QPoint(4, 0)), "");
    EXPECT_EQ(views->ToolTipAt(QPoint(-1, 0)), "");

    // The tooltip does not touch the networks: the neurons keep what the pass left.
    const double output = EncodingNetwork.Layers[2].Neurons[0].Output;
    views->ToolTipAt(QPoint(0, 0));
    EXPECT_EQ(EncodingNetwork.Layers[2].Neurons[0].Output, output);
}

// A new picture that no pass codes (a coding network of one layer) has blocks of its own size.
TEST_F(Measures, BlocksFollowANewPictureThatNoPassCoded) {
    // The first picture leaves block errors for 4 x 4 pixels, and the block view stays on. The
    // shape 12 then has no layer to code with, so no pass refreshes them for the larger picture,
    // and stale ones would have no block at (101, 100).
    LoadHalves();
    CodeEverythingAsHalf();
    Action("ActionViewBlockError")->trigger();
    SetText(form->EditNet, "12");
    Click(form->ButtonBuild);
    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    // 101 / 2 and 100 / 2 both give block 50, whose corner is at 50 x 2 = 100.
    EXPECT_TRUE(views->ToolTipAt(QPoint(101, 100)).startsWith("Blok 50, 50 (x 100, y 100)\n"));
    EXPECT_EQ(Painted().size(), QSize(128, 128));
}

TEST_F(Measures, HoldingSpaceOverThePicturesShowsTheSource) {
    LoadHalves();
    CodeEverythingAsHalf();
    Action("ActionViewDifference")->trigger();
    // The difference view is used because it looks unlike the source, so the comparison is plain
    // to see, and releasing the key must return to this view and not to the rebuilt picture.
    const QImage difference = Painted();

    // The pointer is placed first, because Space compares only while it is over the pictures.
    // Press and release are sent separately to look at the state in between.
    QTest::mouseMove(form->ImageDestination, QPoint(1, 1));
    QTest::keyPress(form->ImageDestination, Qt::Key_Space);
    EXPECT_TRUE(views->Comparing());
    const QImage compared = Painted();
    EXPECT_EQ(compared.pixelColor(0, 0), QColor(127, 127, 127));
    EXPECT_EQ(compared.pixelColor(3, 3), QColor(178, 178, 178));
    QTest::keyRelease(form->ImageDestination, Qt::Key_Space);
    EXPECT_FALSE(views->Comparing());
    EXPECT_EQ(Painted(), difference);

    // Elsewhere Space keeps its meaning: the focused button is pressed, nothing compared.
    QTest::mouseMove(form->ButtonVypocet, QPoint(2, 2));
    form->CheckBoxAuto->setFocus();
    QTest::keyClick(form->CheckBoxAuto, Qt::Key_Space);
    EXPECT_FALSE(views->Comparing());
    EXPECT_TRUE(form->CheckBoxAuto->isChecked());
    form->CheckBoxAuto->setChecked(false);
}

// The value a history point should show, read from the window's own labels.
double LabelNumber(const QLabel* label) { return LeadingNumber(label->text().toStdString()); }

TEST_F(Measures, EveryPassAddsAPointAndEveryBuildARun) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    Click(form->ButtonBuild);
    WaitForMeasures();
    // The first entry belongs to the pass that the build makes, before any training, so that it
    // lines up with point 0 of the run.
    std::vector<double> shownErrors{LabelNumber(form->LabelChybaNW)};
    SetText(form->EditPocet, "1");
    for (int pass = 0; pass < 3; ++pass) {
        Click(form->ButtonNaucit);
        // The error is on the label as soon as the click returns; PSNR and SSIM come later from
        // the worker.
        shownErrors.push_back(LabelNumber(form->LabelChybaNW));
        // Waiting after each pass matters: the worker replaces a waiting measurement by a newer
        // one, and the skipped pass would leave its point without figures.
        WaitForMeasures();
    }
    ASSERT_TRUE(errors.empty()) << errors.front();

    const HistoryRun& run = history->History().Runs().back();
    EXPECT_EQ(run.Shape, EncodingNetwork.ShapeText);
    ASSERT_EQ(run.Points.size(), 4u);  // the build's pass and three training passes
    const double blocks = 5 * 5;       // 10 x 10 in 2 x 2 blocks
    for (std::size_t i = 0; i < run.Points.size(); ++i) {
        SCOPED_TRACE(i);
        // The patterns add up over the run: 0 after the build, then 25, 50 and 75, one cycle of 25
        // blocks at a time.
        EXPECT_EQ(run.Points[i].Patterns, blocks * i);
        // The label shows six decimals of the same figure.
        EXPECT_NEAR(run.Points[i].ErrorPercent, shownErrors[i], 5e-7);
        // A point not yet measured holds NaN, which fails these comparisons too. SSIM may be
        // negative, hence the bound of -1.
        EXPECT_GT(run.Points[i].Psnr, 0);
        EXPECT_GT(run.Points[i].Ssim, -1);
    }
    // The chart's error line of the run shows the same points.
    const QList<QAbstractSeries*> series = history->Chart()->series();
    ASSERT_FALSE(series.empty());
    // A run has two lines in the chart, the error line first, so the latest run's error line is
    // the last but one: with two runs there are four series and it is at index 2.
    const auto* errorLine = static_cast<QLineSeries*>(series[series.size() - 2]);
    ASSERT_EQ(errorLine->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(errorLine->at(i).x(), run.Points[i].Patterns);
        EXPECT_EQ(errorLine->at(i).y(), run.Points[i].ErrorPercent);
    }

    const std::size_t runs = history->History().Runs().size();
    Click(form->ButtonBuild);
    // A build adds both a run and its first point, since it is followed by a pass of its own.
    EXPECT_EQ(history->History().Runs().size(), runs + 1);
    EXPECT_EQ(history->History().Runs().back().Points.size(), 1u);
    EXPECT_EQ(history->Chart()->series().size(), static_cast<qsizetype>(2 * (runs + 1)));
}

TEST_F(Measures, LogarithmicAxisLeavesOutTheStartOfARun) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    SetText(form->EditPocet, "1");
    Click(form->ButtonNaucit);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto* errorLine = static_cast<QLineSeries*>(history->Chart()->series().at(0));
    ASSERT_EQ(errorLine->count(), 2);  // the picture's pass and one cycle's

    history->SetLogarithmic(true);
    const QList<QAbstractAxis*> axes = history->Chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    // A logarithm of 0 does not exist, so the point at 0 patterns cannot be placed on this axis.
    // What remains is the point after one cycle, at 25 patterns.
    EXPECT_NE(qobject_cast<QLogValueAxis*>(axes[0]), nullptr);
    // The line is fetched from the chart again, so that the test does not rely on the old series
    // surviving the change of axis.
    errorLine = static_cast<QLineSeries*>(history->Chart()->series().at(0));
    ASSERT_EQ(errorLine->count(), 1);
    EXPECT_EQ(errorLine->at(0).x(), 25);
}

TEST_F(Measures, HistoryMenuActionShowsTheDock) {
    QAction* action = Action("ActionHistory");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(history->isVisible());
    action->trigger();
    EXPECT_TRUE(history->isVisible());
    action->trigger();
    EXPECT_FALSE(history->isVisible());
}

// Splits at each comma and leaves quotes in the fields, which is enough while a shape holds no
// comma. An unreadable file gives no rows, which the caller has to tell apart from a file with
// content.
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::istringstream lines(file.readAll().toStdString());
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// from_chars ignores the locale and returns the nearest double, so a figure written with enough
// digits comes back bit for bit. Text that is not a number leaves 0.
double Parsed(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST_F(Measures, HistorySavesAsCsvWithExactFigures) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    WaitForMeasures();
    SetText(form->EditPocet, "2");
    Click(form->ButtonNaucit);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The figures have to be in before saving: a missing one is written as nan, and NaN does not
    // equal itself in the comparisons below.
    WaitForMeasures();

    // The name is given without a suffix, and the file is expected as history.csv.
    AnswerNext(TempPath("history"));
    Click(main->findChild<QPushButton*>(QStringLiteral("ButtonHistoryCsv")));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto rows = CsvRows(TempPath("history.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"run", "shape", "patterns", "error_percent", "psnr_db", "ssim", "bpp"}));
    // Loading a picture and training stay in one run, as no build comes between them. The file
    // numbers runs from 1, so the first column reads 1 throughout.
    ASSERT_EQ(history->History().Runs().size(), 1u);
    const HistoryRun& run = history->History().Runs().back();
    ASSERT_EQ(rows.size(), 1 + run.Points.size());
    for (std::size_t i = 0; i < run.Points.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[1 + i];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], "1");
        // The shape is written in quotes, and CsvRows keeps them.
        EXPECT_EQ(row[1], "\"" + run.Shape + "\"");
        EXPECT_EQ(Parsed(row[2]), run.Points[i].Patterns);
        EXPECT_EQ(Parsed(row[3]), run.Points[i].ErrorPercent);
        EXPECT_EQ(Parsed(row[4]), run.Points[i].Psnr);
        EXPECT_EQ(Parsed(row[5]), run.Points[i].Ssim);
        EXPECT_EQ(Parsed(row[6]), run.Points[i].BitsPerPixel);
    }

    // A folder that does not exist: a clear message and no file.
    const std::string missing = TempPath("no folder/history.csv");
    AnswerNext(missing);
    Click(main->findChild<QPushButton*>(QStringLiteral("ButtonHistoryCsv")));
    // No error was recorded before this save, so a count of one means that the failure is reported
    // once and not repeated.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Průběh učení nelze uložit"), std::string::npos) << errors[0];
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

}  // namespace
