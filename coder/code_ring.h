// Codes on their way from one thread to another: the coding network's thread writes the
// code of each block, the decoding network's thread takes them in the same order.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/kavo_memory.h"

// A ring of codes of one size between exactly one writing and one reading thread. Each side
// publishes its count in batches and reads the other's only when the one it knows has run
// out, so that the counts do not travel between the cores with every code: a count that the
// other core is watching costs the writing core a trip between the cores to change, and on
// x86 the stores behind it wait for that trip. The ring is long enough for the writer to run
// ahead by milliseconds of work while the reader waits for a core that other programs hold.
class CodeRing {
public:
    // Room for `entries` codes (at least 1) of `codeSize` values each (at least 1 is kept).
    CodeRing(int codeSize, std::uint64_t entries);

    // The entries a ring takes for codes of `codeSize` values: up to 16384 codes, 8 MB at
    // most, at least 64.
    static std::uint64_t EntriesFor(int codeSize);

    // ---- the writing thread ----
    // Where the next code goes, after waiting for room; nullptr once the reader has given up.
    double* Slot();
    // The code written at Slot() is complete.
    void Push();
    // Makes every pushed code visible and waits until the reader has taken all of them;
    // false when the reader gave up first.
    bool Drain();
    // Codes pushed so far.
    std::uint64_t Pushed() const { return Written; }

    // ---- the reading thread ----
    // The next code in order, after waiting for it; nullptr once the writer has closed the
    // ring and every code pushed before has been taken.
    const double* Front();
    // The front code has been used: its entry may take a new code, and Drain counts it.
    void Pop();

    // ---- either thread ----
    // The writer: no code follows. Every code pushed before is still read.
    void Close();
    // The reader: no code will be taken any more; the writer's waits end.
    void GiveUp();

private:
    std::uint64_t Index(std::uint64_t code) const { return code % Entries * CodeSize; }
    void Publish();

    // Read by both threads, written by neither once made.
    const std::uint64_t CodeSize;
    const std::uint64_t Entries;
    const std::uint64_t PublishEvery;
    const KavoMemory::OwnedBlock Codes;
    // The writer's own counts, on a cache line of their own.
    alignas(64) std::uint64_t Written = 0;
    std::uint64_t Published = 0;
    std::uint64_t KnownTaken = 0;
    bool ReaderGone = false;
    // The reader's own counts, likewise.
    alignas(64) std::uint64_t Taken = 0;
    std::uint64_t KnownMade = 0;
    // Shared, each on a cache line of its own.
    alignas(64) std::atomic<std::uint64_t> Produced{0};
    alignas(64) std::atomic<std::uint64_t> Consumed{0};
    alignas(64) std::atomic<bool> Closed{false};
    std::atomic<bool> GivenUp{false};
};
