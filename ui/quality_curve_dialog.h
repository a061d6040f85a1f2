// Nástroje → Křivka kvality…: PSNR against bits per pixel for the window's coder at each bit
// count, beside JPEG, WebP, AVIF and JPEG XL at the nearest file size, drawn and as a table, with CSV export.
// The coder codes as the compressed file does (Síť → Nastavení kódování…); the linear
// baseline's rows can be added beside the networks'.
// The sweep runs on worker threads on copies of the networks taken when the dialog opens.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TFormBase;
class TMainWindow;
class TRateChartTable;
class TSweepRunner;

class TQualityCurveDialog : public QDialog {
    Q_OBJECT

public:
    // Takes the form's picture, networks and settings as they are now. `threads` rows are
    // made at once.
    TQualityCurveDialog(TFormBase& form, QWidget* parent, int threads);
    ~TQualityCurveDialog() override;

    // Starts the sweep over the bits the two boxes give (remembered for the next dialog).
    void Start();
    TSweepRunner& Runner() const { return *runner_; }
    void SaveCsv();

private:
    void AddRow(int index);
    void Finished();
    void Redraw();

    std::string pictureName_;  // the source's file name, for the CSV's first column
    TSweepRunner* runner_ = nullptr;
    QSpinBox* firstBits_ = nullptr;
    QSpinBox* lastBits_ = nullptr;
    QCheckBox* baseline_ = nullptr;  // the linear baseline's rows beside the networks'
    bool pcaCoder_ = false;          // the window codes with the linear baseline itself
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* saveCsv_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    TRateChartTable* results_ = nullptr;
};

// Adds the menu Nástroje with its command Křivka kvality… (ActionQualityCurve).
void InstallQualityCurve(TMainWindow& frame);
