/*
 * Measures a range of bit counts on several threads. Start fills a shared list and launches the
 * workers; each takes one bit count at a time and leaves its rows or error under the lock. A timer
 * calls Collect on the window's thread, which sorts the rows in and, after the last worker has
 * signed off, joins the threads and emits Finished. The workers read the settings and choices
 * without the lock, so these must not change during a sweep.
 */
#include "ui/sweep_runner.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "coder/network_copy.h"
#include "engine/kavo_network.h"
#include "ui/error_display.h"

namespace {
// How often the window's thread looks for finished rows, in milliseconds.
constexpr int PollInterval = 20;
}  // namespace

// A forward computation writes the neurons' outputs, so each worker codes on a pair of its own.
struct TSweepRunner::Networks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
};

TSweepRunner::TSweepRunner(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, Picture source,
                           const PassSettings& settings, int threads, QObject* parent)
    : QObject(parent), source_(std::move(source)), settings_(settings) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
        networks_.push_back(std::make_unique<Networks>());
        CopyNetwork(encoding, networks_.back()->Encoding);
        CopyNetwork(decoding, networks_.back()->Decoding);
    }
    poll_.setInterval(PollInterval);
    connect(&poll_, &QTimer::timeout, this, &TSweepRunner::Collect);
}

TSweepRunner::~TSweepRunner() {
    // The flag goes first so that the join waits just for rows under way. The threads must be
    // joined before the members they use are destroyed.
    cancel_.store(true);
    Join();
}

void TSweepRunner::SetCoding(const CodingChoices& choices, std::vector<CoderKind> coders) {
    if (Running() || coders.empty()) return;
    choices_ = choices;
    coders_ = std::move(coders);
}

void TSweepRunner::Start(int firstBits, int lastBits) {
    if (Running()) return;
    cancel_.store(false);
    rows_.clear();
    error_.clear();
    cancelled_ = false;
    // Bits 3 to 6 with two coders make 4 * 2 = 8 rows. A reversed range makes 0, and Finished then
    // comes before Start returns.
    total_ = std::max(lastBits - firstBits + 1, 0) * static_cast<int>(coders_.size());
    if (total_ == 0) {
        emit Finished();
        return;
    }
    // With eight pairs of networks and bits 1 to 3, three workers start.
    const int count = std::min(std::max(lastBits - firstBits + 1, 0), static_cast<int>(networks_.size()));
    {
        const std::lock_guard<std::mutex> lock(shared_.Lock);
        shared_.Bits.clear();
        // Stored highest first because workers take from the back: 1 to 3 is kept as 3, 2, 1, and
        // 1 is taken first.
        for (int bits = lastBits; bits >= firstBits; --bits)
            shared_.Bits.push_back(bits);
        shared_.Rows.clear();
        shared_.Errors.clear();
        shared_.WorkersLeft = count;
    }
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this, i] { Work(*networks_[static_cast<std::size_t>(i)]); });
    poll_.start();
}

void TSweepRunner::Cancel() {
    if (Running()) cancel_.store(true);
}

void TSweepRunner::Work(Networks& networks) {
    SweepSetup setup;
    setup.Coder.BlockX = settings_.BlockX;
    setup.Coder.BlockY = settings_.BlockY;
    setup.Levels = {settings_.Levels};
    setup.Coder.Coding = choices_;
    setup.Coders = coders_;
    SweepControl control;
    control.Cancel = &cancel_;
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(shared_.Lock);
            // The break leaves this scope and releases the lock, which the end of the function
            // takes again.
            if (shared_.Bits.empty() || cancel_.load()) break;
            setup.FirstBits = setup.LastBits = shared_.Bits.back();
            shared_.Bits.pop_back();
        }
        std::vector<SweepRow> rows;
        std::string error;
        try {
            rows = RunSweep(setup, source_, networks.Encoding, networks.Decoding, control).Rows;
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it travels to the
            // window as text.
            error = ExceptionMessage(std::current_exception());
            cancel_.store(true);  // the other bit counts would fail alike
        }
        const std::lock_guard<std::mutex> lock(shared_.Lock);
        for (SweepRow& row : rows)
            shared_.Rows.push_back(std::move(row));
        if (!error.empty()) shared_.Errors.push_back(std::move(error));
    }
    const std::lock_guard<std::mutex> lock(shared_.Lock);
    // Counted down after the worker's last rows are in, so a Collect that sees zero has all of
    // them.
    --shared_.WorkersLeft;
}

void TSweepRunner::Collect() {
    std::vector<SweepRow> rows;
    std::vector<std::string> errors;
    bool ended = false;
    {
        const std::lock_guard<std::mutex> lock(shared_.Lock);
        rows.swap(shared_.Rows);
        errors.swap(shared_.Errors);
        ended = shared_.WorkersLeft == 0;
    }
    if (!errors.empty() && error_.isEmpty()) error_ = QString::fromStdString(errors.front());
    for (const SweepRow& row : rows) {
        // With rows of 1, 1 and 3 bits, a row of 2 bits goes to index 2.
        const auto at = std::upper_bound(rows_.begin(), rows_.end(), row.Bits,
                                         [](int bits, const SweepRow& r) { return bits < r.Bits; });
        // A bit count's rows come together, in the coders' order: each goes after those of its bits.
        const auto index = static_cast<int>(at - rows_.begin());
        rows_.insert(at, row);
        emit RowAdded(index);
    }
    if (!ended) return;
    // Empties the list of workers, so Running() is false when Finished is emitted and a listener
    // may start again.
    Join();
    // Judged by the rows and not the flag: a Cancel that came too late to leave a row out does not
    // count.
    cancelled_ = static_cast<int>(rows_.size()) < total_;
    emit Finished();
}

void TSweepRunner::Join() {
    poll_.stop();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}
