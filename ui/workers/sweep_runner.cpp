#include "ui/workers/sweep_runner.h"

#include <algorithm>
#include <utility>

#include "coder/network_copy.h"
#include "engine/kavo_network.h"

// A forward computation writes the neurons' outputs, so each worker codes on a pair of its own.
struct TSweepRunner::Networks {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
};

TSweepRunner::TSweepRunner(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding, Picture source,
                           const PassSettings& settings, int threads, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      settings_(settings),
      workers_([this](SweepRow& row) { Received(row); }) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
        networks_.push_back(std::make_unique<Networks>());
        CopyNetwork(encoding, networks_.back()->Encoding);
        CopyNetwork(decoding, networks_.back()->Decoding);
    }
    workers_.OnEnd = [this](const std::string& error) { Ended(error); };
}

TSweepRunner::~TSweepRunner() = default;

void TSweepRunner::SetCoding(const CodingChoices& choices, std::vector<CoderKind> coders) {
    if (Running() || coders.empty()) return;
    choices_ = choices;
    coders_ = std::move(coders);
}

void TSweepRunner::Start(int firstBits, int lastBits) {
    if (Running()) return;
    rows_.clear();
    error_.clear();
    cancelled_ = false;
    const int bitCounts = std::max(lastBits - firstBits + 1, 0);
    total_ = bitCounts * static_cast<int>(coders_.size());
    if (total_ == 0) {
        emit Finished();
        return;
    }
    nextBits_.store(firstBits);
    lastBits_ = lastBits;
    workers_.Start(std::min(bitCounts, static_cast<int>(networks_.size())),
                   [this](int thread) { Work(*networks_[static_cast<std::size_t>(thread)]); });
}

void TSweepRunner::Cancel() {
    if (Running()) workers_.Stop();
}

// Takes bit counts in ascending order until none is left or the sweep is cancelled. A
// failed row ends this worker and stops the others: the other bit counts would fail alike.
void TSweepRunner::Work(Networks& networks) {
    SweepSetup setup;
    setup.Coder.BlockX = settings_.BlockX;
    setup.Coder.BlockY = settings_.BlockY;
    setup.Levels = {settings_.Levels};
    setup.Coder.Coding = choices_;
    setup.Coders = coders_;
    SweepControl control;
    control.Cancel = workers_.StopFlag();
    while (!control.Cancel->load()) {
        const int bits = nextBits_.fetch_add(1);
        if (bits > lastBits_) break;
        setup.FirstBits = setup.LastBits = bits;
        for (SweepRow& row : RunSweep(setup, source_, networks.Encoding, networks.Decoding, control).Rows)
            workers_.Post(std::move(row));
    }
}

void TSweepRunner::Received(SweepRow& row) {
    const auto at = std::upper_bound(rows_.begin(), rows_.end(), row.Bits,
                                     [](int bits, const SweepRow& r) { return bits < r.Bits; });
    // A bit count's rows come together, in the coders' order: each goes after those of its bits.
    const auto index = static_cast<int>(at - rows_.begin());
    rows_.insert(at, std::move(row));
    emit RowAdded(index);
}

void TSweepRunner::Ended(const std::string& error) {
    error_ = QString::fromStdString(error);
    cancelled_ = static_cast<int>(rows_.size()) < total_;
    emit Finished();
}
