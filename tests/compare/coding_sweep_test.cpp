// The coding choices in the measured run and the sweep: the measured picture is the one the
// file decodes to, and the baseline's rows sit beside the networks' at each bit count.
#include <gtest/gtest.h>

#include <stdexcept>

#include "codec/compressed_file.h"
#include "compare/sweep.h"

namespace {

// Each channel follows its own pattern: red rises with x, green repeats every five diagonals, blue
// rises with y. The largest values are 20 * 12 = 240, 4 * 50 = 200 and 13 * 18 = 234, so no cast
// to a byte wraps. The width of 21 is not a multiple of two or four.
Picture Stripes() {
    Picture picture;
    picture.Reset(21, 14);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x * 12);
            p[1] = static_cast<std::uint8_t>((x + y) % 5 * 50);
            p[2] = static_cast<std::uint8_t>(y * 18);
        }
    return picture;
}

TEST(CodingChoicesRun, MeasuredPictureIsTheOneTheFileDecodesTo) {
    const Picture source = Stripes();
    CoderSetup setup;
    setup.Net = "12-6-4";
    setup.Cycles = 2;
    setup.Seed = 5;
    KAVO_NETWORK encoding, decoding;
    TrainCoder(setup, source, encoding, decoding);
    CodingChoices choices;
    // The networks are trained once, and the four combinations below differ only in how they are
    // coded.
    for (CoderKind coder : {CoderKind::Network, CoderKind::Pca}) {
        for (WeightPrecision weights : {WeightPrecision::F16, WeightPrecision::Q8}) {
            SCOPED_TRACE(std::string(CoderName(coder)) + " " + PrecisionName(weights));
            choices.Coder = coder;
            choices.Weights = weights;
            // Tying the search to Q8 runs it both on and off without a third loop.
            choices.Search = weights == WeightPrecision::Q8;
            const CoderMeasures measures = MeasureCoder(encoding, decoding, source, PassSettingsOf(setup), choices);
            EXPECT_TRUE(DecodeCompressed(measures.File).Rgb == measures.Rebuilt.Rgb);
            // Strict bounds: a result of exactly 0 or 100 per cent fails too.
            EXPECT_GT(measures.ErrorPercent, 0);
            EXPECT_LT(measures.ErrorPercent, 100);
        }
    }
}

TEST(CodingChoicesSweep, BaselineRowsFollowTheNetworksAtEachBitCount) {
    const Picture source = Stripes();
    SweepSetup setup;
    setup.Coder.Net = "12-6-4";
    setup.Coder.Cycles = 1;
    setup.Coder.Seed = 8;
    setup.Coder.Coding.Weights = WeightPrecision::F32;
    // Both bounds count: bits 2 and 3 with two coders give the four rows expected below.
    setup.FirstBits = 2;
    setup.LastBits = 3;
    setup.Coders = {CoderKind::Network, CoderKind::Pca};
    KAVO_NETWORK encoding, decoding;
    TrainCoder(setup.Coder, source, encoding, decoding);
    const SweepResult result = RunSweep(setup, source, encoding, decoding);
    // An assertion that stops the test, since rows 1 and 3 are indexed further down.
    ASSERT_EQ(result.Rows.size(), 4u);
    for (std::size_t i = 0; i < result.Rows.size(); ++i) {
        const SweepRow& row = result.Rows[i];
        SCOPED_TRACE(i);
        // Bits change every second row and the coder every row: row 0 is the network at 2 bits,
        // row 1 the baseline at 2, row 2 the network at 3.
        EXPECT_EQ(row.Bits, 2 + static_cast<int>(i / 2));
        EXPECT_EQ(row.Kind, i % 2 == 0 ? CoderKind::Network : CoderKind::Pca);
        PassSettings settings = PassSettingsOf(setup.Coder);
        settings.Bits = row.Bits;
        CodingChoices choices = setup.Coder.Coding;
        choices.Coder = row.Kind;
        const CoderMeasures measures = MeasureCoder(encoding, decoding, source, settings, choices);
        EXPECT_EQ(row.Coder.Bytes, static_cast<std::int64_t>(measures.File.size()));
        // Compared without tolerance, so measuring the same networks with the same settings must
        // repeat to the last bit.
        EXPECT_EQ(row.Coder.Psnr, measures.Psnr);
    }
    const std::string csv = SweepCsv(result.Rows, "stripes");
    // Only the start of the header line is fixed; columns after bytes are free to change.
    EXPECT_EQ(csv.substr(0, csv.find('\n')).find("picture,bits,levels,coder,bytes"), 0u) << csv;

    // The baseline alone with retraining builds the networks for the code size, no more.
    setup.Coders = {CoderKind::Pca};
    setup.Retrain = true;
    // These start empty, unlike the trained pair above. The baseline must still give the earlier
    // rows 1 and 3, its rows at 2 and 3 bits, so its results cannot depend on that training.
    KAVO_NETWORK unused, unusedDecoding;
    const SweepResult alone = RunSweep(setup, source, unused, unusedDecoding);
    ASSERT_EQ(alone.Rows.size(), 2u);
    EXPECT_EQ(alone.Rows[0].Coder.Bytes, result.Rows[1].Coder.Bytes);
    EXPECT_EQ(alone.Rows[1].Coder.Psnr, result.Rows[3].Coder.Psnr);

    setup.Coders.clear();
    EXPECT_THROW(RunSweep(setup, source, encoding, decoding), std::invalid_argument);
}

}  // namespace
