/*
 * Runs a sweep over a range of bit counts and shows each finished row in a table and a PSNR chart.
 * Start prepares the table, the progress bar and the buttons and then starts the runner; its
 * RowAdded signal leads to AddRow and its Finished signal to Finished. The runner's Rows() are the
 * shared data: the table, the chart and the CSV file are all made from them. Whether the window
 * codes with the linear baseline is settled once, in the constructor, and decides which coder's
 * rows count as the main line.
 */
#include "ui/quality_curve_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <algorithm>
#include <vector>

#include "text/numbers.h"
#include "ui/compressed_commands.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/rate_chart_table.h"
#include "ui/picture_measures.h"
#include "ui/workers/sweep_runner.h"

namespace {

// The keys under which the choices are kept between dialogs; a renamed key loses the remembered
// value.
const QString FirstBitsKey = QStringLiteral("QualityCurve/FirstBits");
const QString LastBitsKey = QStringLiteral("QualityCurve/LastBits");
const QString BaselineKey = QStringLiteral("QualityCurve/PcaBaseline");

// The table's columns: the coder's point, then each reference codec's.
QStringList MakeColumns() {
    // RowTexts must give its texts in this same order: five for the coder, then four for each
    // reference codec.
    QStringList columns = {QStringLiteral("Bity"), QStringLiteral("Bajty"), QStringLiteral("bpp"),
                           QStringLiteral("PSNR dB"), QStringLiteral("SSIM")};
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        const QString name = QString::fromLatin1(CodecName(codec));
        columns << name + QStringLiteral(" kvalita") << name + QStringLiteral(" bpp") << name + QStringLiteral(" PSNR")
                << name + QStringLiteral(" SSIM");
    }
    return columns;
}

const QStringList Columns = MakeColumns();

// The column naming each row's coder, when the linear baseline's rows are shown too.
const QString CoderColumn = QStringLiteral("Kodér");

QString CoderText(CoderKind coder) { return coder == CoderKind::Pca ? QStringLiteral("PCA") : QStringLiteral("síť"); }

// Follows MakeColumns column by column, and goes through AllReferenceCodecs in the same order. An
// infinite PSNR, from an exact picture, is written as "∞".
QStringList RowTexts(const SweepRow& row) {
    const auto text = [](double value, int decimals) { return QString::fromStdString(FixedText(value, decimals, Infinity)); };
    QStringList texts = {QString::number(row.Bits), QString::number(row.Coder.Bytes), text(row.Coder.Bpp, 3),
                         text(row.Coder.Psnr, 2), text(row.Coder.Ssim, 4)};
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        const RatePoint& point = row.Reference(codec);
        texts << QString::number(point.Quality) << text(point.Bpp, 3) << text(point.Psnr, 2) << text(point.Ssim, 4);
    }
    return texts;
}

}  // namespace

TQualityCurveDialog::TQualityCurveDialog(TFormBase& form, QWidget* parent, int threads) : QDialog(parent) {
    setObjectName(QStringLiteral("QualityCurveDialog"));
    setWindowTitle(QStringLiteral("Křivka kvality"));
    pictureName_ = QFileInfo(QString::fromStdString(form.SourceFileName)).fileName().toStdString();
    // Made before the controls because the connections below need it; the dialog is its parent and
    // deletes it.
    runner_ = new TSweepRunner(EncodingNetwork, DecodingNetwork, form.ImageSource->Bitmap, form.ReadPassSettings(),
                               threads, this);
    runner_->SetCoding(form.Coding, {form.Coding.Coder});
    // Kept for the dialog's whole life, so a later change of the form's choices does not change
    // which rows are the main line.
    pcaCoder_ = form.Coding.Coder == CoderKind::Pca;

    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    const auto spin = [this](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(1, 8);
        box->setValue(value);
        return box;
    };
    QSettings settings;
    // A stored value outside the range is brought into it: 12 becomes 8, and 0 becomes 1.
    firstBits_ = spin("SpinFirstBits", std::clamp(settings.value(FirstBitsKey, 1).toInt(), 1, 8));
    lastBits_ = spin("SpinLastBits", std::clamp(settings.value(LastBitsKey, 8).toInt(), 1, 8));
    baseline_ = new QCheckBox(QStringLiteral("i lineární základ (PCA)"), this);
    baseline_->setObjectName(QStringLiteral("CheckPcaBaseline"));
    baseline_->setToolTip(QStringLiteral("Vedle sítí hlavní komponenty bloků se stejným kódem, bity a entropickým kódérem"));
    // When the window codes with PCA itself, the baseline would only repeat the main line, so the
    // box is cleared and locked whatever the settings hold.
    baseline_->setChecked(!pcaCoder_ && settings.value(BaselineKey, false).toBool());
    baseline_->setEnabled(!pcaCoder_);
    start_ = DialogButton(this, "ButtonStart", QStringLiteral("Spustit"));
    cancel_ = DialogButton(this, "ButtonCancel", QStringLiteral("Zrušit"));
    saveCsv_ = DialogButton(this, "ButtonSaveCsv", QStringLiteral("Uložit CSV…"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressSweep"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LabelSweepState"));
    controls->addWidget(new QLabel(QStringLiteral("Bity od"), this));
    controls->addWidget(firstBits_);
    controls->addWidget(new QLabel(QStringLiteral("do"), this));
    controls->addWidget(lastBits_);
    controls->addWidget(baseline_);
    controls->addWidget(start_);
    controls->addWidget(cancel_);
    controls->addWidget(progress_, 1);
    controls->addWidget(state_);
    controls->addWidget(saveCsv_);
    layout->addLayout(controls);

    results_ = new TRateChartTable({QStringLiteral("PSNR podle bitů na bod"), QStringLiteral("QualityChartView"),
                                    QStringLiteral("TableSweep"), QStringLiteral("SaveDialogQualityCurve")},
                                   Columns, this);
    layout->addWidget(results_, 1);

    connect(runner_, &TSweepRunner::RowAdded, this, [this](int index) { AddRow(index); });
    connect(runner_, &TSweepRunner::Finished, this, [this] { Finished(); });
    connect(start_, &QPushButton::clicked, this, [this] { RunHandler([this] { Start(); }); });
    // Goes straight to the runner. The buttons and the state text change only when the runner
    // reports Finished.
    connect(cancel_, &QPushButton::clicked, runner_, &TSweepRunner::Cancel);
    connect(saveCsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveCsv(); }); });
    // Draws the empty chart, so that the axes and the names of the lines are there before the
    // first row.
    Redraw();
}

TQualityCurveDialog::~TQualityCurveDialog() = default;

// Does nothing while a sweep runs. The table and progress are reset before the runner starts,
// since AddRow fills the same table.
void TQualityCurveDialog::Start() {
    if (runner_->Running()) return;
    // The boxes may be set in either order: 6 and 2 sweep from 2 to 6, and are remembered that way
    // round.
    const int first = std::min(firstBits_->value(), lastBits_->value());
    const int last = std::max(firstBits_->value(), lastBits_->value());
    QSettings settings;
    settings.setValue(FirstBitsKey, first);
    settings.setValue(LastBitsKey, last);
    const bool beside = baseline_->isChecked() && !pcaCoder_;
    // Not written when the box is locked, so the user's earlier choice survives a dialog opened
    // with the PCA coder.
    if (!pcaCoder_) settings.setValue(BaselineKey, beside);
    std::vector<CoderKind> coders = {pcaCoder_ ? CoderKind::Pca : CoderKind::Network};
    if (beside) coders.push_back(CoderKind::Pca);
    // Keeps the coding choices given in the constructor and replaces only the list of coders.
    runner_->SetCoding(runner_->Choices(), coders);
    QTableWidget* table = results_->Table();
    table->setRowCount(0);
    QStringList columns = Columns;
    if (beside) columns << CoderColumn;
    // The extra column is also the sign by which AddRow knows that a row needs its coder's name.
    table->setColumnCount(static_cast<int>(columns.size()));
    table->setHorizontalHeaderLabels(columns);
    // One step for each bit count and coder: bits 1 to 8 with the baseline make (8 - 1 + 1) * 2 =
    // 16.
    progress_->setRange(0, (last - first + 1) * static_cast<int>(coders.size()));
    progress_->setValue(0);
    state_->setText(QStringLiteral("Probíhá…"));
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    saveCsv_->setEnabled(false);
    // Comes before Redraw, which draws whatever rows the runner holds at that moment.
    runner_->Start(first, last);
    Redraw();
}

// The index is the row's place in Rows(), not necessarily the last. Inserting there pushes later
// rows down, so the table keeps the runner's order.
void TQualityCurveDialog::AddRow(int index) {
    results_->Table()->insertRow(index);
    const SweepRow& row = runner_->Rows()[static_cast<std::size_t>(index)];
    QStringList texts = RowTexts(row);
    if (results_->Table()->columnCount() > Columns.size()) texts << CoderText(row.Kind);
    results_->SetRow(index, texts);
    // Counts the rows rather than using the index, which would make the bar jump if rows came out
    // of order.
    progress_->setValue(static_cast<int>(runner_->Rows().size()));
    Redraw();
}

// Also reached after a cancelled or failed sweep; the rows made until then can still be saved. An
// error takes precedence over a cancellation in the state text.
void TQualityCurveDialog::Finished() {
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    saveCsv_->setEnabled(!runner_->Rows().empty());
    if (!runner_->Error().isEmpty())
        state_->setText(QStringLiteral("Chyba"));
    else
        state_->setText(runner_->Cancelled() ? QStringLiteral("Zrušeno") : QStringLiteral("Hotovo"));
    // Shown last, when the buttons and the state text are already settled.
    if (!runner_->Error().isEmpty()) ShowError(runner_->Error().toStdString());
}

// Public, so it checks for itself what the disabled button otherwise prevents: saving during a
// sweep or with no rows.
void TQualityCurveDialog::SaveCsv() {
    if (runner_->Running() || runner_->Rows().empty()) return;
    results_->SaveCsv(SweepCsv(runner_->Rows(), pictureName_));
}

// The coder's own line (the networks', or the baseline's when it codes), the baseline beside
// the networks when asked for, then one for each reference codec at the sizes of the coder's
// own rows.
void TQualityCurveDialog::Redraw() {
    const CoderKind own = pcaCoder_ ? CoderKind::Pca : CoderKind::Network;
    // Picks one coder's rows out of the mixed list, in the order of Rows().
    const auto coderLine = [this](const QString& name, CoderKind kind) {
        RateLine line{name, {}};
        for (const SweepRow& row : runner_->Rows())
            if (row.Kind == kind) line.Points.push_back(row.Coder);
        return line;
    };
    std::vector<RateLine> lines = {
        coderLine(pcaCoder_ ? QStringLiteral("KavoBitmap PCA") : QStringLiteral("KavoBitmap"), own)};
    // Judged from the rows and not from the check box, which the user can change after the sweep
    // has started.
    const bool beside = std::any_of(runner_->Rows().begin(), runner_->Rows().end(),
                                    [own](const SweepRow& row) { return row.Kind != own; });
    if (beside) lines.push_back(coderLine(QStringLiteral("PCA"), CoderKind::Pca));
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        RateLine line{QString::fromLatin1(CodecName(codec)), {}};
        // Rows of the other coder are skipped; their points belong to other file sizes and would
        // be joined into the same line.
        for (const SweepRow& row : runner_->Rows())
            if (row.Kind == own) line.Points.push_back(row.Reference(codec));
        lines.push_back(std::move(line));
    }
    results_->Draw(lines);
}

// The frame is the connection's context object, so the handler, which holds references to the
// frame and its form, is dropped when the frame is destroyed.
void InstallQualityCurve(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    QMenu* menu = frame.AddMenu(QStringLiteral("Ná&stroje"), QStringLiteral("MenuTools"));
    QAction* action = menu->addAction(QStringLiteral("&Křivka kvality…"));
    action->setObjectName(QStringLiteral("ActionQualityCurve"));
    QObject::connect(action, &QAction::triggered, &frame, [&frame, &form] {
        RunHandler([&] {
            // Tested again at the moment of the click, as the constructor reads the form's picture
            // and networks at once.
            if (!CanCodePicture(form)) return;
            auto* dialog = new TQualityCurveDialog(form, &frame, QThread::idealThreadCount());
            // The dialog is shown without blocking the window and outlives this handler, so it
            // deletes itself when closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            dialog->Start();
        });
    });
    frame.DisableDuringPass(action, [&form] { return CanCodePicture(form); });
}
