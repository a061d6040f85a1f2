/*
 * Adds a checkable command to the network menu that sets the form's code levels, remembers the
 * choice in QSettings and computes the picture again at each toggle.
 */
#include "ui/levels_choice.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>

#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

void InstallLevelsChoice(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    auto* action = frame.MenuNetwork->addAction(QStringLiteral("Kódovat na úrovních &učení"));
    action->setObjectName(QStringLiteral("ActionCodeOnTrainingLevels"));
    action->setCheckable(true);
    action->setToolTip(QStringLiteral("Kódy bloků dostanou hodnoty 0, 1/(L−1), …, 1, na kterých se dekodér učil"));
    {
        // The remembered choice; the window starts without a picture, so no pass is due.
        const bool remembered = QSettings().value(QString::fromLatin1(TrainingLevelsKey), false).toBool();
        const QSignalBlocker quiet(action);
        action->setChecked(remembered);
        // Set by hand, since the toggled handler that otherwise does this is connected only below.
        form.Levels = remembered ? CodeLevels::Training : CodeLevels::Coding;
    }
    QObject::connect(action, &QAction::toggled, &form, [&form, action](bool training) {
        // Must come before ButtonVypocetClick, which reads Levels through ReadPassSettings.
        form.Levels = training ? CodeLevels::Training : CodeLevels::Coding;
        QSettings().setValue(QString::fromLatin1(TrainingLevelsKey), training);
        RunHandler([&] { form.ButtonVypocetClick(action); });
    });
    // ButtonVypocetClick returns at once while a worker runs, so a toggle then would change Levels
    // without a new picture.
    frame.DisableDuringPass(action);
}
