// The file's decoder a batch of blocks at a time, as the reader's threads rebuild blocks:
// every block gets exactly the values the one-block decoder gives it, for the network (also
// with an empty hidden layer, and with a linear output layer) and the linear baseline, in a full batch and in one that is
// only partly used.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/file_layout.h"

namespace {

struct BatchCase {
    const char* Name;
    CoderKind Coder;
    std::vector<int> Layers;
    KAVO_ACTIVATION Output = KAVO_ACTIVATION::Logistic;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.Name; }

class StoredBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(StoredBatch, GivesEveryBlockTheOneBlockValues) {
    const BatchCase& c = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> weight(-2.0, 2.0), level(0.0, 1.0);
    std::vector<double> values(static_cast<std::size_t>(NetworkValues(c.Layers, 1 << 20)));
    for (double& v : values)
        v = weight(random);
    StoredBlockDecoder decoder(c.Coder, c.Layers, values, c.Output);
    StoredBatchDecoder batch(decoder);
    const int codeSize = c.Layers.front();
    const int outputs = c.Layers.back();
    ASSERT_EQ(batch.CodeSize(), codeSize);

    for (int used : {BlockBatch, 5}) {
        SCOPED_TRACE("blocks in the batch " + std::to_string(used));
        std::vector<std::vector<double>> codes(static_cast<std::size_t>(used));
        for (int item = 0; item < used; ++item)
            for (int q = 0; q < codeSize; ++q) {
                codes[static_cast<std::size_t>(item)].push_back(level(random));
                batch.SetCode(item, q, codes[static_cast<std::size_t>(item)].back());
            }
        batch.Run();
        KAVO_DATA code(codeSize), one;
        for (int item = 0; item < used; ++item) {
            for (int q = 0; q < codeSize; ++q)
                code.Values[q] = codes[static_cast<std::size_t>(item)][static_cast<std::size_t>(q)];
            decoder.Decode(code, one);
            ASSERT_EQ(one.Count, outputs);
            const BlockValues rebuilt = batch.Rebuilt(item);
            ASSERT_EQ(rebuilt.Count, outputs);
            for (int k = 0; k < outputs; ++k)
                ASSERT_EQ(rebuilt.At(k), one.Values[k]) << "item " << item << ", value " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, StoredBatch,
                         testing::Values(BatchCase{"Network", CoderKind::Network, {6, 12, 27}},
                                         BatchCase{"NetworkTwoHidden", CoderKind::Network, {3, 7, 5, 12}},
                                         BatchCase{"NetworkEmptyHidden", CoderKind::Network, {2, 0, 6}},
                                         BatchCase{"NetworkLinearOutput", CoderKind::Network, {6, 12, 27},
                                                   KAVO_ACTIVATION::Clamped},
                                         BatchCase{"Linear", CoderKind::Pca, {6, 27}},
                                         BatchCase{"LinearOneEntry", CoderKind::Pca, {1, 3}}),
                         [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.Name); });

}  // namespace
