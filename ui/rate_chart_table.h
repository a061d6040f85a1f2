// What the quality curve and the settings search show their results in: a chart of PSNR
// against bits per pixel beside a table of the points, and saving what the table shows as a
// CSV file. Each dialog gives its names, columns and texts; drawing, filling rows and saving
// are done here, one way for both.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "compare/sweep.h"

class QChart;
class QPushButton;
class QTableWidget;
class TFileDialog;

// A button of the dialogs' row of controls: named for the tests, never pressed by Enter.
QPushButton* DialogButton(QWidget* parent, const char* name, const QString& text);

// One line of the chart, its points in the order they are joined.
struct RateLine {
    QString Name;
    std::vector<RatePoint> Points;
};

// The object names the dialog's tests and settings know the parts by.
struct RateChartNames {
    QString Title;       // the chart's title
    QString ChartView;   // the QChartView
    QString Table;       // the QTableWidget
    QString SaveDialog;  // the CSV file's save dialog
};

class TRateChartTable : public QWidget {
    Q_OBJECT

public:
    // The chart on the left, the table with `columns` (read only, no row numbers) on the
    // right, each taking half of the width.
    TRateChartTable(const RateChartNames& names, const QStringList& columns, QWidget* parent);

    QTableWidget* Table() const { return table_; }

    // Draws the lines afresh on the axes bpp and PSNR dB, which take in every point drawn;
    // a point without a finite rate or PSNR (an exact picture) is left out.
    void Draw(const std::vector<RateLine>& lines);

    // Fills a row that exists with the texts, right-aligned but for the text columns.
    void SetRow(int row, const QStringList& texts);
    void SetTextColumns(std::vector<int> columns) { textColumns_ = std::move(columns); }

    // Asks for a file (its extension made ".csv") and writes `csv` there through the atomic
    // writer; false when no file was chosen. Throws as the writer does.
    bool SaveCsv(const std::string& csv);

private:
    QChart* chart_ = nullptr;
    QTableWidget* table_ = nullptr;
    TFileDialog* saveDialog_ = nullptr;
    std::vector<int> textColumns_;
};
