// Errors raised in handlers: the message shown, the event loop protected, nesting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <new>
#include <stdexcept>

#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/handler_guard.h"

namespace {

class CapturedErrors : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorSink([this](const std::string& message) {
            errors.push_back(message);
            modalWhileShown = ModalWindowOpen();
        });
    }
    void TearDown() override { SetErrorSink(nullptr); }

    std::vector<std::string> errors;
    bool modalWhileShown = false;
};

TEST(ExceptionMessage, GivesTheMessageOrAClearCzechText) {
    const struct {
        const char* Name;
        std::exception_ptr Error;
        std::string Expected;
    } cases[] = {
        {"runtime", std::make_exception_ptr(std::runtime_error("Soubor nelze načíst.")), "Soubor nelze načíst."},
        {"invalid argument", std::make_exception_ptr(std::invalid_argument("Záporný počet.")), "Záporný počet."},
        {"no memory", std::make_exception_ptr(std::bad_alloc()), "Nedostatek paměti."},
        {"empty message", std::make_exception_ptr(std::runtime_error("")), "Neznámá chyba."},
        {"not an exception class", std::make_exception_ptr(42), "Neznámá chyba."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExceptionMessage(c.Error), c.Expected);
    }
}

// An object whose event handler fails on every event.
class FailingReceiver : public QObject {
public:
    int Events = 0;

protected:
    bool event(QEvent*) override {
        ++Events;
        throw std::runtime_error("Selhání obsluhy.");
    }
};

TEST_F(CapturedErrors, AnExceptionEscapingAnEventIsShownAndTheApplicationGoesOn) {
    FailingReceiver receiver;
    QEvent first(QEvent::User);
    QEvent second(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &first));
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &second));
    EXPECT_EQ(receiver.Events, 2);
    EXPECT_EQ(errors, (std::vector<std::string>{"Selhání obsluhy.", "Selhání obsluhy."}));
    EXPECT_TRUE(modalWhileShown);
    EXPECT_FALSE(ModalWindowOpen());
}

TEST_F(CapturedErrors, AnErrorEndsItsHandlerAndIsShownOnce) {
    bool after = false;
    RunHandler([&] {
        throw std::bad_alloc();
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(errors, std::vector<std::string>{"Nedostatek paměti."});
}

// A handler that changes an edit's text runs the edit's change handler inside it; an
// error there ends the outer handler too, and is shown once, after both have ended.
TEST_F(CapturedErrors, AnErrorOfANestedChangeHandlerEndsTheOuterHandler) {
    QLineEdit edit;
    int changes = 0;
    QObject::connect(&edit, &QLineEdit::textChanged, [&] {
        RunHandler([&] {
            ++changes;
            throw std::runtime_error("Chyba ve změně.");
        });
    });
    bool outerWentOn = false;
    RunHandler([&] {
        SetEditText(&edit, "nový text");
        outerWentOn = true;
    });
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(outerWentOn);
    EXPECT_EQ(errors, std::vector<std::string>{"Chyba ve změně."});

    // The same text again raises no change handler, so nothing fails.
    RunHandler([&] {
        SetEditText(&edit, "nový text");
        outerWentOn = true;
    });
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(outerWentOn);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CapturedErrors, AHandlerRunFromAModalLoopShowsItsOwnError) {
    bool outerWentOn = false;
    RunHandler([&] {
        {
            ModalScope modal;  // as while a dialog waits: its event loop runs other handlers
            RunHandler([] { throw std::runtime_error("Chyba časovače."); });
            EXPECT_EQ(errors, std::vector<std::string>{"Chyba časovače."});
        }
        outerWentOn = true;
    });
    EXPECT_TRUE(outerWentOn);
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
