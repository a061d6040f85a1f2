#include "coder/code_ring.h"

#include <algorithm>

#include "coder/second_thread.h"

namespace {

// Codes between two publications of a count: 16 KB of codes, at most 256 and at most a
// quarter of the ring.
std::uint64_t BatchFor(std::uint64_t codeSize, std::uint64_t entries) {
    constexpr std::uint64_t BatchBytes = 16 << 10;
    return std::clamp<std::uint64_t>(std::min(BatchBytes / (sizeof(double) * codeSize), entries / 4), 1, 256);
}

}  // namespace

CodeRing::CodeRing(int codeSize, std::uint64_t entries)
    : CodeSize(static_cast<std::uint64_t>(std::max(codeSize, 1))),
      Entries(std::max<std::uint64_t>(entries, 1)),
      PublishEvery(BatchFor(CodeSize, Entries)),
      Codes(KavoMemory::NewBlock(static_cast<std::int64_t>(CodeSize * Entries))) {}

std::uint64_t CodeRing::EntriesFor(int codeSize) {
    constexpr std::uint64_t RingBytes = std::uint64_t{8} << 20;
    const std::uint64_t perCode = sizeof(double) * static_cast<std::uint64_t>(std::max(codeSize, 1));
    return std::clamp<std::uint64_t>(RingBytes / perCode, 64, 16384);
}

void CodeRing::Publish() {
    if (Published == Written) return;
    Published = Written;
    Produced.store(Written, std::memory_order_release);
}

double* CodeRing::Slot() {
    if (ReaderGone || GivenUp.load(std::memory_order_relaxed)) return nullptr;
    if (Written - KnownTaken >= Entries) {
        // Full as far as the writer knows: the reader must have taken code Written - Entries.
        const std::uint64_t needed = Written - Entries + 1;
        Publish();
        WaitUntil([&] {
            KnownTaken = Consumed.load(std::memory_order_acquire);
            return KnownTaken >= needed || GivenUp.load(std::memory_order_acquire);
        });
        if (KnownTaken < needed) {
            ReaderGone = true;
            return nullptr;
        }
    }
    return Codes.get() + Index(Written);
}

void CodeRing::Push() {
    ++Written;
    if (Written - Published >= PublishEvery) Publish();
}

bool CodeRing::Drain() {
    if (ReaderGone) return false;
    Publish();
    WaitUntil([&] {
        KnownTaken = Consumed.load(std::memory_order_acquire);
        return KnownTaken >= Written || GivenUp.load(std::memory_order_acquire);
    });
    return KnownTaken >= Written;
}

const double* CodeRing::Front() {
    if (Taken == KnownMade) {
        // Closed is looked at before the count, so that a close seen means every code
        // pushed before it is counted.
        bool closed = false;
        WaitUntil([&] {
            closed = Closed.load(std::memory_order_acquire);
            KnownMade = Produced.load(std::memory_order_acquire);
            return KnownMade > Taken || closed;
        });
        if (KnownMade <= Taken) return nullptr;
    }
    return Codes.get() + Index(Taken);
}

void CodeRing::Pop() {
    ++Taken;
    if (Taken % PublishEvery == 0 || Taken == KnownMade) Consumed.store(Taken, std::memory_order_release);
}

void CodeRing::Close() {
    Publish();
    Closed.store(true, std::memory_order_release);
}

void CodeRing::GiveUp() { GivenUp.store(true, std::memory_order_release); }
