/*
 * Builds a chart beside a table and keeps both ready for refilling. Draw replaces all series and
 * axes at each call, SetRow fills one table row, and SaveCsv writes text prepared by the caller.
 * The chart and the table are independent: neither is derived from the other, so the caller must
 * update both.
 */
#include "ui/rate_chart_table.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "atomicfile/atomic_file.h"
#include "ui/chart_range.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"

QPushButton* DialogButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter typed in a
    // spin box would then press one.
    button->setAutoDefault(false);
    return button;
}

TRateChartTable::TRateChartTable(const RateChartNames& names, const QStringList& columns, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new QChart;
    chart_->setTitle(names.Title);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart.
    auto* view = new QChartView(chart_, this);
    view->setObjectName(names.ChartView);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(420, 320);
    layout->addWidget(view, 1);
    table_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
    table_->setObjectName(names.Table);
    table_->setHorizontalHeaderLabels(columns);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumWidth(420);
    layout->addWidget(table_, 1);

    saveDialog_ = new TFileDialog(TFileDialog::Kind::Save, names.SaveDialog, this);
    saveDialog_->Filter = "Soubory CSV (*.csv)|*.csv";
    // An empty drawing gives the chart its axes from the start.
    Draw({});
}

// Series go first, as they are attached to the axes. removeAllSeries deletes them, whereas
// removeAxis only hands the axis back, so it must be deleted here.
void TRateChartTable::Draw(const std::vector<RateLine>& lines) {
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
    for (const RateLine& line : lines) {
        auto* series = new QLineSeries;
        series->setName(line.Name);
        series->setPointsVisible(true);
        for (const RatePoint& point : line.Points) {
            // An exact picture's infinite PSNR has no place on the axis.
            if (!std::isfinite(point.Psnr) || !std::isfinite(point.Bpp)) continue;
            series->append(point.Bpp, point.Psnr);
            // Only points that are drawn widen the ranges; a skipped infinite PSNR would otherwise
            // ruin the scale.
            bppRange.Take(point.Bpp);
            psnrRange.Take(point.Psnr);
        }
        // A series must belong to the chart before an axis can be attached to it. One without
        // points is still added and keeps its name in the legend.
        chart_->addSeries(series);
        series->attachAxis(bpp);
        series->attachAxis(psnr);
    }
    // Set after the loop, when the ranges cover the points of all lines.
    SetAxisRange(bpp, bppRange, 0, 1);
    SetAxisRange(psnr, psnrRange, 0, 1);
}

// The row must exist already, since setItem does not add rows. The table takes ownership of each
// item and deletes the one it replaces.
void TRateChartTable::SetRow(int row, const QStringList& texts) {
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        // With no text columns set, every column is right-aligned.
        const bool text = std::find(textColumns_.begin(), textColumns_.end(), column) != textColumns_.end();
        item->setTextAlignment((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        table_->setItem(row, column, item);
    }
}

bool TRateChartTable::SaveCsv(const std::string& csv) {
    if (!saveDialog_->Execute()) return false;
    // The changed name stays in the dialog: "curve.txt" is written, and remembered, as
    // "curve.csv".
    saveDialog_->FileName = ChangeFileExt(saveDialog_->FileName, ".csv");
    SaveFileAtomically(saveDialog_->FileName, csv);
    return true;
}
