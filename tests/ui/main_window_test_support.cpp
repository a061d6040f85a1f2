/*
 * Builds the whole window on emptied settings and gives tests its actions. `form` points into
 * `main`, so a test that replaces the window must set both.
 */
#include "main_window_test_support.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

QWidget* MainWindowTest::CreateWindow() {
    QSettings().clear();
    main = new TMainWindow();
    form = main->Form;
    return main;
}

QAction* MainWindowTest::Action(const char* name) const {
    auto* action = main->findChild<QAction*>(QString::fromLatin1(name));
    // Not fatal: the caller still receives the null pointer and has to check it before use.
    EXPECT_NE(action, nullptr) << name;
    return action;
}

void MainWindowTest::Activate() {
    QApplication::setActiveWindow(main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
}
