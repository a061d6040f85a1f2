// The application object.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
public:
    // Sets the title and the icon.
    TApplication(int& argc, char** argv);

    // Delivers an event; an exception that escapes its handler is shown with the error
    // display instead of crossing Qt's event loop, and the application goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};
