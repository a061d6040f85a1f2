// What the window remembers between runs: its geometry, each dialog's last folder and the
// recent pictures. The controls of the form always start as designed.
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>

#include "ui/file_dialog.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

namespace {
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString FoldersGroup = QStringLiteral("Folders/");
const QString RecentKey = QStringLiteral("RecentPictures");
}  // namespace

void TMainWindow::RestoreSettings() {
    QSettings settings;
    if (!restoreGeometry(settings.value(GeometryKey).toByteArray())) {
        // The first run: placed at the centre of the desktop.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // A stored size below the form's minimum (another screen, an older version) is raised.
    resize(size().expandedTo(minimumSizeHint()));

    for (TFileDialog* dialog : findChildren<TFileDialog*>()) {
        const QString folder = settings.value(FoldersGroup + dialog->objectName()).toString();
        if (!folder.isEmpty() && QDir(folder).exists()) dialog->InitialDir = folder.toStdString();
    }
    recentPictures_ = settings.value(RecentKey).toStringList().mid(0, MaxRecentPictures);
    FillRecentMenu();
}

void TMainWindow::SaveSettings() const {
    QSettings settings;
    settings.setValue(GeometryKey, saveGeometry());
    for (const TFileDialog* dialog : findChildren<TFileDialog*>())
        if (!dialog->InitialDir.empty())
            settings.setValue(FoldersGroup + dialog->objectName(), QString::fromStdString(dialog->InitialDir));
    settings.setValue(RecentKey, recentPictures_);
}

void TMainWindow::AddRecentPicture(const QString& fileName) {
    const QString path = QDir::cleanPath(QDir(fileName).absolutePath());
    recentPictures_.removeAll(path);
    recentPictures_.prepend(path);
    while (recentPictures_.size() > MaxRecentPictures)
        recentPictures_.removeLast();
    QSettings().setValue(RecentKey, recentPictures_);
    FillRecentMenu();
}

void TMainWindow::FillRecentMenu() {
    // The actions stay and only change their text: one of them may be the sender that is
    // loading its picture right now.
    if (recentActions_.empty()) {
        for (int i = 0; i < MaxRecentPictures; ++i) {
            QAction* action = MenuRecent->addAction(QString());
            action->setObjectName(QStringLiteral("ActionRecentPicture%1").arg(i + 1));
            connect(action, &QAction::triggered, this, [this, action] {
                const std::string path = action->data().toString().toStdString();
                RunHandler([&] { Form->LoadSourceFile(path, action); });
            });
            recentActions_.push_back(action);
        }
    }
    for (int i = 0; i < MaxRecentPictures; ++i) {
        QAction* action = recentActions_[i];
        const bool used = i < recentPictures_.size();
        action->setVisible(used);
        action->setData(used ? recentPictures_[i] : QString());
        action->setText(used ? QStringLiteral("&%1 %2").arg(i + 1).arg(recentPictures_[i]) : QString());
    }
    UpdateActions();
}
