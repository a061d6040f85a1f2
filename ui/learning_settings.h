// Síť → Nastavení učení…: the learning choices of the window's training passes in a dialog
// (remembered between runs), and the status bar's word when learning has failed.
#pragma once

#include <QDialog>

#include "engine/learning_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QDoubleSpinBox;
class QSpinBox;
class TMainWindow;

// The keys under which the choices are remembered (their values as the command line names them).
inline constexpr const char* LearningSettingsGroup = "Learning";

// The remembered choices (the designed ones where nothing or nothing valid is remembered).
LearningOptions RememberedLearning();
void RememberLearning(const LearningOptions& options);

// The dialog: one control per choice, named for it, and buttons for the recommended and the
// designed set.
class TLearningSettingsDialog : public QDialog {
public:
    TLearningSettingsDialog(const LearningOptions& options, QWidget* parent);
    LearningOptions Options() const;
    void Show(const LearningOptions& options);

private:
    QDoubleSpinBox* Rate;
    QDoubleSpinBox* Momentum;
    QComboBox* Init;
    QComboBox* Optimizer;
    QSpinBox* Batch;
    QComboBox* Schedule;
    QComboBox* Backprop;
    QCheckBox* Linear;
    QLabel* Fault;  // why OK does not take the choices
};

void InstallLearningSettings(TMainWindow& frame);
