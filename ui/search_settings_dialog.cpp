#include "ui/search_settings_dialog.h"

#include <QAction>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "atomicfile/atomic_file.h"
#include "compare/bjontegaard.h"
#include "compare/rate_front.h"
#include "text/numbers.h"
#include "ui/chart_range.h"
#include "ui/coding_choices_dialog.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/learning_settings.h"
#include "ui/file_names.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/picture_measures.h"
#include "ui/search_settings_runner.h"

namespace {

const QString BudgetKey = QStringLiteral("SearchSettings/BudgetSeconds");

const QStringList Columns = {QStringLiteral("Blok"),    QStringLiteral("Síť"),         QStringLiteral("Bity"),
                             QStringLiteral("Úrovně"),  QStringLiteral("Cykly"),       QStringLiteral("Semínko"),
                             QStringLiteral("Bajty"),   QStringLiteral("bpp"),         QStringLiteral("PSNR dB"),
                             QStringLiteral("SSIM"),    QStringLiteral("Čas s"),       QStringLiteral("Učení"),
                             QStringLiteral("Kodér"),   QStringLiteral("Váhy"),        QStringLiteral("Hledání kódu")};

QString Fixed(double value, int decimals) { return QString::fromStdString(FixedText(value, decimals, Infinity)); }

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

std::vector<RdPoint> RdPoints(const std::vector<RatePoint>& points) {
    std::vector<RdPoint> out;
    for (const RatePoint& p : points)
        out.push_back({p.Bpp, p.Psnr});
    return out;
}

}  // namespace

TSearchSettingsDialog::TSearchSettingsDialog(TMainWindow& frame, QWidget* parent, int jobs)
    : QDialog(parent), frame_(frame) {
    TFormBase& form = *frame.Form;
    setObjectName(QStringLiteral("SearchSettingsDialog"));
    setWindowTitle(QStringLiteral("Hledat nastavení"));
    pictureName_ = QFileInfo(QString::fromStdString(form.SourceFileName)).fileName().toStdString();
    runner_ = new TSearchSettingsRunner(form.ImageSource->Bitmap, jobs, this);

    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    budget_ = new QSpinBox(this);
    budget_->setObjectName(QStringLiteral("SpinBudget"));
    budget_->setRange(1, 24 * 3600);
    budget_->setValue(std::clamp(QSettings().value(BudgetKey, 60).toInt(), 1, 24 * 3600));
    const auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setAutoDefault(false);
        return made;
    };
    start_ = button("ButtonStart", QStringLiteral("Spustit"));
    cancel_ = button("ButtonCancel", QStringLiteral("Zrušit"));
    apply_ = button("ButtonApply", QStringLiteral("Použít"));
    saveCsv_ = button("ButtonSaveCsv", QStringLiteral("Uložit CSV…"));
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

    auto* content = new QHBoxLayout;
    chart_ = new QChart;
    chart_->setTitle(QStringLiteral("Nejlepší nastavení: PSNR podle bitů na bod"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart_, this);
    view->setObjectName(QStringLiteral("SearchChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(420, 320);
    content->addWidget(view, 1);
    table_ = new QTableWidget(0, static_cast<int>(Columns.size()), this);
    table_->setObjectName(QStringLiteral("TableSearchFront"));
    table_->setHorizontalHeaderLabels(Columns);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setMinimumWidth(420);
    content->addWidget(table_, 1);
    layout->addLayout(content, 1);

    saveDialog_ = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogSearchSettings"), this);
    saveDialog_->Filter = "Soubory CSV (*.csv)|*.csv";

    connect(runner_, &TSearchSettingsRunner::TrialAdded, this, [this] { TrialsChanged(); });
    connect(runner_, &TSearchSettingsRunner::BaselineAdded, this, [this] { Redraw(); });
    connect(runner_, &TSearchSettingsRunner::Finished, this, [this] { Finished(); });
    connect(start_, &QPushButton::clicked, this, [this] { RunHandler([this] { Start(); }); });
    connect(cancel_, &QPushButton::clicked, runner_, &TSearchSettingsRunner::Cancel);
    connect(apply_, &QPushButton::clicked, this, [this] { RunHandler([this] { ApplyChosen(); }); });
    connect(saveCsv_, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveCsv(); }); });
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { apply_->setEnabled(table_->currentRow() >= 0); });
    cancel_->setEnabled(false);
    apply_->setEnabled(false);
    saveCsv_->setEnabled(false);
    Redraw();
}

TSearchSettingsDialog::~TSearchSettingsDialog() = default;

// A hidden dialog shows nothing of its search: it ends.
void TSearchSettingsDialog::hideEvent(QHideEvent* event) {
    runner_->Cancel();
    QDialog::hideEvent(event);
}

void TSearchSettingsDialog::Start() {
    if (runner_->Running()) return;
    QSettings().setValue(BudgetKey, budget_->value());
    table_->setRowCount(0);
    progress_->setRange(0, 0);  // busy: the search ends when its time does
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    apply_->setEnabled(false);
    saveCsv_->setEnabled(false);
    runner_->Start(budget_->value());
    ShowState();
    Redraw();
}

void TSearchSettingsDialog::TrialsChanged() {
    FillTable();
    ShowState();
    Redraw();
}

void TSearchSettingsDialog::Finished() {
    progress_->setRange(0, 1);
    progress_->setValue(1);
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    saveCsv_->setEnabled(!runner_->Front().empty());
    ShowState();
    Redraw();
    if (!runner_->Error().isEmpty()) ShowError(runner_->Error().toStdString());
}

// Trials done and, for each target rate, the best PSNR found at most at that rate.
void TSearchSettingsDialog::ShowState() {
    QString text = QStringLiteral("Pokusů: %1").arg(runner_->TrialsDone());
    for (const double target : runner_->Setup().TargetBpp) {
        const int best = BestAtRate(runner_->Trials(), target);
        text += QStringLiteral("   do %1 bpp: ").arg(QString::fromStdString(FormatG10(target)));
        text += best < 0 ? QStringLiteral("—")
                         : Fixed(runner_->Trials()[static_cast<std::size_t>(best)].Point.Psnr, 2) + QStringLiteral(" dB");
    }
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
    const std::vector<std::size_t>& front = runner_->Front();
    table_->setRowCount(static_cast<int>(front.size()));
    for (std::size_t row = 0; row < front.size(); ++row) {
        const QStringList texts = TrialTexts(runner_->Trials()[front[row]]);
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment((column == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            table_->setItem(static_cast<int>(row), column, item);
        }
    }
    apply_->setEnabled(table_->currentRow() >= 0);
}

void TSearchSettingsDialog::ApplyChosen() {
    const int row = table_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= runner_->Front().size()) return;
    ApplyCoderSetup(frame_, runner_->Trials()[runner_->Front()[static_cast<std::size_t>(row)]].Setup);
}

void TSearchSettingsDialog::SaveCsv() {
    if (runner_->Running() || runner_->Front().empty() || !saveDialog_->Execute()) return;
    saveDialog_->FileName = ChangeFileExt(saveDialog_->FileName, ".csv");
    SaveFileAtomically(saveDialog_->FileName, SearchTrialsCsv(runner_->Trials(), runner_->Front(), pictureName_));
}

// The front as a line with its points, each codec's curve as a line named with the front's
// BD-rate against it once both have enough points.
void TSearchSettingsDialog::Redraw() {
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
    const auto add = [&](QLineSeries* series, const std::vector<RatePoint>& points) {
        series->setPointsVisible(true);
        for (const RatePoint& point : points) {
            // An exact picture's infinite PSNR has no place on the axis.
            if (!std::isfinite(point.Psnr) || !std::isfinite(point.Bpp)) continue;
            series->append(point.Bpp, point.Psnr);
            bppRange.Take(point.Bpp);
            psnrRange.Take(point.Psnr);
        }
        chart_->addSeries(series);
        series->attachAxis(bpp);
        series->attachAxis(psnr);
    };
    std::vector<RatePoint> front;
    for (const std::size_t i : runner_->Front())
        front.push_back(runner_->Trials()[i].Point);
    auto* frontSeries = new QLineSeries;
    frontSeries->setName(QStringLiteral("KavoBitmap"));
    add(frontSeries, front);
    const std::vector<RdPoint> frontPoints = RdPoints(front);
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        const std::vector<RatePoint>& curve = runner_->Baseline(codec);
        auto* series = new QLineSeries;
        QString name = QString::fromLatin1(CodecName(codec));
        const BdDelta rate = BdRate(RdPoints(curve), frontPoints);
        if (!curve.empty() && rate.Valid())
            name += QStringLiteral(" (BD-rate %1 %)").arg(QString::fromStdString(FixedText(rate.Value, 1)));
        series->setName(name);
        add(series, curve);
    }
    SetAxisRange(bpp, bppRange, 0, 1);
    SetAxisRange(psnr, psnrRange, 0, 1);
}

void ApplyCoderSetup(TMainWindow& frame, const CoderSetup& setup) {
    TFormBase& form = *frame.Form;
    if (form.PassRunning()) return;
    // The coding choices first, while the networks still match the window's shape.
    if (auto* levels = frame.findChild<QAction*>(QStringLiteral("ActionCodeOnTrainingLevels")))
        levels->setChecked(setup.Levels == CodeLevels::Training);
    form.EditX->setText(QString::number(setup.BlockX));
    form.EditY->setText(QString::number(setup.BlockY));
    form.EditNet->setText(QString::fromStdString(setup.Net));
    form.TrackBarBits->setValue(setup.Bits);
    // The linear baseline learns nothing: the window's cycles stay for the networks.
    if (Trains(setup)) form.EditPocet->setText(QString::number(setup.Cycles));
    // The learning and coding choices, as Síť → Nastavení učení… and Nastavení kódování… would set them.
    form.Learning = setup.Learning;
    RememberLearning(setup.Learning);
    form.Coding = setup.Coding;
    RememberCodingChoices(setup.Coding);
}

void InstallSearchSettings(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    QMenu* menu = frame.findChild<QMenu*>(QStringLiteral("MenuTools"));
    if (menu == nullptr) menu = frame.AddMenu(QStringLiteral("Ná&stroje"), QStringLiteral("MenuTools"));
    QAction* action = menu->addAction(QStringLiteral("&Hledat nastavení…"));
    action->setObjectName(QStringLiteral("ActionSearchSettings"));
    const auto hasPicture = [&form] { return form.ImageSource->Bitmap.Width > 0 && form.ImageSource->Bitmap.Height > 0; };
    QObject::connect(action, &QAction::triggered, &frame, [&frame, hasPicture] {
        RunHandler([&] {
            if (!hasPicture()) return;
            auto* dialog = new TSearchSettingsDialog(frame, &frame, QThread::idealThreadCount());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
        });
    });
    frame.DisableDuringPass(action, hasPicture);
}
