// A progress bar on standard error, drawn only when standard error is a terminal (a bar in
// a log file or a pipe would be noise).
#pragma once

#include <string>

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();  // ends the bar's line if one was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Draws done / total (total 0 or less draws nothing).
    void Show(int done, int total);

private:
    std::string label_;
    bool shown_ = false;
    bool onTerminal_ = false;
    int lastWidth_ = -1;
};
