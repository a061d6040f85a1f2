/*
 * Runs a settings search on the window's picture from a modeless dialog and can put one found
 * setting back into the window. The buttons drive the runner, and its signals come back here to
 * rebuild the view from the runner's own lists, so the dialog holds no results of its own. A new
 * trial refreshes the table, the state line and the chart; a finished codec curve redraws the
 * chart alone; the end of the run also puts the buttons back. A table row's number is also its
 * position in the runner's front, so the table has to be refilled whenever the front changes.
 */
#include "ui/search_settings_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <algorithm>

#include "compare/bjontegaard.h"
#include "compare/rate_front.h"
#include "text/numbers.h"
#include "ui/coding_choices_dialog.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/learning_settings.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/rate_chart_table.h"
#include "ui/picture_measures.h"
#include "ui/search_settings_runner.h"

namespace {

// Read when a dialog is built and written when a search starts, so a budget typed but not run is
// forgotten.
const QString BudgetKey = QStringLiteral("SearchSettings/BudgetSeconds");

// Matched with the texts of TrialTexts by position alone, fifteen in both. A column put in the
// middle needs its text at the same place there, and the numbers in TextColumns after it move up
// by one.
const QStringList Columns = {QStringLiteral("Blok"),    QStringLiteral("Síť"),         QStringLiteral("Bity"),
                             QStringLiteral("Úrovně"),  QStringLiteral("Cykly"),       QStringLiteral("Semínko"),
                             QStringLiteral("Bajty"),   QStringLiteral("bpp"),         QStringLiteral("PSNR dB"),
                             QStringLiteral("SSIM"),    QStringLiteral("Čas s"),       QStringLiteral("Učení"),
                             QStringLiteral("Kodér"),   QStringLiteral("Váhy"),        QStringLiteral("Hledání kódu")};

// The shape and the choices named in words read best left-aligned.
const std::vector<int> TextColumns = {1, 11, 12, 13, 14};

QString Fixed(double value, int decimals) { return QString::fromStdString(FixedText(value, decimals, Infinity)); }

// One table row in the order of Columns. The learning gets the first word that fits: designed,
// then equal to the recommended one, then custom, so one that is both designed and recommended
// reads as designed. Lambda is shown only with the code search on; otherwise the cell says no.
QStringList TrialTexts(const SearchTrial& trial) {
    const CoderSetup& s = trial.Setup;
    return {QStringLiteral("%1×%2").arg(s.BlockX).arg(s.BlockY),
            QString::fromStdString(s.Net),
            QString::number(s.Bits),
            s.Levels == CodeLevels::Training ? QStringLiteral("učení") : QStringLiteral("kódování"),
            QString::number(s.Cycles),
            QString::fromStdString(DecimalText(s.Seed)),
            QString::number(trial.Point.Bytes),
            Fixed(trial.Point.Bpp, 3),
            Fixed(trial.Point.Psnr, 2),
            Fixed(trial.Point.Ssim, 4),
            Fixed(trial.Seconds, 1),
            s.Learning.IsDesigned() ? QStringLiteral("navržené")
                                    : s.Learning == RecommendedLearning() ? QStringLiteral("doporučené")
                                                                          : QStringLiteral("vlastní"),
            s.Coding.Coder == CoderKind::Pca ? QStringLiteral("PCA") : QStringLiteral("síť"),
            QString::fromLatin1(PrecisionName(s.Coding.Weights)),
            s.Coding.Search ? QStringLiteral("λ %1").arg(QString::fromStdString(ExactText(s.Coding.Lambda)))
                            : QStringLiteral("ne")};
}

// Keeps the order of the points and reduces each to rate first, PSNR second, the pair that BdRate
// compares.
std::vector<RdPoint> RdPoints(const std::vector<RatePoint>& points) {
    std::vector<RdPoint> out;
    for (const RatePoint& p : points)
        out.push_back({p.Bpp, p.Psnr});
    return out;
}

}  // namespace

// Reads the picture and its file name from the window's form once, so the dialog goes on with
// these even if the window loads another picture later. The controls come first, then the
// connections, then the idle state.
TSearchSettingsDialog::TSearchSettingsDialog(TMainWindow& frame, QWidget* parent, int jobs)
    : QDialog(parent), frame_(frame) {
    TFormBase& form = *frame.Form;
    setObjectName(QStringLiteral("SearchSettingsDialog"));
    setWindowTitle(QStringLiteral("Hledat nastavení"));
    // The bare file name, so that the folder does not end up in the exported CSV.
    pictureName_ = QFileInfo(QString::fromStdString(form.SourceFileName)).fileName().toStdString();
    // Qt deletes the runner with this dialog, its parent; there is no delete of it here.
    runner_ = new TSearchSettingsRunner(form.ImageSource->Bitmap, jobs, this);

    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    budget_ = new QSpinBox(this);
    budget_->setObjectName(QStringLiteral("SpinBudget"));
    budget_->setRange(1, 24 * 3600);
    // The stored value may be out of range or no number at all. With nothing stored the box shows
    // 60; text that is no number reads as 0 and becomes 1; 100000 becomes 86400, a whole day.
    budget_->setValue(std::clamp(QSettings().value(BudgetKey, 60).toInt(), 1, 24 * 3600));
    start_ = DialogButton(this, "ButtonStart", QStringLiteral("Spustit"));
    cancel_ = DialogButton(this, "ButtonCancel", QStringLiteral("Zrušit"));
    apply_ = DialogButton(this, "ButtonApply", QStringLiteral("Použít"));
    saveCsv_ = DialogButton(this, "ButtonSaveCsv", QStringLiteral("Uložit CSV…"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressSearch"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LabelSearchState"));
    controls->addWidget(new QLabel(QStringLiteral("Čas (s)"), this));
    controls->addWidget(budget_);
    controls->addWidget(start_);
    controls->addWidget(cancel_);
    controls->addWidget(progress_, 1);
    controls->addWidget(apply_);
    controls->addWidget(saveCsv_);
    layout->addLayout(controls);
    layout->addWidget(state_);

    results_ = new TRateChartTable(
        {QStringLiteral("Nejlepší nastavení: PSNR podle bitů na bod"), QStringLiteral("SearchChartView"),
         QStringLiteral("TableSearchFront"), QStringLiteral("SaveDialogSearchSettings")},
        Columns, this);
    results_->SetTextColumns(TextColumns);
    QTableWidget* table = results_->Table();
    // Whole rows, one at a time, since ApplyChosen takes the table's current row as the single
    // choice.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(results_, 1);

    // The lambdas have this dialog as their context object, so Qt drops the connections when it is
    // destroyed. Handlers that do real work run inside RunHandler, while Cancel goes straight to
    // the runner, which ignores it when no search is running.
    connect(runner_, &TSearchSettingsRunner::TrialAdded, this, [this] { TrialsChanged(); });
    connect(runner_, &TSearchSettingsRunner::BaselineAdded, this, [this] { Redraw(); });
    connect(runner_, &TSearchSettingsRunner::Finished, this, [this] { Finished(); });
    connect(start_, &QPushButton::clicked, this, [this] { RunHandler([this] { Start(); }); });
    connect(cancel_, &QPushButton::clicked, runner_, &TSearchSettingsRunner::Cancel);
    connect(apply_, &QPushButton::clicked, this, [this] { RunHandler([this] { ApplyChosen(); }); });
    connect(saveCsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveCsv(); }); });
    // currentRow() is -1 while no cell is current, and there is then nothing to apply.
    connect(table, &QTableWidget::currentCellChanged, this,
            [this, table] { apply_->setEnabled(table->currentRow() >= 0); });
    // The idle state before a first search: nothing to cancel, apply or save. The Redraw after it
    // draws the chart with its lines still empty.
    cancel_->setEnabled(false);
    apply_->setEnabled(false);
    saveCsv_->setEnabled(false);
    Redraw();
}

TSearchSettingsDialog::~TSearchSettingsDialog() = default;

// A hidden dialog shows nothing of its search: it ends.
void TSearchSettingsDialog::hideEvent(QHideEvent* event) {
    // Closing the dialog comes through here as well, and so does minimising where the window
    // system reports it as hiding. Cancel does not wait, so the dialog disappears at once while
    // the worker is still winding down.
    runner_->Cancel();
    QDialog::hideEvent(event);
}

// The check comes first so that a second call leaves the view and the remembered budget alone.
// ShowState and Redraw have to follow the runner's Start: it empties the trials, the front and the
// curves they read, and before it they would show the previous search again.
void TSearchSettingsDialog::Start() {
    if (runner_->Running()) return;
    QSettings().setValue(BudgetKey, budget_->value());
    results_->Table()->setRowCount(0);
    progress_->setRange(0, 0);  // busy: the search ends when its time does
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    apply_->setEnabled(false);
    saveCsv_->setEnabled(false);
    // No seed is given, so the runner's default of 1 applies and each search from this dialog
    // starts from the same seed.
    runner_->Start(budget_->value());
    ShowState();
    Redraw();
}

// Runs for each arriving trial and once more when the search hands over its final list, which is
// how a table built from provisional fronts ends up showing the search's own front.
void TSearchSettingsDialog::TrialsChanged() {
    FillTable();
    ShowState();
    Redraw();
}

// Marks the end of the whole run, codec curves included, not just of the trials. Start and the CSV
// export therefore stay locked while the curves are still being measured.
void TSearchSettingsDialog::Finished() {
    // A range of 0 to 1 with the value 1 takes the bar out of its busy mode and shows it full.
    progress_->setRange(0, 1);
    progress_->setValue(1);
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    // A search stopped before its first trial has an empty front and leaves nothing to save.
    saveCsv_->setEnabled(!runner_->Front().empty());
    ShowState();
    Redraw();
    // Shown last, so that the buttons, the state line and the chart are already settled behind the
    // message.
    if (!runner_->Error().isEmpty()) ShowError(runner_->Error().toStdString());
}

// Trials done and, for each target rate, the best PSNR found at most at that rate.
void TSearchSettingsDialog::ShowState() {
    QString text = QStringLiteral("Pokusů: %1").arg(runner_->TrialsDone());
    for (const double target : runner_->Setup().TargetBpp) {
        // An index into Trials, or a negative number when no trial is small enough for the target;
        // the text then has a dash. A best PSNR of 31.237 is written with two decimals, as 31.24
        // dB.
        const int best = BestAtRate(runner_->Trials(), target);
        text += QStringLiteral("   do %1 bpp: ").arg(QString::fromStdString(FormatG10(target)));
        text += best < 0 ? QStringLiteral("—")
                         : Fixed(runner_->Trials()[static_cast<std::size_t>(best)].Point.Psnr, 2) + QStringLiteral(" dB");
    }
    // An error is tested before cancelling, so a search that was cancelled and also failed reads
    // as failed. Neither is looked at while the search runs.
    if (!runner_->Running()) {
        if (!runner_->Error().isEmpty())
            text += QStringLiteral("   Chyba");
        else if (runner_->Cancelled())
            text += QStringLiteral("   Zrušeno");
        else
            text += QStringLiteral("   Hotovo");
    } else {
        text += QStringLiteral("   Probíhá…");
    }
    state_->setText(text);
}

// The front, rate ascending; the chosen row stays chosen while the front does not change under it.
void TSearchSettingsDialog::FillTable() {
    // The rows are overwritten in place and not cleared first, because clearing would lose the
    // current row. What is kept is the row's number: when a new trial enters the front above row
    // 2, row 2 then shows a different trial.
    const std::vector<std::size_t>& front = runner_->Front();
    results_->Table()->setRowCount(static_cast<int>(front.size()));
    for (std::size_t row = 0; row < front.size(); ++row)
        results_->SetRow(static_cast<int>(row), TrialTexts(runner_->Trials()[front[row]]));
    // A shorter front removes rows, which can move or clear the current one, so the button is set
    // again.
    apply_->setEnabled(results_->Table()->currentRow() >= 0);
}

// Two look-ups lead to the setting: the row is a position in the front, and the front's entry is
// an index into the trials. With the front {4, 0, 7}, row 2 applies trial 7. This also works
// during a search, on the front as it stands at that moment.
void TSearchSettingsDialog::ApplyChosen() {
    const int row = results_->Table()->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= runner_->Front().size()) return;
    ApplyCoderSetup(frame_, runner_->Trials()[runner_->Front()[static_cast<std::size_t>(row)]].Setup);
}

void TSearchSettingsDialog::SaveCsv() {
    // Refused during a search because the trials and the front are still changing. The CSV text is
    // built from the complete list of trials with the front's indices, not from the table's rows.
    if (runner_->Running() || runner_->Front().empty()) return;
    results_->SaveCsv(SearchTrialsCsv(runner_->Trials(), runner_->Front(), pictureName_));
}

// The front as a line with its points, each codec's curve as a line named with the front's
// BD-rate against it once both have enough points.
void TSearchSettingsDialog::Redraw() {
    // The front's line comes first and is there even when empty; the codecs follow in the order of
    // AllReferenceCodecs.
    std::vector<RateLine> lines = {{QStringLiteral("KavoBitmap"), {}}};
    for (const std::size_t i : runner_->Front())
        lines.front().Points.push_back(runner_->Trials()[i].Point);
    const std::vector<RdPoint> frontPoints = RdPoints(lines.front().Points);
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        const std::vector<RatePoint>& curve = runner_->Baseline(codec);
        QString name = QString::fromLatin1(CodecName(codec));
        // The codec is the reference and the front is what is compared with it. A figure of -10.0
        // means that the front needs about 10 % fewer bits on average for the same PSNR. Without a
        // valid figure the codec keeps its line under its plain name.
        const BdDelta rate = BdRate(RdPoints(curve), frontPoints);
        if (!curve.empty() && rate.Valid())
            name += QStringLiteral(" (BD-rate %1 %)").arg(QString::fromStdString(FixedText(rate.Value, 1)));
        lines.push_back({name, curve});
    }
    results_->Draw(lines);
}

// Applies a setting whole or, during a pass, not at all. The order of the steps counts, because
// changing a control can start work that reads what was set before it. If the action for the code
// levels is not found, the levels are skipped and the rest still applies.
void ApplyCoderSetup(TMainWindow& frame, const CoderSetup& setup) {
    TFormBase& form = *frame.Form;
    if (form.PassRunning()) return;
    // The learning and coding choices first, as Síť → Nastavení učení… and Nastavení kódování…
    // would set them: a pass that a changed control starts then codes with the new choices.
    form.Learning = setup.Learning;
    // The form's member serves the running window; this call and the one for the coding choices
    // keep them beyond it, as the dialogs do.
    RememberLearning(setup.Learning);
    form.Coding = setup.Coding;
    RememberCodingChoices(setup.Coding);
    // The levels next, while the networks still match the window's shape.
    if (auto* levels = frame.findChild<QAction*>(QStringLiteral("ActionCodeOnTrainingLevels")))
        levels->setChecked(setup.Levels == CodeLevels::Training);
    // Goes through the controls and not the values behind them: setText emits the change signal
    // when the text differs, so whatever follows the user's edits follows these too.
    form.EditX->setText(QString::number(setup.BlockX));
    form.EditY->setText(QString::number(setup.BlockY));
    form.EditNet->setText(QString::fromStdString(setup.Net));
    form.TrackBarBits->setValue(setup.Bits);
    // The linear baseline learns nothing: the window's cycles stay for the networks.
    if (Trains(setup)) form.EditPocet->setText(QString::number(setup.Cycles));
}

void InstallSearchSettings(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    QMenu* menu = frame.findChild<QMenu*>(QStringLiteral("MenuTools"));
    // The menu is looked up by its object name and made only when it is not there yet, so the name
    // must stay the same in both places.
    if (menu == nullptr) menu = frame.AddMenu(QStringLiteral("Ná&stroje"), QStringLiteral("MenuTools"));
    QAction* action = menu->addAction(QStringLiteral("&Hledat nastavení…"));
    action->setObjectName(QStringLiteral("ActionSearchSettings"));
    // The action's handler and DisableDuringPass both use this test after the function has
    // returned. It therefore refers to the form itself, which has to live as long as the action. A
    // picture counts as present when both its sides are above zero.
    const auto hasPicture = [&form] { return form.ImageSource->Bitmap.Width > 0 && form.ImageSource->Bitmap.Height > 0; };
    QObject::connect(action, &QAction::triggered, &frame, [&frame, hasPicture] {
        RunHandler([&] {
            // Asked again at the click, since the dialog's constructor hands the picture straight
            // to a search runner.
            if (!hasPicture()) return;
            auto* dialog = new TSearchSettingsDialog(frame, &frame, QThread::idealThreadCount());
            // The window is the dialog's parent, so without this each closed dialog would stay in
            // memory until the window itself goes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        });
    });
    frame.DisableDuringPass(action, hasPicture);
}
