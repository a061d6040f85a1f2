// A fixture with a fresh main window, answered file dialogs and captured error messages.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coder/picture.h"
#include "ui/form_base.h"

std::string SharedPicture(const std::string& name);

struct PictureState {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
    bool operator==(const PictureState&) const = default;
};
PictureState StateOf(const Picture& picture);

// Everything a failed command must leave as it was.
struct WindowSnapshot {
    std::vector<std::string> Captions;  // every label, edit and button text, by name
    PictureState Source;
    PictureState Destination;
    QSize SourceImage;
    QSize DestinationImage;
    bool ShapeHidden = false;
    bool StartTicked = false;
    bool AutoTicked = false;
    int ProgressValue = 0;
    int ProgressMaximum = 0;
    std::string EncodingShape;
    std::string DecodingShape;
    double EncodingPatterns = 0;
    double FirstWeight = 0;  // of the coding network's first neuron after the input layer

    bool operator==(const WindowSnapshot&) const = default;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window under test, sets `form` and returns the top-level widget: here the
    // form on its own.
    virtual QWidget* CreateWindow();

    // The next file dialog gets this file chosen; AcceptNext() confirms what it proposes.
    void AnswerNext(const std::string& fileName);
    void AcceptNext();
    void CancelNext();

    // Clicks the button as the user does (the hidden network buttons through click()).
    void Click(QWidget* button);
    void LoadPicture(const std::string& fileName);
    void SetText(QWidget* edit, const std::string& text);

    WindowSnapshot Snapshot() const;
    std::string TempPath(const std::string& name) const;

    TFormBase* form = nullptr;              // the designed form, owned by `window`
    std::unique_ptr<QWidget> window;        // the top-level widget
    std::vector<std::string> errors;        // messages the error display showed
    std::vector<std::string> dialogsAsked;  // object names of the dialogs shown
    QTemporaryDir temp;

    // How long a window test may wait in the event loop (a pass, a worker, a dialog) before
    // the watchdog fails it and stops what runs.
    static constexpr int WatchdogMilliseconds = 60'000;

private:
    void WatchdogFired();

    QTimer watchdog_;
    bool watchdogFired_ = false;
    std::deque<std::optional<std::optional<std::string>>> answers_;
};
