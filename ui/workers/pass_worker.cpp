/*
 * Runs one piece of work on a worker thread while the caller waits, and words the status text of a
 * training pass. Run sets the look callback, starts the worker and stays in Wait until it ends; an
 * error text from Wait becomes an exception. PassStatusText works from its arguments alone.
 */
#include "ui/workers/pass_worker.h"

#include <cmath>
#include <stdexcept>

TPassWorker::TPassWorker(std::function<void(int done, int total)> showProgress)
    : workers_([show = std::move(showProgress)](Progress& progress) { show(progress.Done, progress.Total); }) {}

void TPassWorker::Run(const std::function<void()>& work, bool userInput, const std::function<void()>& look) {
    workers_.OnLook = look;
    workers_.Start(1, [work](int) { work(); });
    const std::string error = workers_.Wait(userInput);
    workers_.OnLook = nullptr;
    // The last look comes before the throw, so it happens for failed work too.
    if (look) look();
    if (!error.empty()) throw std::runtime_error(error);
}

namespace {

// Digits in groups of three separated by a blank, as Czech texts write large numbers.
// (Built character by character: GCC 12 wrongly warns about std::string::insert here.)
std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in where a multiple of three digits remains: 52340 has three left at index
        // 2, giving "52 340".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(' ');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string Duration(std::int64_t seconds) {
    std::string text = std::to_string(seconds / 60);
    text.push_back(':');
    text.push_back(static_cast<char>('0' + seconds % 60 / 10));
    // 60 is a multiple of 10, so the minutes need not be taken off first: 65 gives "1:05".
    text.push_back(static_cast<char>('0' + seconds % 10));
    return text;
}

}  // namespace

std::string PassStatusText(int cycles, std::int64_t blocksPerCycle, std::int64_t blocksDone, double seconds) {
    const std::int64_t total = blocksPerCycle * cycles;
    // With 100 blocks in each of 3 cycles, 250 done is cycle 3; 300 would give 4 and is held at 3.
    const int cycle =
        blocksPerCycle > 0 ? static_cast<int>(std::min<std::int64_t>(blocksDone / blocksPerCycle + 1, cycles)) : cycles;
    std::string text = "Cyklus " + std::to_string(cycle) + "/" + std::to_string(cycles);
    // Also keeps both divisions below from dividing by zero.
    if (seconds <= 0 || blocksDone <= 0) return text;
    const double rate = static_cast<double>(blocksDone) / seconds;
    text += "   " + Grouped(static_cast<std::int64_t>(std::llround(rate))) + " bloků/s";
    const double left = static_cast<double>(std::max<std::int64_t>(total - blocksDone, 0)) / rate;
    text += "   zbývá " + Duration(static_cast<std::int64_t>(std::ceil(left)));
    return text;
}
