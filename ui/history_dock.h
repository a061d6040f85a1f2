// The history of learning in a dock beside the designed window: error and PSNR against the
// patterns learnt, one pair of lines per build, live while the networks learn; the patterns
// axis can be logarithmic, and the history can be saved as CSV.
#pragma once

#include <QDockWidget>
#include <string>

#include "ui/learning_history.h"

class QChart;
class QCheckBox;
class TFileDialog;

class THistoryDock : public QDockWidget {
    Q_OBJECT

public:
    explicit THistoryDock(QWidget* parent);

    void StartRun(const std::string& shape);
    HistoryPlace Add(const HistoryPoint& point);
    void SetMeasures(HistoryPlace place, double psnr, double ssim, double bitsPerPixel);
    const LearningHistory& History() const { return history_; }

    bool Logarithmic() const;
    void SetLogarithmic(bool logarithmic);

    // Asks for a file and writes the CSV into it whole (or leaves an existing file as it was).
    void SaveCsv();

    QChart* Chart() const { return chart_; }
    TFileDialog* SaveDialog() const { return saveDialog_; }

private:
    void Redraw();

    LearningHistory history_;
    QChart* chart_ = nullptr;
    QCheckBox* logarithmic_ = nullptr;
    TFileDialog* saveDialog_ = nullptr;
};
