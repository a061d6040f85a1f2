// The window while a pass runs on worker threads: what is disabled, and the stop request.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "ui/base.h"

void TFormBase::SetPassRunning(bool running) {
    if (running == passRunning_) return;
    passRunning_ = running;
    // Everything that would change the networks, the picture or the settings the pass reads.
    // The views, Auto (which lets the pass end and starts no more) and the training button
    // (which stops the pass) stay usable.
    for (QWidget* control : std::initializer_list<QWidget*>{EditNet, EditX, EditY, EditPocet, ButtonBuild,
                                                            BitBtnSave, BitBtnLoad, CheckBoxStart, ButtonVypocet,
                                                            ButtonSource, TrackBarBits})
        control->setEnabled(!running);
    ButtonNaucit->setText(QString::fromUtf8(running ? "Zastavit" : "Naučit"));
    emit PassRunningChanged(running);
}

void TFormBase::StopPass() {
    if (passRunning_) stopRequest_.store(true);
}
