// The application's error display: a modal message box captioned with the application's
// title, with an error icon, the message and an OK button.
#pragma once

#include <exception>
#include <functional>
#include <string>

// The application's title: the window's caption and the caption of its message boxes.
inline constexpr const char* ApplicationTitle = "KavoBitmap";

// Shows the message and returns when the user has closed the box.
void ShowError(const std::string& message);

// Where messages go instead of the message box (tests capture them this way);
// an empty function brings the message box back.
using ErrorSink = std::function<void(const std::string& message)>;
void SetErrorSink(ErrorSink sink);

// The text shown for an exception: its message, "Nedostatek paměti." for a failed
// allocation, "Neznámá chyba." for an exception that carries no message.
std::string ExceptionMessage(const std::exception_ptr& error);

// Marks a modal window of the application (the error box, a file dialog) as open for its
// lifetime. While one is open the training timer starts no pass, and handlers that run
// inside its event loop count as outermost handlers (they show their own errors).
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int savedHandlerDepth_;
};

bool ModalWindowOpen();
