// The window test fixture with the whole top-level window: the frame with its menus and
// status bar around the designed form. Settings start empty for every test.
#pragma once

#include <QAction>
#include <string>

#include "ui/main_window.h"
#include "ui_test_support.h"

class MainWindowTest : public FormTest {
protected:
    QWidget* CreateWindow() override;

    // The action of the frame with this objectName (fails the test when there is none).
    QAction* Action(const char* name) const;
    // Makes the window the active one, so that its shortcuts reach it.
    void Activate();

    TMainWindow* main = nullptr;
};
