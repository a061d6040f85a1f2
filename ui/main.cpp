// KavoBitmap: the application object, the main window and the message loop.
#include <exception>

#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/error_display.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    try {
        TApplication application(argc, argv);
        const QStringList files = FilesFromCommandLine(QCoreApplication::arguments());
        TMainWindow window;
        window.show();
        window.OpenFromCommandLine(files);
        application.exec();
    } catch (...) {
        // Only start-up and shut-down can get here: handlers show their own errors.
        ShowError(ExceptionMessage(std::current_exception()));
    }
    return 0;
}
