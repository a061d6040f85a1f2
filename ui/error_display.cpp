/*
 * Brings an error to the user and turns a caught exception into the text to show. ShowError holds
 * a ModalScope while the message goes to stderr, to the sink or to a box. The scopes share one
 * count and the handler depth: each destructor puts back the depth its constructor found, so
 * nested scopes must end in reverse order.
 */
#include "ui/error_display.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "ui/handler_guard.h"

namespace {
ErrorSink errorSink;
int openModalWindows = 0;
}  // namespace

ModalScope::ModalScope() : savedHandlerDepth_(HandlerDepth()) {
    ++openModalWindows;
    SetHandlerDepth(0);
}

ModalScope::~ModalScope() {
    SetHandlerDepth(savedHandlerDepth_);
    --openModalWindows;
}

bool ModalWindowOpen() { return openModalWindows > 0; }

void SetErrorSink(ErrorSink sink) { errorSink = std::move(sink); }

void ShowError(const std::string& message) {
    // Opened before the sink is tried, so ModalWindowOpen is true inside a sink as well.
    ModalScope modal;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // No window system to show a box on (the application could not start).
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle, message.c_str());
        return;
    }
    if (errorSink) {
        errorSink(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), QString::fromStdString(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

std::string ExceptionMessage(const std::exception_ptr& error) {
    const std::string unknown = "Neznámá chyba.";
    try {
        // The pointer must not be null. std::bad_alloc derives from std::exception, so its catch
        // has to come first.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Nedostatek paměti.";
    } catch (const std::exception& e) {
        std::string message = e.what();
        return message.empty() ? unknown : message;
    } catch (...) {
        return unknown;
    }
}
