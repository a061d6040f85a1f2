// Síť → Nastavení kódování…: how the compressed file and the quality curve code the picture,
// the decoding network's precision in the file, the linear baseline in place of the networks,
// and the search for better codes. The choices are remembered between runs; the window's
// own passes, labels and estimate do not depend on them.
#pragma once

#include <QDialog>

#include "codec/coding_choices.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class TMainWindow;

class TCodingChoicesDialog : public QDialog {
    Q_OBJECT

public:
    TCodingChoicesDialog(const CodingChoices& choices, QWidget* parent);

    // The choices as the controls show them.
    CodingChoices Choices() const;

private:
    QComboBox* coder_ = nullptr;
    QComboBox* weights_ = nullptr;
    QCheckBox* search_ = nullptr;
    QDoubleSpinBox* lambda_ = nullptr;
};

// The remembered choices (defaults where nothing or nothing valid is remembered), and
// remembering them.
CodingChoices RememberedCodingChoices();
void RememberCodingChoices(const CodingChoices& choices);

// Adds Síť → Nastavení kódování… (ActionCodingSettings) and gives the form the remembered choices.
void InstallCodingChoices(TMainWindow& frame);
