#include "ui/handler_guard.h"

#include <exception>

#include "ui/error_display.h"

namespace {
int handlerDepth = 0;
std::exception_ptr nestedError;
}  // namespace

int HandlerDepth() { return handlerDepth; }

void SetHandlerDepth(int depth) { handlerDepth = depth; }

void RunHandler(const std::function<void()>& handler) {
    std::exception_ptr error;
    ++handlerDepth;
    try {
        handler();
    } catch (...) {
        error = std::current_exception();
    }
    --handlerDepth;

    if (handlerDepth > 0) {
        // Inside another handler: the first error of this nesting goes outward.
        if (error && !nestedError) nestedError = error;
        return;
    }
    if (!error) error = nestedError;  // kept by a nested handler, never collected
    nestedError = nullptr;
    if (error) ShowError(ExceptionMessage(error));
}

void RethrowNestedError() {
    if (!nestedError) return;
    std::exception_ptr error = nestedError;
    nestedError = nullptr;
    std::rethrow_exception(error);
}
