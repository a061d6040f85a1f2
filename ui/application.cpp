/*
 * Names the application for Qt and guards event delivery, so that an exception from a handler
 * becomes a message and the event counts as not handled.
 */
#include "ui/application.h"

#include "ui/app_icon.h"
#include "ui/error_display.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // QSettings keeps what the window remembers under these names.
    setOrganizationName(QStringLiteral("Kavo"));
    setApplicationName(QString::fromUtf8(ApplicationTitle));
    setApplicationVersion(QStringLiteral(KAVO_VERSION));
    // A QPixmap needs the application object, which exists once the base constructor has run.
    setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowError(ExceptionMessage(std::current_exception()));
        return false;
    }
}
