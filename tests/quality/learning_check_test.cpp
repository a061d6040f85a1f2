// The word that learning has failed: the rebuilt picture against the flat picture of the
// source's mean colour, and codes that barely vary, only in a picture with something to code.
#include "quality/learning_check.h"

#include <gtest/gtest.h>

#include "engine/kavo_network.h"

namespace {

// A picture of `width` x 8 pixels: left half dark, right half light (or all one grey).
Picture Halves(int width, bool flat) {
    Picture picture;
    picture.Reset(width, 8, 128);
    if (!flat)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    picture.PixelAt(x, y)[c] = static_cast<std::uint8_t>(x < width / 2 ? 20 + 10 * c : 220 - 10 * c);
    return picture;
}

PassSettings TwoByTwo() {
    PassSettings settings;
    settings.BlockX = settings.BlockY = 2;
    settings.Bits = 4;
    return settings;
}

TEST(LearningCheck, ARebuiltPictureWorseThanTheFlatOneHasFailed) {
    KAVO_NETWORK encoding;
    encoding.Build("12-6-3-6-12");
    // A network whose code follows the block's brightness: the first input's weight drives it.
    for (int L = 1; L < encoding.LayerCount; ++L)
        for (int n = 0; n < encoding.Layers[L].NeuronCount; ++n) {
            KAVO_NEURON& neuron = encoding.Layers[L].Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = k == 0 ? 8.0 : 0.0;
            neuron.Bias = 4.0;
        }
    const Picture source = Halves(16, false);
    const LearningCheck exact = CheckLearning(encoding, source, source, TwoByTwo());
    EXPECT_FALSE(exact.Failed());
    EXPECT_EQ(exact.Mse, 0);
    EXPECT_GT(exact.FlatMse, 0);
    EXPECT_LT(exact.SteadiestShare, SteadyCodeShare);

    // The halves swapped are further from the source than the flat grey of its mean.
    Picture swapped = source;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                swapped.PixelAt(x, y)[c] = source.PixelAt(15 - x, y)[c];
    const LearningCheck worse = CheckLearning(encoding, source, swapped, TwoByTwo());
    EXPECT_TRUE(worse.WorseThanFlat);
    EXPECT_TRUE(worse.Failed());
    EXPECT_NE(LearningFailureText(worse).find("plochý obrázek"), std::string::npos);
}

TEST(LearningCheck, OneCodeForEveryBlockFailsOnlyWhereThereIsSomethingToCode) {
    KAVO_NETWORK encoding;
    encoding.Build("12-6-3-6-12");
    // Every weight 0: every block takes the code of the biases alone.
    for (int L = 1; L < encoding.LayerCount; ++L)
        for (int n = 0; n < encoding.Layers[L].NeuronCount; ++n) {
            KAVO_NEURON& neuron = encoding.Layers[L].Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = 0.0;
        }
    const Picture halves = Halves(16, false);
    const LearningCheck steady = CheckLearning(encoding, halves, halves, TwoByTwo());
    EXPECT_EQ(steady.SteadiestShare, 1.0);
    EXPECT_TRUE(steady.CodesBarelyVary);
    EXPECT_FALSE(steady.WorseThanFlat);
    EXPECT_NE(LearningFailureText(steady).find("kódy bloků"), std::string::npos);

    const Picture flat = Halves(16, true);
    const LearningCheck nothing = CheckLearning(encoding, flat, flat, TwoByTwo());
    EXPECT_FALSE(nothing.CodesBarelyVary);
    EXPECT_FALSE(nothing.Failed());
    EXPECT_EQ(LearningFailureText(nothing), "");

    const LearningCheck empty = CheckLearning(encoding, Picture{}, Picture{}, TwoByTwo());
    EXPECT_FALSE(empty.Failed());
}

}  // namespace
