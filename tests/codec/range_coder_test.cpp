// The range coder with adaptive models on its own: streams come back symbol for symbol,
// the decoder takes exactly the bytes the encoder wrote, and skewed streams get short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/range_coder.h"
#include "tests/codec/codec_test_helpers.h"

namespace {



class RangeCoderTable : public testing::TestWithParam<StreamCase> {};

TEST_P(RangeCoderTable, StreamComesBackWhole) {
    const StreamCase& c = GetParam();
    const std::vector<int> symbols = SkewedSymbols(c);
    std::vector<std::uint8_t> bytes;
    RangeEncoder encoder(bytes);
    AdaptiveModels models(static_cast<std::size_t>(c.Models), c.Symbols);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        models[i % static_cast<std::size_t>(c.Models)].Encode(encoder, symbols[i]);
    encoder.Finish();

    // Within 2 % (and a few bytes) of the stream's entropy under its own distribution.
    const double bits = EntropyBits(c, symbols);
    EXPECT_LE(bytes.size(), bits / 8 * 1.02 + 8.0 + 4.0 * c.Symbols * c.Models) << "entropy " << bits / 8 << " bytes";

    RangeDecoder decoder(bytes);
    AdaptiveModels readers(static_cast<std::size_t>(c.Models), c.Symbols);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        int symbol = -1;
        ASSERT_TRUE(readers[i % static_cast<std::size_t>(c.Models)].Decode(decoder, symbol)) << "symbol " << i;
        ASSERT_EQ(symbol, symbols[i]) << "symbol " << i;
    }
    EXPECT_EQ(decoder.Consumed(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Streams, RangeCoderTable,
                         testing::Values(StreamCase{"Empty", 17, 0, 0, 1}, StreamCase{"OneSymbol", 2, 1, 0, 1},
                                         StreamCase{"TwoSymbolsUniform", 2, 20000, 0, 1},
                                         StreamCase{"SeventeenLevelsSkewed", 17, 100000, 0.7, 1},
                                         StreamCase{"AllOneSymbolLongEnoughToRescale", 3, 200000, 40, 1},
                                         StreamCase{"EightBitLevelsUniform", 257, 50000, 0, 1},
                                         StreamCase{"EightBitLevelsSkewedManyModels", 257, 60000, 0.05, 8}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.Name); });

// A stream the encoder cannot have written is noticed rather than decoded past: the code
// 0xFFFFFFFF divided by (0xFFFFFFFF / 3) gives position 3 of a total of 3.
TEST(RangeDecoder, PositionPastTheTotalIsRefused) {
    std::uint32_t position = 0;
    const std::vector<std::uint8_t> allOnes(8, 0xFF);
    RangeDecoder ones(allOnes);
    EXPECT_FALSE(ones.Target(3, position));
    EXPECT_EQ(position, 3u);
    const std::vector<std::uint8_t> none;
    RangeDecoder zeros(none);
    EXPECT_TRUE(zeros.Target(5, position));
    EXPECT_EQ(position, 0u);
}

}  // namespace
