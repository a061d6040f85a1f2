// Networks started from the linear baseline (linear code and output layers, LearningInit::Pca):
// before any learning they code every block on the baseline's levels and rebuild the picture
// as the baseline's file does, through hidden layers nearly so; learning from there keeps at
// least the baseline's quality. A shape whose hidden layers are narrower than the code starts
// from the fan-in draw, its linear layers set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "codec/choice_encoding.h"
#include "codec/pca_coder.h"
#include "coder/block_coding.h"
#include "coder/network_start.h"
#include "engine/kavo_trainer.h"
#include "quality/measures.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"

namespace {

LearningOptions FromBaseline() {
    LearningOptions options = RecommendedLearning();
    options.Linear = true;
    options.Init = LearningInit::Pca;
    return options;
}

Picture Baseline(const Picture& source, const PassSettings& settings, int codeSize) {
    KAVO_NETWORK encoding, decoding;
    encoding.Build("48-" + std::to_string(codeSize) + "-48");
    decoding.Build(std::to_string(codeSize) + "-48");
    CodingChoices choices;
    choices.Coder = CoderKind::Pca;
    return EncodeWithChoices(encoding, decoding, source, settings, choices).Rebuilt;
}

TEST(NetworkStart, FromTheBaselineCodesOnItsLevelsAndRebuildsAsIt) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    const struct {
        const char* Coding;
        const char* Decoding;
        double Near;  // the share of code entries on the baseline's level at least
        double Worse;  // the squared error at most, against the baseline's
    } shapes[] = {{"48-6-48", "6-48", 0.99, 1.02}, {"48-9-6-9-48", "6-9-48", 0.97, 1.05},
                  {"48-20-9-6-9-20-48", "6-9-20-48", 0.95, 1.08}};
    for (const auto& shape : shapes)
    for (CodeLevels levels : {CodeLevels::Training, CodeLevels::Coding}) {
        SCOPED_TRACE(std::string(shape.Coding) + (levels == CodeLevels::Coding ? ", coding levels" : ", training levels"));
        PassSettings settings = CodecSettings(4, 4, 3, levels);
        settings.Learning = FromBaseline();
        KAVO_NETWORK encoding, decoding;
        encoding.Build(shape.Coding);
        decoding.Build(shape.Decoding);
        RestartNetwork(encoding, settings.Learning);
        RestartNetwork(decoding, settings.Learning);
        ShapeNetworks(encoding, decoding, source, settings);
        EXPECT_EQ(encoding.Activation(MiddleLayer(encoding)), KAVO_ACTIVATION::Clamped);
        EXPECT_EQ(encoding.Activation(encoding.LayerCount - 1), KAVO_ACTIVATION::Clamped);
        EXPECT_EQ(decoding.Activation(decoding.LayerCount - 1), KAVO_ACTIVATION::Clamped);

        // Every code entry of every block on the baseline's level, but for a rare neighbour
        // where the two sums round apart; on the coding levels a coefficient past the top of
        // its range may also take the extra level of an output of 1.
        const PcaCoder baseline(source, 4, 4, 6, static_cast<int>(QuantizationLevels(3)));
        const CodeQuantizer quantizer(levels, 3);
        const BlockGrid grid(source, 4, 4);
        BlockEncoder coder(encoding, quantizer);
        KAVO_DATA block(48);
        std::vector<int> expected;
        int entries = 0, same = 0, far = 0;
        for (std::int64_t first = 0; first < grid.Count(); first += BlockBatch) {
            const int count = static_cast<int>(std::min<std::int64_t>(BlockBatch, grid.Count() - first));
            coder.Code(source, grid, first, count);
            for (int item = 0; item < count; ++item) {
                int bx = 0, by = 0;
                BlockOrigin(grid, first + item, bx, by);
                FillBlockPadded(source, bx, by, 4, 4, block);
                baseline.Levels(block, expected);
                for (int q = 0; q < 6; ++q, ++entries) {
                    const int level = coder.Index(item, q);
                    same += level == expected[static_cast<std::size_t>(q)];
                    far += std::abs(level - expected[static_cast<std::size_t>(q)]) > 1;
                }
            }
        }
        EXPECT_EQ(entries, 32 * 32 * 6);
        EXPECT_EQ(far, 0);
        EXPECT_GT(same, entries * shape.Near);

        // The rebuilt picture: as close to the source as the baseline's (whose decoder rounds
        // where the network's output truncates, and whose codes differ in those few entries).
        const Picture start = [&] {
            Picture destination;
            destination.Reset(source.Width, source.Height);
            CompressPass(encoding, decoding, source, destination, settings);
            return destination;
        }();
        const double pca = MeanSquaredError(source, Baseline(source, settings, 6));
        EXPECT_LT(MeanSquaredError(source, start), pca * shape.Worse);
        EXPECT_GT(MeanSquaredError(source, start), pca * 0.9);
    }
}

// Three cycles of learning from the baseline's start, then the file: it decodes to the
// encoder's picture and stays at least as close to the source as the baseline's.
TEST(NetworkStart, LearningFromTheBaselineKeepsItsQuality) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    PassSettings settings = CodecSettings(4, 4, 4);
    settings.Learning = FromBaseline();
    TrainedNetworks nets("48-6-48", "6-48", source, settings, 3, 1);
    const EncodedPicture encoded = EncodeWithChoices(nets.Encoding, nets.Decoding, source, settings, {});
    EXPECT_TRUE(DecodeCompressed(encoded.File).Rgb == encoded.Rebuilt.Rgb);
    EXPECT_LT(MeanSquaredError(source, encoded.Rebuilt), MeanSquaredError(source, Baseline(source, settings, 6)));
}

// Hidden layers narrower than the code cannot carry it: the fan-in draw, and the linear
// layers where the choice puts them.
TEST(NetworkStart, NarrowHiddenLayersStartFromTheFanInDraw) {
    const Picture source = ReadSamplePicture("coffee-128.bmp");
    PassSettings settings = CodecSettings(4, 4, 4);
    settings.Learning = FromBaseline();
    LearningOptions fanIn = settings.Learning;
    fanIn.Init = LearningInit::FanIn;
    KAVO_NETWORK encoding, decoding, drawn;
    encoding.Build("48-5-6-5-48");
    decoding.Build("6-5-48");
    drawn.Build("48-5-6-5-48");
    SeedRandom(9);
    RestartNetwork(drawn, fanIn);
    SeedRandom(9);
    RestartNetwork(encoding, settings.Learning);
    RestartNetwork(decoding, settings.Learning);
    ShapeNetworks(encoding, decoding, source, settings);
    for (int L = 1; L < encoding.LayerCount; ++L)
        for (int n = 0; n < encoding.Layers[L].NeuronCount; ++n) {
            EXPECT_EQ(encoding.Layers[L].Neurons[n].Bias, drawn.Layers[L].Neurons[n].Bias);
            EXPECT_EQ(encoding.Layers[L].Neurons[n].Weights[0], drawn.Layers[L].Neurons[n].Weights[0]);
        }
    const KAVO_ACTIVATION logistic = KAVO_ACTIVATION::Logistic, clamped = KAVO_ACTIVATION::Clamped;
    const std::vector<KAVO_ACTIVATION> coding = {logistic, logistic, clamped, logistic, clamped};
    const std::vector<KAVO_ACTIVATION> decodingLayers = {logistic, logistic, clamped};
    for (int L = 0; L < encoding.LayerCount; ++L)
        EXPECT_EQ(encoding.Activation(L), coding[static_cast<std::size_t>(L)]) << L;
    for (int L = 0; L < decoding.LayerCount; ++L)
        EXPECT_EQ(decoding.Activation(L), decodingLayers[static_cast<std::size_t>(L)]) << L;
}

}  // namespace
