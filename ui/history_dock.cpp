/*
 * Draws the learning history as a chart in a dock and saves it as CSV. The data live in history_;
 * StartRun, Add and SetMeasures change it and then call Redraw, which discards the series and axes
 * and builds them again from history_.Runs(). The check box itself holds the choice of axis, and a
 * change of it reaches Redraw through its toggled signal. SaveCsv reports a failed save by
 * throwing, and the button runs it inside RunHandler, which catches the exception.
 */
#include "ui/history_dock.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "atomicfile/atomic_file.h"
#include "ui/chart_range.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/handler_guard.h"

namespace {

constexpr const char* CsvFilter = "Soubory CSV (*.csv)|*.csv";

}  // namespace

THistoryDock::THistoryDock(QWidget* parent) : QDockWidget(QStringLiteral("Průběh učení"), parent) {
    setObjectName(QStringLiteral("HistoryDock"));
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    chart_ = new QChart;
    chart_->setObjectName(QStringLiteral("HistoryChart"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart_, content);
    view->setObjectName(QStringLiteral("HistoryChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(360, 260);
    layout->addWidget(view);

    auto* row = new QHBoxLayout;
    logarithmic_ = new QCheckBox(QStringLiteral("Logaritmická osa vzorů"), content);
    logarithmic_->setObjectName(QStringLiteral("CheckBoxLogarithmic"));
    row->addWidget(logarithmic_);
    row->addStretch();
    auto* save = new QPushButton(QStringLiteral("Uložit CSV…"), content);
    save->setObjectName(QStringLiteral("ButtonHistoryCsv"));
    row->addWidget(save);
    layout->addLayout(row);
    setWidget(content);

    saveDialog_ = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogHistory"), this);
    saveDialog_->Filter = CsvFilter;

    connect(logarithmic_, &QCheckBox::toggled, this, [this] { RunHandler([this] { Redraw(); }); });
    connect(save, &QPushButton::clicked, this, [this] { RunHandler([this] { SaveCsv(); }); });
    // Comes last because Redraw uses chart_ and reads logarithmic_; it gives the still empty chart
    // its axes.
    Redraw();
}

void THistoryDock::StartRun(const std::string& shape) {
    history_.StartRun(shape);
    Redraw();
}

// The returned place stays good for a later SetMeasures, since the history only grows. Every call
// draws all the runs again, so its cost rises with the number of points kept.
HistoryPlace THistoryDock::Add(const HistoryPoint& point) {
    const HistoryPlace place = history_.Add(point);
    Redraw();
    return place;
}

void THistoryDock::SetMeasures(HistoryPlace place, double psnr, double ssim, double bitsPerPixel) {
    history_.SetMeasures(place, psnr, ssim, bitsPerPixel);
    Redraw();
}

bool THistoryDock::Logarithmic() const { return logarithmic_->isChecked(); }

// Needs no Redraw of its own: setChecked emits toggled when the state changes, and that handler
// redraws. Setting the present state again does nothing.
void THistoryDock::SetLogarithmic(bool logarithmic) { logarithmic_->setChecked(logarithmic); }

void THistoryDock::SaveCsv() {
    if (!saveDialog_->Execute()) return;
    // The changed name goes back into the dialog, so the save and the error message below use the
    // same one.
    saveDialog_->FileName = ChangeFileExt(saveDialog_->FileName, ".csv");
    // Built after the dialog closes, so any points added while it was open are included.
    const std::string csv = history_.Csv();
    try {
        SaveFileAtomically(saveDialog_->FileName, csv);
    } catch (const FileSaveError& error) {
        throw std::runtime_error("Průběh učení nelze uložit do souboru " + saveDialog_->FileName + ": " +
                                 error.Reason() + ".");
    }
}

void THistoryDock::Redraw() {
    chart_->removeAllSeries();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, so it
    // is deleted here; otherwise each redraw would leave three axes behind. axes() returns a list
    // of its own, which lets the loop remove from the chart.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    const bool logarithmic = Logarithmic();
    QAbstractAxis* patterns = nullptr;
    if (logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        patterns = axis;
    } else {
        auto* axis = new QValueAxis;
        // Counts run into millions: three digits and few ticks keep the labels readable.
        axis->setLabelFormat(QStringLiteral("%.3g"));
        axis->setTickCount(4);
        patterns = axis;
    }
    patterns->setTitleText(QStringLiteral("Naučené vzory"));
    auto* error = new QValueAxis;
    error->setTitleText(QStringLiteral("Chyba %"));
    auto* psnr = new QValueAxis;
    psnr->setTitleText(QStringLiteral("PSNR dB"));
    chart_->addAxis(patterns, Qt::AlignBottom);
    chart_->addAxis(error, Qt::AlignLeft);
    chart_->addAxis(psnr, Qt::AlignRight);

    ChartRange patternRange, errorRange, psnrRange;
    const auto& runs = history_.Runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // The legend names each run by its shape once; the axes tell the two lines apart.
        auto* errorLine = new QLineSeries;
        // Runs are numbered from 1, as in the CSV, so a legend entry can be matched with its rows.
        errorLine->setName(QStringLiteral("%1: %2").arg(r + 1).arg(QString::fromStdString(runs[r].Shape)));
        auto* psnrLine = new QLineSeries;
        psnrLine->setName(errorLine->name() + QStringLiteral(" PSNR"));
        for (const HistoryPoint& p : runs[r].Points) {
            // A logarithmic axis has no place for 0 patterns: the pass right after a build
            // is left out there.
            if (logarithmic && p.Patterns <= 0) continue;
            // A point skipped above enters no range either. With points at 0, 500 and 1000
            // patterns, the logarithmic axis is given a range from 500 to 1000.
            patternRange.Take(p.Patterns);
            errorLine->append(p.Patterns, p.ErrorPercent);
            errorRange.Take(p.ErrorPercent);
            // An infinite PSNR (the source rebuilt exactly) has no place on the axis either,
            // nor one not measured yet.
            if (std::isfinite(p.Psnr)) {
                psnrLine->append(p.Patterns, p.Psnr);
                psnrRange.Take(p.Psnr);
            }
        }
        // The chart's theme gives a line its colour when it is added, so the pen can be copied
        // only after this. Legend markers and attachAxis also need the series to be in the chart
        // already.
        chart_->addSeries(errorLine);
        chart_->addSeries(psnrLine);
        // Both lines of a run in its colour: the error solid, the PSNR dashed.
        QPen dashed = errorLine->pen();
        dashed.setStyle(Qt::DashLine);
        psnrLine->setPen(dashed);
        for (QLegendMarker* marker : chart_->legend()->markers(psnrLine))
            marker->setVisible(false);
        errorLine->attachAxis(patterns);
        errorLine->attachAxis(error);
        psnrLine->attachAxis(patterns);
        psnrLine->attachAxis(psnr);
    }
    // A logarithmic axis cannot start at 0, so it is given 1 and 10 here instead of 0 and 1.
    SetAxisRange(patterns, patternRange, logarithmic ? 1 : 0, logarithmic ? 10 : 1);
    // Brings 0 into the error axis, so heights can be compared with no error at all: errors from 2
    // to 8 give an axis from 0. The PSNR axis keeps its own lowest value.
    errorRange.Low = std::min(errorRange.Low, 0.0);
    SetAxisRange(error, errorRange, 0, 1);
    SetAxisRange(psnr, psnrRange, 0, 1);
}
