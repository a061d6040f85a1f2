#include "coder/code_ring.h"

#include <algorithm>

#include "coder/second_thread.h"

CodeRing::CodeRing(int codeSize, std::uint64_t entries)
    : CodeSize(static_cast<std::uint64_t>(std::max(codeSize, 1))),
      Entries(std::max<std::uint64_t>(entries, 1)),
      Codes(KavoMemory::NewBlock(static_cast<std::int64_t>(CodeSize * Entries))),
      Stage(KavoMemory::NewBlock(static_cast<std::int64_t>(CodeSize * PublishEvery))) {}

std::uint64_t CodeRing::EntriesFor(int codeSize) {
    constexpr std::uint64_t RingBytes = std::uint64_t{8} << 20;
    const std::uint64_t perCode = sizeof(double) * static_cast<std::uint64_t>(std::max(codeSize, 1));
    return std::clamp<std::uint64_t>(RingBytes / perCode, 64, 16384);
}

double* CodeRing::Slot() {
    if (Staged == PublishEvery && !Flush()) return nullptr;
    if (ReaderGone || GivenUp.load(std::memory_order_relaxed)) return nullptr;
    return Stage.get() + Staged * CodeSize;
}

void CodeRing::Push() { ++Staged; }

bool CodeRing::Flush() {
    for (std::uint64_t moved = 0; moved < Staged;) {
        if (Made - KnownTaken >= Entries) {
            // Full as far as the writer knows: the reader must have taken code Made - Entries.
            const std::uint64_t needed = Made - Entries + 1;
            PublishMade();
            WaitUntil([&] {
                KnownTaken = Consumed.load(std::memory_order_acquire);
                return KnownTaken >= needed || GivenUp.load(std::memory_order_acquire);
            });
            if (KnownTaken < needed) {
                ReaderGone = true;
                Staged = 0;
                return false;
            }
        }
        const std::uint64_t count = std::min(Entries - (Made - KnownTaken), Staged - moved);
        for (std::uint64_t c = 0; c < count; ++c, ++moved, ++Made)
            std::copy_n(Stage.get() + moved * CodeSize, CodeSize, Codes.get() + Index(Made));
    }
    Staged = 0;
    PublishMade();
    return true;
}

bool CodeRing::Drain() {
    if (!Flush()) return false;
    WaitUntil([&] {
        KnownTaken = Consumed.load(std::memory_order_acquire);
        return KnownTaken >= Made || GivenUp.load(std::memory_order_acquire);
    });
    return KnownTaken >= Made;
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
    Flush();
    Closed.store(true, std::memory_order_release);
}

void CodeRing::GiveUp() { GivenUp.store(true, std::memory_order_release); }
