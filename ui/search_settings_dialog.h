// Nástroje → Hledat nastavení…: the settings search of compare/ for the window's picture, on
// worker threads within a time budget; the front drawn over JPEG, WebP, AVIF and JPEG XL and
// as a table, CSV export, and Použít, which puts the chosen setting into the window.
#pragma once

#include <QDialog>
#include <string>

#include "compare/coder_run.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TMainWindow;
class TRateChartTable;
class TSearchSettingsRunner;

class TSearchSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Takes a copy of the window's picture. Up to `jobs` trials train at once.
    TSearchSettingsDialog(TMainWindow& frame, QWidget* parent, int jobs);
    ~TSearchSettingsDialog() override;

    // Starts a search of the budget the box gives (remembered for the next dialog).
    void Start();
    TSearchSettingsRunner& Runner() const { return *runner_; }
    // The trial of the table's current row into the window (nothing without one).
    void ApplyChosen();
    void SaveCsv();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void TrialsChanged();
    void Finished();
    void FillTable();
    void Redraw();
    void ShowState();

    TMainWindow& frame_;
    std::string pictureName_;  // the source's file name, for the CSV's first column
    TSearchSettingsRunner* runner_ = nullptr;
    QSpinBox* budget_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* saveCsv_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    TRateChartTable* results_ = nullptr;
};

// Puts a coder's setting into the window's controls as typing it would: the code levels,
// block size, shape, bits and cycles (not for the linear baseline, which learns nothing),
// then the learning and coding choices, remembered as their dialogs remember them. A new
// choice of the coder joins here. The networks then no longer match the shape, to be built
// afresh. Nothing while a pass runs.
void ApplyCoderSetup(TMainWindow& frame, const CoderSetup& setup);

// Adds Hledat nastavení… (ActionSearchSettings) to the menu Nástroje.
void InstallSearchSettings(TMainWindow& frame);
