// Síť → Nastavení kódování…: how the picture is coded, the decoding network's precision in
// the file, the linear baseline in place of the networks, and the search for better codes.
// The window's compression pass (so the rebuilt picture, its views, measures and export), the
// compressed file and the quality curve follow them; the size estimate keeps its designed
// meaning. The choices are remembered between runs and kept in the work file.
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

// Adds Síť → Nastavení kódování… (ActionCodingSettings) and gives the form the remembered
// choices. Changed choices code the picture again at once.
void InstallCodingChoices(TMainWindow& frame);
