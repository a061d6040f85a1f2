#include "ui/quality_curve_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "atomicfile/atomic_file.h"
#include "text/numbers.h"
#include "ui/chart_range.h"
#include "ui/compressed_commands.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/picture_measures.h"
#include "ui/workers/sweep_runner.h"

namespace {

const QString FirstBitsKey = QStringLiteral("QualityCurve/FirstBits");
const QString LastBitsKey = QStringLiteral("QualityCurve/LastBits");
const QString BaselineKey = QStringLiteral("QualityCurve/PcaBaseline");

// The table's columns: the coder's point, then each reference codec's.
QStringList MakeColumns() {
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
    runner_ = new TSweepRunner(EncodingNetwork, DecodingNetwork, form.ImageSource->Bitmap, form.ReadPassSettings(),
                               threads, this);
    runner_->SetCoding(form.Coding, {form.Coding.Coder});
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
    firstBits_ = spin("SpinFirstBits", std::clamp(settings.value(FirstBitsKey, 1).toInt(), 1, 8));
    lastBits_ = spin("SpinLastBits", std::clamp(settings.value(LastBitsKey, 8).toInt(), 1, 8));
    const auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setAutoDefault(false);
        return made;
    };
    baseline_ = new QCheckBox(QStringLiteral("i lineární základ (PCA)"), this);
    baseline_->setObjectName(QStringLiteral("CheckPcaBaseline"));
    baseline_->setToolTip(QStringLiteral("Vedle sítí hlavní komponenty bloků se stejným kódem, bity a entropickým kódérem"));
    baseline_->setChecked(!pcaCoder_ && settings.value(BaselineKey, false).toBool());
    baseline_->setEnabled(!pcaCoder_);
    start_ = button("ButtonStart", QStringLiteral("Spustit"));
    cancel_ = button("ButtonCancel", QStringLiteral("Zrušit"));
    saveCsv_ = button("ButtonSaveCsv", QStringLiteral("Uložit CSV…"));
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

    auto* content = new QHBoxLayout;
    chart_ = new QChart;
    chart_->setTitle(QStringLiteral("PSNR podle bitů na bod"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart_, this);
    view->setObjectName(QStringLiteral("QualityChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(420, 320);
    content->addWidget(view, 1);
    table_ = new QTableWidget(0, static_cast<int>(Columns.size()), this);
    table_->setObjectName(QStringLiteral("TableSweep"));
    table_->setHorizontalHeaderLabels(Columns);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumWidth(420);
    content->addWidget(table_, 1);
    layout->addLayout(content, 1);

    saveDialog_ = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogQualityCurve"), this);
    saveDialog_->Filter = "Soubory CSV (*.csv)|*.csv";

    connect(runner_, &TSweepRunner::RowAdded, this, [this](int index) { AddRow(index); });
    connect(runner_, &TSweepRunner::Finished, this, [this] { Finished(); });
    connect(start_, &QPushButton::clicked, this, [this] { RunHandler([this] { Start(); }); });
    connect(cancel_, &QPushButton::clicked, runner_, &TSweepRunner::Cancel);
    connect(saveCsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveCsv(); }); });
    Redraw();
}

TQualityCurveDialog::~TQualityCurveDialog() = default;

void TQualityCurveDialog::Start() {
    if (runner_->Running()) return;
    const int first = std::min(firstBits_->value(), lastBits_->value());
    const int last = std::max(firstBits_->value(), lastBits_->value());
    QSettings settings;
    settings.setValue(FirstBitsKey, first);
    settings.setValue(LastBitsKey, last);
    const bool beside = baseline_->isChecked() && !pcaCoder_;
    if (!pcaCoder_) settings.setValue(BaselineKey, beside);
    std::vector<CoderKind> coders = {pcaCoder_ ? CoderKind::Pca : CoderKind::Network};
    if (beside) coders.push_back(CoderKind::Pca);
    runner_->SetCoding(runner_->Choices(), coders);
    table_->setRowCount(0);
    QStringList columns = Columns;
    if (beside) columns << CoderColumn;
    table_->setColumnCount(static_cast<int>(columns.size()));
    table_->setHorizontalHeaderLabels(columns);
    progress_->setRange(0, (last - first + 1) * static_cast<int>(coders.size()));
    progress_->setValue(0);
    state_->setText(QStringLiteral("Probíhá…"));
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    saveCsv_->setEnabled(false);
    runner_->Start(first, last);
    Redraw();
}

void TQualityCurveDialog::AddRow(int index) {
    table_->insertRow(index);
    const SweepRow& row = runner_->Rows()[static_cast<std::size_t>(index)];
    QStringList texts = RowTexts(row);
    if (table_->columnCount() > Columns.size()) texts << CoderText(row.Kind);
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(index, column, item);
    }
    progress_->setValue(static_cast<int>(runner_->Rows().size()));
    Redraw();
}

void TQualityCurveDialog::Finished() {
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    saveCsv_->setEnabled(!runner_->Rows().empty());
    if (!runner_->Error().isEmpty())
        state_->setText(QStringLiteral("Chyba"));
    else
        state_->setText(runner_->Cancelled() ? QStringLiteral("Zrušeno") : QStringLiteral("Hotovo"));
    if (!runner_->Error().isEmpty()) ShowError(runner_->Error().toStdString());
}

void TQualityCurveDialog::SaveCsv() {
    if (runner_->Running() || runner_->Rows().empty() || !saveDialog_->Execute()) return;
    saveDialog_->FileName = ChangeFileExt(saveDialog_->FileName, ".csv");
    const std::string csv = SweepCsv(runner_->Rows(), pictureName_);
    SaveFileAtomically(saveDialog_->FileName, csv);
}

void TQualityCurveDialog::Redraw() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    auto* bpp = new QValueAxis;
    bpp->setTitleText(QStringLiteral("bpp"));
    auto* psnr = new QValueAxis;
    psnr->setTitleText(QStringLiteral("PSNR dB"));
    chart_->addAxis(bpp, Qt::AlignBottom);
    chart_->addAxis(psnr, Qt::AlignLeft);
    ChartRange bppRange, psnrRange;
    // The coder's own line (the networks', or the baseline's when it codes), the baseline
    // beside the networks when asked for, then one for each reference codec at the sizes of
    // the coder's own rows.
    const CoderKind own = pcaCoder_ ? CoderKind::Pca : CoderKind::Network;
    const bool beside = std::any_of(runner_->Rows().begin(), runner_->Rows().end(),
                                    [own](const SweepRow& row) { return row.Kind != own; });
    struct Line {
        QString Name;
        std::optional<ReferenceCodec> Codec;
        CoderKind Rows;
    };
    std::vector<Line> lines = {{pcaCoder_ ? QStringLiteral("KavoBitmap PCA") : QStringLiteral("KavoBitmap"),
                                std::nullopt, own}};
    if (beside) lines.push_back({QStringLiteral("PCA"), std::nullopt, CoderKind::Pca});
    for (const ReferenceCodec codec : AllReferenceCodecs)
        lines.push_back({QString::fromLatin1(CodecName(codec)), codec, own});
    for (const Line& line : lines) {
        auto* series = new QLineSeries;
        series->setName(line.Name);
        series->setPointsVisible(true);
        for (const SweepRow& row : runner_->Rows()) {
            if (row.Kind != line.Rows) continue;
            const RatePoint& point = line.Codec ? row.Reference(*line.Codec) : row.Coder;
            // An exact picture's infinite PSNR has no place on the axis.
            if (!std::isfinite(point.Psnr) || !std::isfinite(point.Bpp)) continue;
            series->append(point.Bpp, point.Psnr);
            bppRange.Take(point.Bpp);
            psnrRange.Take(point.Psnr);
        }
        chart_->addSeries(series);
        series->attachAxis(bpp);
        series->attachAxis(psnr);
    }
    SetAxisRange(bpp, bppRange, 0, 1);
    SetAxisRange(psnr, psnrRange, 0, 1);
}

void InstallQualityCurve(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    QMenu* menu = frame.AddMenu(QStringLiteral("Ná&stroje"), QStringLiteral("MenuTools"));
    QAction* action = menu->addAction(QStringLiteral("&Křivka kvality…"));
    action->setObjectName(QStringLiteral("ActionQualityCurve"));
    QObject::connect(action, &QAction::triggered, &frame, [&frame, &form] {
        RunHandler([&] {
            if (!CanCodePicture(form)) return;
            auto* dialog = new TQualityCurveDialog(form, &frame, QThread::idealThreadCount());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            dialog->Start();
        });
    });
    frame.DisableDuringPass(action, [&form] { return CanCodePicture(form); });
}
