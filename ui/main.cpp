// KavoBitmap: the application object, the main window and the message loop.
#include <QGuiApplication>
#include <QScreen>
#include <exception>

#include "ui/application.h"
#include "ui/base.h"
#include "ui/error_display.h"

int main(int argc, char** argv) {
    try {
        TApplication application(argc, argv);
        TFormBase window;
        // Placed at the centre of the desktop when first shown.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.move(screen->availableGeometry().center() - window.rect().center());
        window.show();
        application.exec();
    } catch (...) {
        // Only start-up and shut-down can get here: handlers show their own errors.
        ShowError(ExceptionMessage(std::current_exception()));
    }
    return 0;
}
