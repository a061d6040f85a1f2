// The passes on one and on two threads against the passes read plainly, block after block,
// with the reference engine: the same weights, PatternCount and restart, the same picture,
// error and neurons, to the last bit.
#include "coder/pass_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "coder/blocks.h"
#include "engine/kavo_kernels.h"
#include "engine/kavo_network.h"
#include "test_helpers.h"
#include "tests/coder/plain_compress.h"
#include "tests/engine/reference_engine.h"
#include "tests/test_common.h"

namespace {

using Progress = std::vector<std::pair<int, int>>;

// The training pass read plainly: every block in block order, the coding network, the
// rounded code, the decoding network.
void ReferenceTrain(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, const PassSettings& settings,
                    int cycles, bool& startRequest, Progress& progress) {
    const int mid = MiddleLayer(encoding);
    const double step = 1 / (QuantizationLevels(settings.Bits) - 1);
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(LayerSize(decoding, 0));
    progress.emplace_back(0, cycles);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        BlockGrid(source, settings.BlockX, settings.BlockY).ForEach([&](int bx, int by) {
            FillBlockClamped(source, bx, by, settings.BlockX, settings.BlockY, block);
            ReferenceLearn(encoding, block, block, startRequest ? 0 : 1);
            FillCode(encoding.Layers[mid], code, [step](double output) { return RoundedCode(output, step); });
            ReferenceLearn(decoding, code, block, startRequest ? 0 : 1);
            startRequest = false;
        });
        progress.emplace_back(cycle + 1, cycles);
    }
}

Picture Coffee() { return ReadBmp24(TestPicturePath("coffee-128.bmp")); }

// A coding and a decoding network, and a second pair with the same values.
struct NetworkPairs {
    KAVO_NETWORK Encoding;
    KAVO_NETWORK Decoding;
    KAVO_NETWORK EncodingCopy;
    KAVO_NETWORK DecodingCopy;

    NetworkPairs(const char* coding, const char* decoding) {
        Encoding.Build(coding);
        Decoding.Build(decoding);
        FillNetwork(Encoding, 1);
        FillNetwork(Decoding, 2);
        ReferenceCopyNetwork(Encoding, EncodingCopy);
        ReferenceCopyNetwork(Decoding, DecodingCopy);
    }

    void ExpectAlike() const {
        EXPECT_EQ(NetworkDifference(Encoding, EncodingCopy), "") << "coding network";
        EXPECT_EQ(NetworkDifference(Decoding, DecodingCopy), "") << "decoding network";
    }
};

struct PassCase {
    const char* coding;
    const char* decoding;
    int blockX;
    int blockY;
    int bits;
    int cycles;
    bool start;
    bool small;  // the 10 x 10 picture instead of the 128 x 128 one
};

std::string Describe(const PassCase& c) {
    return std::string(c.coding) + " / " + c.decoding + " blocks " + std::to_string(c.blockX) + "x" +
           std::to_string(c.blockY) + " bits " + std::to_string(c.bits) + " cycles " + std::to_string(c.cycles) +
           (c.start ? " start" : "") + (c.small ? " small" : "");
}

// The window's shapes, the large blocks, edge blocks (128 is no multiple of 3), a code
// layer without neurons, a coding network larger than the block, and a picture too small
// for the second thread.
const PassCase PassCases[] = {
    {"12-15-8-15-12", "8-15-12", 2, 2, 4, 2, true, false},  {"12-8-12", "8-12", 2, 2, 8, 2, false, false},
    {"48-24-8-24-48", "8-24-48", 4, 4, 4, 4, true, false},  {"27-6-27", "6-27", 3, 3, 1, 3, true, false},
    {"12-15-0-15-12", "0-15-12", 2, 2, 4, 1, false, false}, {"5-3-0-2", "2-5", 1, 1, 3, 1, true, false},
    {"12-15-8-15-12", "8-15-12", 2, 2, 4, 3, true, true},
};

// The threads a pass is told to use, and the engine's kernel set it runs on (restored when
// the test ends).
struct PassRun {
    int Threads;
    KAVO_KERNELS Kernels;
};

class PassThreadsTest : public ::testing::TestWithParam<PassRun> {
protected:
    void SetUp() override {
        if (SelectKernels(GetParam().Kernels) != GetParam().Kernels)
            GTEST_SKIP() << "kernel set not available on this processor";
    }
    void TearDown() override { SelectKernels(Before); }

private:
    KAVO_KERNELS Before = ActiveKernels();
};

TEST_P(PassThreadsTest, TrainingGivesThePlainPassBits) {
    const int threads = GetParam().Threads;
    const Picture coffee = Coffee();
    const Picture small = ReadBmp24(TestPicturePath("tiny-10x10.bmp"));
    for (const PassCase& c : PassCases) {
        SCOPED_TRACE(Describe(c));
        const Picture& source = c.small ? small : coffee;
        NetworkPairs nets(c.coding, c.decoding);
        const PassSettings settings = Settings(c.blockX, c.blockY, c.bits);

        bool plainStart = c.start;
        Progress plainProgress;
        SeedRandom(77);
        ReferenceTrain(nets.EncodingCopy, nets.DecodingCopy, source, settings, c.cycles, plainStart, plainProgress);

        bool start = c.start;
        Progress progress;
        SeedRandom(77);
        const TrainResult result = TrainPassOn(
            nets.Encoding, nets.Decoding, source, settings, c.cycles, start,
            [&](int done, int total) { progress.emplace_back(done, total); }, threads);
        EXPECT_TRUE(result.Ran);
        nets.ExpectAlike();
        EXPECT_FALSE(start);
        EXPECT_EQ(progress, plainProgress);
        EXPECT_TRUE(SameBits(result.PatternCount, nets.EncodingCopy.PatternCount));
    }
}

TEST_P(PassThreadsTest, CompressionGivesThePlainPassBits) {
    const int threads = GetParam().Threads;
    const Picture coffee = Coffee();
    const Picture small = ReadBmp24(TestPicturePath("tiny-10x10.bmp"));
    for (const PassCase& c : PassCases) {
        // The destination as large as the source, and one smaller than it.
        for (int cut : {0, 27}) {
            SCOPED_TRACE(Describe(c) + " destination cut by " + std::to_string(cut));
            const Picture& source = c.small ? small : coffee;
            NetworkPairs nets(c.coding, c.decoding);
            const PassSettings settings = Settings(c.blockX, c.blockY, c.bits);
            Picture plainPicture;
            plainPicture.Reset(std::max(source.Width - cut, 1), std::max(source.Height - cut / 3, 1));
            Picture picture = plainPicture;
            const CompressResult plain =
                PlainCompress(nets.EncodingCopy, nets.DecodingCopy, source, plainPicture, settings, ReferenceCompute);
            const CompressResult result =
                CompressPassOn(nets.Encoding, nets.Decoding, source, picture, settings, threads);
            EXPECT_TRUE(result.Ran);
            EXPECT_TRUE(SameBits(result.ErrorSum, plain.ErrorSum)) << result.ErrorSum << " vs " << plain.ErrorSum;
            EXPECT_EQ(result.ValueCount, plain.ValueCount);
            EXPECT_TRUE(picture.Rgb == plainPicture.Rgb);
            // The neurons hold what the last block left, and no weight has moved.
            nets.ExpectAlike();
        }
    }
}

// A progress callback that throws ends the pass on the calling thread once the second
// thread has stopped: both networks are as after the cycles before it.
TEST_P(PassThreadsTest, ProgressExceptionEndsThePassAfterWholeCycles) {
    const int threads = GetParam().Threads;
    const Picture source = Coffee();
    NetworkPairs nets("12-15-8-15-12", "8-15-12");
    const PassSettings settings = Settings(2, 2, 4);
    bool plainStart = false;
    Progress plainProgress;
    ReferenceTrain(nets.EncodingCopy, nets.DecodingCopy, source, settings, 2, plainStart, plainProgress);

    bool start = false;
    Progress progress;
    const auto stopAfterTwo = [&](int done, int total) {
        progress.emplace_back(done, total);
        if (done == 2) throw std::runtime_error("stop");
    };
    EXPECT_THROW(TrainPassOn(nets.Encoding, nets.Decoding, source, settings, 5, start, stopAfterTwo, threads),
                 std::runtime_error);
    EXPECT_EQ(progress, (Progress{{0, 5}, {1, 5}, {2, 5}}));
    nets.ExpectAlike();
}

// One network given as both the coding and the decoding network learns as the plain pass
// has it learn: block, then code, one step after the other.
TEST_P(PassThreadsTest, OneNetworkAsBothLearnsAsThePlainPass) {
    const int threads = GetParam().Threads;
    const Picture source = Coffee();
    NetworkPairs nets("12-8-12", "12-8-12");
    const PassSettings settings = Settings(2, 2, 4);
    bool plainStart = true;
    Progress plainProgress;
    SeedRandom(5);
    ReferenceTrain(nets.EncodingCopy, nets.EncodingCopy, source, settings, 2, plainStart, plainProgress);
    bool start = true;
    SeedRandom(5);
    TrainPassOn(nets.Encoding, nets.Encoding, source, settings, 2, start, nullptr, threads);
    EXPECT_EQ(NetworkDifference(nets.Encoding, nets.EncodingCopy), "");
    EXPECT_FALSE(start);
}

// A stop requested from the progress callback after cycle k leaves the networks, the
// restart request and PatternCount of a pass of k cycles; the block counter holds the
// blocks of those cycles, and no progress call follows. A stop after the last cycle cuts
// nothing short.
TEST_P(PassThreadsTest, StopAfterACycleLeavesThePassOfThoseCycles) {
    const int threads = GetParam().Threads;
    const Picture source = Coffee();
    const PassSettings settings = Settings(2, 2, 4);
    const std::int64_t blocks = BlockGrid(source, 2, 2).Count();
    constexpr int Cycles = 3;
    for (int stopAfter = 0; stopAfter <= Cycles; ++stopAfter) {
        for (bool restart : {false, true}) {
            SCOPED_TRACE("stop after " + std::to_string(stopAfter) + (restart ? " with restart" : ""));
            NetworkPairs nets("12-15-8-15-12", "8-15-12");
            bool plainStart = restart;
            Progress plainProgress;
            SeedRandom(31);
            ReferenceTrain(nets.EncodingCopy, nets.DecodingCopy, source, settings, stopAfter, plainStart,
                           plainProgress);

            std::atomic<bool> stop{false};
            std::atomic<std::int64_t> blocksDone{-1};
            bool start = restart;
            Progress progress;
            std::vector<std::int64_t> counted;
            SeedRandom(31);
            const TrainResult result = TrainPassOn(
                nets.Encoding, nets.Decoding, source, settings, Cycles, start,
                [&](int done, int total) {
                    progress.emplace_back(done, total);
                    counted.push_back(blocksDone.load());
                    if (done == stopAfter) stop = true;
                },
                threads, TrainControl{&stop, &blocksDone});
            nets.ExpectAlike();
            EXPECT_EQ(start, plainStart);
            EXPECT_EQ(result.Stopped, stopAfter < Cycles);
            Progress expectedProgress;
            std::vector<std::int64_t> expectedCounts;
            for (int done = 0; done <= stopAfter; ++done) {
                expectedProgress.emplace_back(done, Cycles);
                expectedCounts.push_back(done * blocks);
            }
            EXPECT_EQ(progress, expectedProgress);
            EXPECT_EQ(counted, expectedCounts);
            EXPECT_EQ(blocksDone.load(), stopAfter * blocks);
            EXPECT_TRUE(SameBits(result.PatternCount, nets.EncodingCopy.PatternCount));
        }
    }
}

// Every way of choosing threads on the engine's own kernel set, one and two threads on the
// portable set, and one on the AVX2 set (skipped where the processor does not have it).
INSTANTIATE_TEST_SUITE_P(Threads, PassThreadsTest,
                         ::testing::Values(PassRun{1, ActiveKernels()}, PassRun{2, ActiveKernels()},
                                           PassRun{PassThreadsAuto, ActiveKernels()},
                                           PassRun{1, KAVO_KERNELS::Portable}, PassRun{2, KAVO_KERNELS::Portable},
                                           PassRun{1, KAVO_KERNELS::Avx2}),
                         [](const ::testing::TestParamInfo<PassRun>& info) {
                             const int threads = info.param.Threads;
                             std::string name = threads == PassThreadsAuto
                                                    ? std::string("Auto")
                                                    : std::to_string(threads) + (threads == 1 ? "Thread" : "Threads");
                             if (info.index >= 3)
                                 name += info.param.Kernels == KAVO_KERNELS::Portable ? "Portable" : "Avx2";
                             return name;
                         });

// The learning part alone, on blocks that a callback gives, with nothing to learn or no
// cycles: the progress still runs through, and the restart request stays.
TEST(LearnBlocks, NoBlocksOrNoCyclesLearnNothing) {
    struct Case {
        std::int64_t count;
        int cycles;
    };
    for (const Case& c : {Case{0, 3}, Case{5, 0}}) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::to_string(c.count) + " blocks " + std::to_string(c.cycles) + " cycles " +
                         std::to_string(threads) + " threads");
            NetworkPairs nets("3-2-3", "2-3");
            bool start = true;
            Progress progress;
            int fills = 0;
            LearnBlocks(
                nets.Encoding, nets.Decoding, c.count, [&](std::int64_t, KAVO_DATA&) { ++fills; }, 0.5, c.cycles, start,
                [&](int done, int total) { progress.emplace_back(done, total); }, threads);
            EXPECT_EQ(fills, 0);
            EXPECT_TRUE(start);
            Progress expected;
            for (int done = 0; done <= c.cycles; ++done)
                expected.emplace_back(done, c.cycles);
            EXPECT_EQ(progress, expected);
            nets.ExpectAlike();
        }
    }
}

// A stop requested in the middle of a cycle ends the pass at a block boundary: both
// networks have learnt the same blocks, those of a pass over only the blocks up to the one
// during which the stop came.
TEST(LearnBlocks, StopInACycleEndsBothNetworksAtTheSameBlock) {
    constexpr std::int64_t StopAt = 1000;
    const auto values = [](std::int64_t index, KAVO_DATA& block) {
        for (int i = 0; i < block.Count; ++i)
            block.Values[i] = static_cast<double>((index * 7 + i * 3) % 11) / 10;
    };
    NetworkPairs nets("12-15-8-15-12", "8-15-12");
    bool plainStart = false;
    LearnBlocks(nets.EncodingCopy, nets.DecodingCopy, StopAt + 1, values, 1.0 / 15, 1, plainStart, nullptr, 1);
    KAVO_NETWORK encodingStart;
    KAVO_NETWORK decodingStart;
    ReferenceCopyNetwork(nets.Encoding, encodingStart);
    ReferenceCopyNetwork(nets.Decoding, decodingStart);
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ReferenceCopyNetwork(encodingStart, nets.Encoding);
        ReferenceCopyNetwork(decodingStart, nets.Decoding);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> blocksDone{-1};
        const BlockFill fill = [&](std::int64_t index, KAVO_DATA& block) {
            if (index == StopAt && std::this_thread::get_id() == caller) stop = true;
            values(index, block);
        };
        bool start = false;
        Progress progress;
        const bool stopped = LearnBlocks(
            nets.Encoding, nets.Decoding, 5000, fill, 1.0 / 15, 2, start,
            [&](int done, int total) { progress.emplace_back(done, total); }, threads,
            TrainControl{&stop, &blocksDone});
        EXPECT_TRUE(stopped);
        nets.ExpectAlike();
        EXPECT_EQ(nets.Decoding.PatternCount, StopAt + 1);
        EXPECT_EQ(blocksDone.load(), StopAt + 1);
        EXPECT_EQ(progress, (Progress{{0, 2}}));
    }
}

// Without blocks the cycles only count, and a stop request still ends them: a pass of
// endless cycles without a picture must not run on for ever.
TEST(LearnBlocks, StopEndsCyclesWithoutBlocks) {
    NetworkPairs nets("12-8-12", "8-12");
    std::atomic<bool> stop{false};
    bool start = false;
    Progress progress;
    const bool stopped = LearnBlocks(
        nets.Encoding, nets.Decoding, 0, [](std::int64_t, KAVO_DATA&) {}, 0.5, 1'000'000'000, start,
        [&](int done, int total) {
            progress.emplace_back(done, total);
            if (done == 3) stop = true;
        },
        PassThreadsAuto, TrainControl{&stop, nullptr});
    EXPECT_TRUE(stopped);
    EXPECT_EQ(progress, (Progress{{0, 1'000'000'000}, {1, 1'000'000'000}, {2, 1'000'000'000}, {3, 1'000'000'000}}));
    nets.ExpectAlike();
}

// An exception on the second thread ends the pass and reaches the caller.
TEST(LearnBlocks, ExceptionOfTheSecondThreadReachesTheCaller) {
    NetworkPairs nets("12-8-12", "8-12");
    const std::thread::id caller = std::this_thread::get_id();
    const BlockFill fill = [&](std::int64_t index, KAVO_DATA& block) {
        if (index == 1000 && std::this_thread::get_id() != caller) throw std::runtime_error("second thread");
        for (int i = 0; i < block.Count; ++i)
            block.Values[i] = 0.25;
    };
    bool start = false;
    try {
        LearnBlocks(nets.Encoding, nets.Decoding, 5000, fill, 1.0 / 15, 2, start, nullptr, 2);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "second thread");
    }
    // The decoding network stopped at the block that failed.
    EXPECT_EQ(nets.Decoding.PatternCount, 1000);
}

}  // namespace
