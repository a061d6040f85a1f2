// Nástroje → Hledat nastavení…: compare/'s settings search on worker threads, its front in
// the table and chart, CSV, and Použít into the window's controls.
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "compare/rate_front.h"
#include "compare/search.h"
#include "main_window_test_support.h"
#include "ui/coding_choices_dialog.h"
#include "ui/controls.h"
#include "ui/form_base.h"
#include "ui/learning_settings.h"
#include "ui/search_settings_dialog.h"
#include "ui/search_settings_runner.h"

namespace {

bool WaitForEnd(const TSearchSettingsRunner& runner) {
    return QTest::qWaitFor([&runner] { return !runner.Running(); }, 120'000);
}

// The longest time the window's thread went without running its timers while `busy` held.
qint64 LongestStall(const std::function<bool()>& busy) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(5);
    static_cast<void>(QTest::qWaitFor([&] { return !busy(); }, 120'000));
    return longest;
}

class SearchSettings : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        LoadPicture(SharedPicture("coffee-128.bmp"));
        SetText(form->EditNet, "12-9-6");
        Click(form->ButtonBuild);
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    TSearchSettingsDialog* Open(int budgetSeconds) {
        Action("ActionSearchSettings")->trigger();
        auto* dialog = main->findChild<TSearchSettingsDialog*>("SearchSettingsDialog");
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) dialog->findChild<QSpinBox*>("SpinBudget")->setValue(budgetSeconds);
        return dialog;
    }
};

TEST_F(SearchSettings, TinySearchFillsFrontTableAndChartAndUseAppliesTheChosenRow) {
    TSearchSettingsDialog* dialog = Open(1);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->findChild<QPushButton*>("ButtonStart"));
    const TSearchSettingsRunner& runner = dialog->Runner();
    EXPECT_TRUE(runner.Running());
    // The window's thread is never held up for long while trials train and codecs code.
    EXPECT_LT(LongestStall([&runner] { return runner.Running(); }), 2000);
    ASSERT_FALSE(runner.Running());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(runner.Error().isEmpty());
    EXPECT_FALSE(runner.Cancelled());

    // The front is the search's own over every trial it made.
    const std::vector<SearchTrial>& trials = runner.Trials();
    ASSERT_FALSE(trials.empty());
    std::vector<RdPoint> points;
    for (const SearchTrial& trial : trials)
        points.push_back({trial.Point.Bpp, trial.Point.Psnr});
    EXPECT_EQ(runner.Front(), FrontIndices(points));
    ASSERT_FALSE(runner.Front().empty());

    auto* table = dialog->findChild<QTableWidget*>("TableSearchFront");
    ASSERT_EQ(table->rowCount(), static_cast<int>(runner.Front().size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const SearchTrial& trial = trials[runner.Front()[static_cast<std::size_t>(row)]];
        EXPECT_EQ(table->item(row, 1)->text().toStdString(), trial.Setup.Net);
        EXPECT_EQ(table->item(row, 6)->text(), QString::number(trial.Point.Bytes));
    }
    // The front and the four codecs, each measured at every quality.
    const QList<QAbstractSeries*> series = dialog->findChild<QChartView*>("SearchChartView")->chart()->series();
    ASSERT_EQ(series.size(), 5);
    EXPECT_EQ(static_cast<QLineSeries*>(series[0])->count(), table->rowCount());
    for (const ReferenceCodec codec : AllReferenceCodecs)
        EXPECT_EQ(runner.Baseline(codec).size(), std::size(TSearchSettingsRunner::BaselineQualities));
    EXPECT_TRUE(static_cast<QLineSeries*>(series[1])->name().startsWith("JPEG"));
    const QString state = dialog->findChild<QLabel*>("LabelSearchState")->text();
    EXPECT_TRUE(state.startsWith(QStringLiteral("Pokusů: %1").arg(trials.size()))) << state.toStdString();
    EXPECT_TRUE(state.endsWith("Hotovo")) << state.toStdString();

    // Použít: the last row's setting in the window's controls, as typed.
    auto* apply = dialog->findChild<QPushButton*>("ButtonApply");
    EXPECT_FALSE(apply->isEnabled());
    const int last = table->rowCount() - 1;
    table->setCurrentCell(last, 0);
    ASSERT_TRUE(apply->isEnabled());
    Click(apply);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const CoderSetup& chosen = trials[runner.Front()[static_cast<std::size_t>(last)]].Setup;
    EXPECT_EQ(form->EditX->text(), QString::number(chosen.BlockX));
    EXPECT_EQ(form->EditY->text(), QString::number(chosen.BlockY));
    EXPECT_EQ(form->EditNet->text().toStdString(), chosen.Net);
    EXPECT_EQ(form->TrackBarBits->value(), chosen.Bits);
    if (Trains(chosen)) {
        EXPECT_EQ(form->EditPocet->text(), QString::number(chosen.Cycles));
    }
    EXPECT_EQ(Action("ActionCodeOnTrainingLevels")->isChecked(), chosen.Levels == CodeLevels::Training);
    EXPECT_EQ(form->Learning, chosen.Learning);
    EXPECT_EQ(RememberedLearning(), chosen.Learning);
    EXPECT_EQ(form->Coding, chosen.Coding);
    EXPECT_EQ(RememberedCodingChoices(), chosen.Coding);
    const bool newShape = chosen.BlockX != 2 || chosen.BlockY != 2 || chosen.Net != "12-9-6";
    EXPECT_EQ(!form->Shape->isHidden(), newShape);
    // Built and trained as it stands.
    Click(form->ButtonBuild);
    Click(form->ButtonNaucit);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(form->Shape->isHidden());

    // The front as CSV, named by the picture.
    AnswerNext(TempPath("front"));
    Click(dialog->findChild<QPushButton*>("ButtonSaveCsv"));
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::ifstream file(TempPath("front.csv"), std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    const std::string csv = read.str();
    EXPECT_EQ(csv, SearchTrialsCsv(trials, runner.Front(), "coffee-128.bmp"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), table->rowCount() + 1);
}

TEST_F(SearchSettings, CancelEndsALongSearchAndTheWindowGoesOn) {
    TSearchSettingsDialog* dialog = Open(3600);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->findChild<QPushButton*>("ButtonStart"));
    const TSearchSettingsRunner& runner = dialog->Runner();
    ASSERT_TRUE(QTest::qWaitFor([&runner] { return runner.TrialsDone() > 0; }, 60'000));
    Click(dialog->findChild<QPushButton*>("ButtonCancel"));
    // An hour's budget: only the cancel ends it within the wait.
    ASSERT_TRUE(WaitForEnd(runner));
    EXPECT_TRUE(runner.Cancelled());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(dialog->findChild<QLabel*>("LabelSearchState")->text().endsWith(QStringLiteral("Zrušeno")));
    EXPECT_TRUE(dialog->findChild<QPushButton*>("ButtonStart")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("ButtonCancel")->isEnabled());
    EXPECT_EQ(dialog->findChild<QTableWidget*>("TableSearchFront")->rowCount(),
              static_cast<int>(runner.Front().size()));

    // The window trains as before.
    SetText(form->EditPocet, "1");
    Click(form->ButtonNaucit);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // Closing the dialog ends its search; so does closing the window.
    Click(dialog->findChild<QPushButton*>("ButtonStart"));
    ASSERT_TRUE(runner.Running());
    // The dialog is deleted on close, its runner with it, once the search has ended: wait for
    // the dialog to go, not on the runner, which is gone then.
    const QPointer<TSearchSettingsDialog> closing(dialog);
    dialog->close();
    EXPECT_TRUE(QTest::qWaitFor([&closing] { return closing.isNull(); }, 120'000));
    auto* again = Open(3600);
    ASSERT_NE(again, nullptr);
    Click(again->findChild<QPushButton*>("ButtonStart"));
    window.reset();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Použít sets the window's coding choices as Síť → Nastavení kódování… would, remembered
// for the next run; the baseline, which learns nothing, leaves the window's cycles alone.
TEST_F(SearchSettings, UseSetsTheCodingChoices) {
    CoderSetup pca;
    pca.Net = "12-3";
    pca.Cycles = 0;
    pca.Coding = {WeightPrecision::Q8, CoderKind::Pca, true, 10};
    CoderSetup network;
    network.Net = "12-24-3";
    network.Cycles = 27;
    network.Coding = {WeightPrecision::F16, CoderKind::Network, false, 0};
    SetText(form->EditPocet, "5");
    for (const CoderSetup& setup : {pca, network, CoderSetup{}}) {
        ApplyCoderSetup(*main, setup);
        EXPECT_EQ(form->Coding, setup.Coding) << setup.Net;
        EXPECT_EQ(RememberedCodingChoices(), setup.Coding) << setup.Net;
        EXPECT_EQ(form->EditNet->text().toStdString(), setup.Net);
        EXPECT_EQ(form->EditPocet->text(), QString::number(Trains(setup) ? setup.Cycles : 5)) << setup.Net;
    }
}

TEST_F(SearchSettings, NotDuringAPass) {
    EXPECT_TRUE(Action("ActionSearchSettings")->isEnabled());
    bool duringPass = true;
    SetText(form->EditPocet, "100000");
    QTimer::singleShot(0, form, [&] {
        duringPass = Action("ActionSearchSettings")->isEnabled();
        form->StopPass();
    });
    Click(form->ButtonNaucit);
    EXPECT_FALSE(duringPass);
    EXPECT_TRUE(Action("ActionSearchSettings")->isEnabled());
}

}  // namespace
