// rANS with the adaptive cumulative models on their own: streams come back symbol for
// symbol across runs, skewed streams get short, damaged streams are noticed; the vector
// search and update give the plain loops' numbers, and the models keep every symbol codable.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "codec/cdf_models.h"
#include "codec/code_groups.h"
#include "codec/rans_coder.h"
#include "tests/codec/codec_test_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;



Bytes Encoded(const StreamCase& c, const std::vector<int>& symbols) {
    Bytes bytes;
    RansEncoder encoder(bytes, c.RunSymbols);
    CdfModels models(static_cast<std::size_t>(c.Models), c.Symbols);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        models[i % static_cast<std::size_t>(c.Models)].Encode(encoder, symbols[i]);
    encoder.Finish();
    return bytes;
}

// Decodes `length` symbols; false where the decoder says the data cannot be the encoder's.
bool Decoded(const StreamCase& c, const Bytes& bytes, std::vector<int>& symbols) {
    RansDecoder decoder(bytes, c.Length, c.RunSymbols);
    CdfModels models(static_cast<std::size_t>(c.Models), c.Symbols);
    symbols.clear();
    for (int i = 0; i < c.Length; ++i) {
        int symbol = -1;
        models[static_cast<std::size_t>(i % c.Models)].Decode(decoder, symbol);
        EXPECT_GE(symbol, 0);
        EXPECT_LT(symbol, c.Symbols);
        symbols.push_back(symbol);
    }
    return decoder.Finished();
}

class RansTable : public testing::TestWithParam<StreamCase> {};

TEST_P(RansTable, StreamComesBackWhole) {
    const StreamCase& c = GetParam();
    const std::vector<int> symbols = SkewedSymbols(c);
    const Bytes bytes = Encoded(c, symbols);

    // Within the slack (and the states of each run, and the learning of each model) of the
    // stream's entropy under its own distribution.
    const double bits = EntropyBits(c, symbols);
    const double runs = std::ceil(static_cast<double>(c.Length) / c.RunSymbols);
    EXPECT_LE(bytes.size(), bits / 8 * c.Slack + 8.0 * runs + 4.0 * c.Symbols * c.Models) << "entropy " << bits / 8;

    std::vector<int> back;
    EXPECT_TRUE(Decoded(c, bytes, back));
    EXPECT_EQ(back, symbols);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RansTable,
    testing::Values(StreamCase{"Empty", 17, 0, 0, 1, 1 << 16}, StreamCase{"OneSymbol", 2, 1, 0, 1, 1 << 16},
                    StreamCase{"TwoSymbolsUniform", 2, 20000, 0, 1, 1 << 16},
                    StreamCase{"SeventeenLevelsSkewed", 17, 100000, 0.7, 1, 1 << 16},
                    // runs of an odd length: each starts on the first state again
                    StreamCase{"SeventeenLevelsShortOddRuns", 17, 30001, 0.7, 3, 999},
                    StreamCase{"RunsOfOneSymbol", 5, 300, 0.3, 2, 1},
                    StreamCase{"AllOneSymbol", 3, 200000, 40, 1, 1 << 16},
                    StreamCase{"SixteenLevels", 16, 50000, 0.4, 4, 4096},
                    // a model that follows change at 1/128 takes the noise of 257 even levels for
                    // change; the codes of pictures are far from even
                    StreamCase{"EightBitLevelsUniform", 257, 50000, 0, 1, 1 << 16, 1.16},
                    StreamCase{"EightBitLevelsSkewedManyModels", 257, 60000, 0.05, 8, 7000}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.Name); });

// A stream cut short, lengthened, or with a byte changed is never taken for the encoder's:
// the states end off where the encoder began them, or the bytes taken are not the bytes
// given. Every symbol decoded on the way is still one of the model's.
TEST(RansDecoder, DamagedStreamsAreNoticed) {
    const StreamCase c{"Skewed", 17, 20000, 0.5, 4, 5000};
    const Bytes good = Encoded(c, SkewedSymbols(c));
    std::vector<int> back;
    ASSERT_TRUE(Decoded(c, good, back));
    Bytes shorter(good.begin(), good.end() - 1);
    EXPECT_FALSE(Decoded(c, shorter, back));
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(Decoded(c, longer, back));
    EXPECT_FALSE(Decoded(c, Bytes{}, back));
    for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{9}, good.size() / 2, good.size() - 1}) {
        Bytes changed = good;
        changed[at] ^= 0x21;
        EXPECT_FALSE(Decoded(c, changed, back)) << "byte " << at;
    }
    // Far too short: the reading runs past the end, on zeros, and still ends.
    EXPECT_FALSE(Decoded(c, Bytes(good.begin(), good.begin() + 20), back));
}

// A group for every 2^16 entries of the picture, at most one an entry and at most 8; entry q
// in group q % G, the groups' entries adding up to the code.
TEST(CodeGroups, OneForEvery65536EntriesUpToEightAndTheEntries) {
    const struct {
        std::int64_t CodeSize, Blocks;
        int Groups;
    } cases[] = {{0, 1000000, 1}, {8, 25, 1}, {8, 8191, 1}, {8, 8192, 1}, {8, 16384, 2}, {8, 65536, 8},
                 {8, 3000000, 8}, {3, 135300, 3}, {1, 3000000, 1}, {200, 2000, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(GroupsFor(c.CodeSize, c.Blocks), c.Groups) << c.CodeSize << " x " << c.Blocks;
        int entries = 0;
        for (int g = 0; g < c.Groups; ++g)
            entries += GroupEntries(static_cast<int>(c.CodeSize), c.Groups, g);
        EXPECT_EQ(entries, c.CodeSize);
    }
    EXPECT_EQ(GroupEntries(10, 4, 0), 3);
    EXPECT_EQ(GroupEntries(10, 4, 3), 2);
}

TEST(AdaptationWeight, FallsFromALargeFirstStepToAFloor) {
    EXPECT_EQ(AdaptationWeight(0, 17), 524288 / 29);
    EXPECT_EQ(AdaptationWeight(0, 2), 32767);  // capped: the step stays below the distance
    EXPECT_EQ(AdaptationWeight(10, 17), 524288 / 109);
    EXPECT_EQ(AdaptationWeight(255, 17), 512);
    for (int n = 1; n < 256; ++n)
        EXPECT_LE(AdaptationWeight(n, 33), AdaptationWeight(n - 1, 33));
}

// The models' entries after any updates: increasing from 0 to 2^15, so every symbol keeps a
// frequency of at least 1, with the padding past them untouched.
void ExpectSound(const CdfModel& model, int symbols) {
    const std::uint16_t* cum = model.Cumulative();
    EXPECT_EQ(cum[0], 0);
    EXPECT_EQ(cum[symbols], RansTotal);
    for (int i = 0; i < symbols; ++i)
        ASSERT_LT(cum[i], cum[i + 1]) << "entry " << i;
    for (std::int64_t i = symbols + 1; i < CdfModels::RowLength(symbols); ++i)
        ASSERT_EQ(cum[i], 0xFFFF) << "padding " << i;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int FindAvx2(const CdfModel& model, std::uint32_t slot) {
    return cdf_detail::FindAvx2x16(model.Cumulative(), slot);
}
__attribute__((target("avx2"))) void UpdateAvx2(CdfModel& model, int symbols, int weight, int symbol) {
    cdf_detail::UpdateAvx2x16(const_cast<std::uint16_t*>(model.Cumulative()), symbols, weight, symbol);
}
#endif

class CdfKernels : public testing::TestWithParam<int> {};

// Copies of the same models take the same symbols: through the plain loops, the vector code
// every model takes, and, for 16 or 17 symbols, the SSE2 form and (where the processor has
// it) the AVX2 form for them. After every symbol all agree to the entry, and the slots probed
// (the ends among them) find the same symbol in each.
TEST_P(CdfKernels, VectorFormsGiveThePlainNumbers) {
    const int symbols = GetParam();
    CdfModels plain(2, symbols), vector(2, symbols), sse16(2, symbols), avx16(2, symbols);
    std::mt19937 random(static_cast<unsigned>(symbols));
    std::geometric_distribution<int> skewed(0.3);
    std::uniform_int_distribution<int> any(0, symbols - 1);
    std::uniform_int_distribution<std::uint32_t> slots(0, RansTotal - 1);
    bool avx2 = false;
#if defined(__x86_64__)
    avx2 = Cdf16(symbols) && __builtin_cpu_supports("avx2");
#endif
    int coded[2] = {0, 0};
    for (int step = 0; step < 700; ++step) {
        const std::size_t m = static_cast<std::size_t>(step % 2);
        const int symbol = step % 5 == 0 ? any(random) : std::min(skewed(random), symbols - 1);
        CdfModel p = plain[m], v = vector[m], s = sse16[m], w = avx16[m];
        for (int probe = 0; probe < 40; ++probe) {
            const std::uint32_t slot = probe == 0 ? 0 : probe == 1 ? RansTotal - 1 : slots(random);
            const int expected = p.FindPlain(slot);
            ASSERT_EQ(v.Find(slot), expected) << "slot " << slot;
            if (Cdf16(symbols)) {
                ASSERT_EQ(s.Find<CdfKernel::Sse2x16>(slot), expected) << "slot " << slot;
            }
#if defined(__x86_64__)
            if (avx2) {
                ASSERT_EQ(FindAvx2(w, slot), expected) << "slot " << slot;
            }
#endif
        }
        p.UpdatePlain(symbol);
        v.Update(symbol);
        if (Cdf16(symbols)) s.Update<CdfKernel::Sse2x16>(symbol);
#if defined(__x86_64__)
        if (avx2) UpdateAvx2(w, symbols, AdaptationWeight(std::min(coded[m], 255), symbols), symbol);
#endif
        ++coded[m];
        ExpectSound(p, symbols);
        for (int i = 0; i <= symbols; ++i) {
            ASSERT_EQ(v.Cumulative()[i], p.Cumulative()[i]) << "step " << step << " entry " << i;
            if (Cdf16(symbols)) {
                ASSERT_EQ(s.Cumulative()[i], p.Cumulative()[i]) << "step " << step << " entry " << i;
            }
            if (avx2) {
                ASSERT_EQ(w.Cumulative()[i], p.Cumulative()[i]) << "step " << step << " entry " << i;
            }
        }
    }
    if (Cdf16(symbols) && !avx2) GTEST_LOG_(INFO) << "no AVX2 here: its form was not compared";
}

INSTANTIATE_TEST_SUITE_P(Alphabets, CdfKernels, testing::Values(2, 3, 5, 9, 15, 16, 17, 18, 33, 257));

}  // namespace
