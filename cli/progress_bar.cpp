/*
 * Redraws one line on standard error in place through a carriage return, skipping calls that would
 * not move the bar.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int BarWidth = 40;
}

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), onTerminal_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    if (shown_) std::fputc('\n', stderr);
}

void ProgressBar::Show(int done, int total) {
    if (!onTerminal_ || total <= 0) return;
    // Widened before multiplying, since done * BarWidth can overflow int; 30 of 120 fills 10 of 40
    // cells.
    const int filled = static_cast<int>(static_cast<long long>(done) * BarWidth / total);
    if (filled == lastWidth_ && done != total) return;
    lastWidth_ = filled;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(BarWidth, '.');
    std::fprintf(stderr, "\r%s [%s] %d/%d", label_.c_str(), bar.c_str(), done, total);
    std::fflush(stderr);
    shown_ = true;
}
