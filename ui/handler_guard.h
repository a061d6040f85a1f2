// Runs the window's event handlers so that no exception crosses Qt's code.
#pragma once

#include <functional>

// Runs one event handler. An exception ends it. The outermost handler shows the exception
// with the error display and returns normally. A handler that runs inside another one
// (because the outer handler changed an edit's text, which raises that edit's change
// handler from within Qt) keeps the exception for the outer handler, which receives it
// from RethrowNestedError() as soon as control is back in its own code; an exception that
// no outer handler collects is shown when the outermost handler ends.
void RunHandler(const std::function<void()>& handler);

// Throws the exception that a nested handler kept, if any.
void RethrowNestedError();

// How many handlers are running, one inside the other; a modal window's event loop starts
// counting afresh (see ModalScope).
int HandlerDepth();
void SetHandlerDepth(int depth);
