// The ring of codes between the two threads of the training pass: every code arrives once,
// in order, however often the ring wraps around, and neither side waits for ever when the
// other one ends early.
#include "coder/code_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The value `i` of code number `code`: distinct for every code and entry.
double ValueOf(std::uint64_t code, int i) { return static_cast<double>(code) * 100 + i + 0.25; }

// Writes `codes` codes, then closes the ring; stops early (and still closes) when the
// reader gave up. Returns the codes pushed.
std::uint64_t WriteCodes(CodeRing& ring, int codeSize, std::uint64_t codes) {
    for (std::uint64_t c = 0; c < codes; ++c) {
        double* slot = ring.Slot();
        if (slot == nullptr) break;
        for (int i = 0; i < codeSize; ++i)
            slot[i] = ValueOf(c, i);
        ring.Push();
    }
    ring.Close();
    return ring.Pushed();
}

struct RingCase {
    const char* name;
    int codeSize;
    std::uint64_t entries;
    std::uint64_t codes;
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class CodeRingOrder : public ::testing::TestWithParam<RingCase> {};

// A reader on a thread of its own takes every code in the order written, the last one
// included, and then hears that no code follows.
TEST_P(CodeRingOrder, EveryCodeArrivesOnceInOrder) {
    const RingCase c = GetParam();
    CodeRing ring(c.codeSize, c.entries);
    std::vector<std::string> wrong;
    std::uint64_t read = 0;
    std::thread reader([&] {
        for (const double* code = ring.Front(); code != nullptr; code = ring.Front()) {
            for (int i = 0; i < c.codeSize; ++i)
                if (code[i] != ValueOf(read, i) && wrong.size() < 5)
                    wrong.push_back("code " + std::to_string(read) + " entry " + std::to_string(i));
            ++read;
            ring.Pop();
        }
    });
    EXPECT_EQ(WriteCodes(ring, c.codeSize, c.codes), c.codes);
    reader.join();
    EXPECT_EQ(read, c.codes);
    EXPECT_TRUE(wrong.empty()) << wrong.front();
}

// One entry (every code waits for the one before), a ring that wraps around many times
// and stops in the middle of a round, the training pass's own size, and no codes at all.
INSTANTIATE_TEST_SUITE_P(Rings, CodeRingOrder,
                         ::testing::Values(RingCase{"OneEntry", 3, 1, 500}, RingCase{"WrapsAround", 8, 64, 10037},
                                           RingCase{"PassSize", 8, CodeRing::EntriesFor(8), 40000},
                                           RingCase{"NoCodes", 8, 64, 0}),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

// Drain returns only when the reader has used and popped every code written so far, so the
// writer may then look at what the reader built (as the pass does at the end of a cycle and
// on a stop request); codes written after it go on as before.
TEST(CodeRing, DrainWaitsUntilTheReaderHasUsedEveryCode) {
    CodeRing ring(2, 16);
    std::atomic<std::uint64_t> used{0};
    std::thread reader([&] {
        for (const double* code = ring.Front(); code != nullptr; code = ring.Front()) {
            if (code[0] == ValueOf(used.load(), 0)) used.fetch_add(1);
            ring.Pop();
        }
    });
    std::uint64_t written = 0;
    for (std::uint64_t round : {5, 40, 1}) {
        for (std::uint64_t c = 0; c < round; ++c, ++written) {
            double* slot = ring.Slot();
            ASSERT_NE(slot, nullptr);
            slot[0] = ValueOf(written, 0);
            slot[1] = 0;
            ring.Push();
        }
        EXPECT_TRUE(ring.Drain());
        EXPECT_EQ(used.load(), written);
    }
    ring.Close();
    reader.join();
    EXPECT_EQ(used.load(), written);
}

// The writer ends early (an exception on its side closes the ring on the way out): the
// reader still gets every code written before, then nullptr instead of waiting.
TEST(CodeRing, ReaderEndsWhenTheWriterStopsEarly) {
    CodeRing ring(4, 64);
    std::uint64_t read = 0;
    std::thread reader([&] {
        for (const double* code = ring.Front(); code != nullptr; code = ring.Front()) {
            read += code[3] == ValueOf(read, 3) ? 1 : 0;
            ring.Pop();
        }
    });
    try {
        for (std::uint64_t c = 0;; ++c) {
            if (c == 100) throw std::runtime_error("writer failed");
            double* slot = ring.Slot();
            for (int i = 0; i < 4; ++i)
                slot[i] = ValueOf(c, i);
            ring.Push();
        }
    } catch (const std::runtime_error&) {
        ring.Close();
    }
    reader.join();
    EXPECT_EQ(read, 100u);
}

// The reader gives up (an exception on its side): a writer waiting for room, or in Drain,
// hears it instead of waiting for ever.
TEST(CodeRing, WriterStopsWaitingWhenTheReaderGivesUp) {
    for (bool drain : {false, true}) {
        SCOPED_TRACE(drain ? "drain" : "room");
        CodeRing ring(1, 8);
        std::thread reader([&] {
            for (int taken = 0; taken < 3; ++taken) {
                ASSERT_NE(ring.Front(), nullptr);
                ring.Pop();
            }
            ring.GiveUp();
        });
        if (drain) {
            for (int c = 0; c < 5; ++c) {
                *ring.Slot() = c;
                ring.Push();
            }
            EXPECT_FALSE(ring.Drain());
        } else {
            EXPECT_LT(WriteCodes(ring, 1, 1000), 1000u);
        }
        reader.join();
    }
}

}  // namespace
