#include "ui/quality_curve_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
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
    table_->setRowCount(0);
    progress_->setRange(0, last - first + 1);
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
    const QStringList texts = RowTexts(runner_->Rows()[static_cast<std::size_t>(index)]);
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
    // The coder's line, then one for each reference codec.
    std::vector<std::optional<ReferenceCodec>> lines = {std::nullopt};
    lines.insert(lines.end(), std::begin(AllReferenceCodecs), std::end(AllReferenceCodecs));
    for (const std::optional<ReferenceCodec>& line : lines) {
        auto* series = new QLineSeries;
        series->setName(QString::fromLatin1(line ? CodecName(*line) : "KavoBitmap"));
        series->setPointsVisible(true);
        for (const SweepRow& row : runner_->Rows()) {
            const RatePoint& point = line ? row.Reference(*line) : row.Coder;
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
