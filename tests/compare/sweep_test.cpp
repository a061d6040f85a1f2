// The sweep: rows in order of bits and levels, JPEG and WebP at the coder's file size,
// networks trained anew per bit count only when asked, progress and cancelling, the CSV.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "coder/blocks.h"
#include "compare/sweep.h"

namespace {

// The largest channel values are 22 * 11 = 242, 16 * 15 = 240 and (15 ^ 16) * 8 = 248, so each
// product fits a byte. A larger picture would make the casts wrap and the gradients jump.
Picture SmallPicture() {
    Picture picture;
    picture.Reset(23, 17);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            std::uint8_t* p = picture.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x * 11);
            p[1] = static_cast<std::uint8_t>(y * 15);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 8);
        }
    return picture;
}

// A sweep of bits first..last with a small network trained briefly.
SweepSetup SmallSweep(int firstBits, int lastBits) {
    SweepSetup setup;
    setup.Coder.Net = "12-6-3";
    setup.Coder.Cycles = 2;
    setup.Coder.Seed = 99;
    setup.FirstBits = firstBits;
    setup.LastBits = lastBits;
    return setup;
}

// What the decoding network makes of a few codes: changes whenever its weights do.
std::vector<double> Answers(KAVO_NETWORK& network) {
    // Compute leaves its results in the network's neurons, which is why the network is taken by
    // non-const reference. The weights are read through the outputs they produce, so two calls
    // compare equal as long as nothing retrained or rebuilt the network in between.
    std::vector<double> answers;
    KAVO_DATA input(LayerSize(network, 0)), output;
    for (int i = 0; i < 3; ++i) {
        // The remainder is taken before the multiplication, so the inputs cycle through 0, 0.25,
        // 0.5 and 0.75. The offset i shifts the cycle and gives three different inputs.
        for (int k = 0; k < input.Count; ++k)
            input.Values[k] = (k + i) % 4 * 0.25;
        network.Compute(input, output);
        answers.insert(answers.end(), output.Values, output.Values + output.Count);
    }
    return answers;
}

void ExpectReferencesAtCoderSize(const Picture& source, const SweepRow& row) {
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        SCOPED_TRACE(CodecName(codec));
        const RatePoint& point = row.Reference(codec);
        // The expected reference is searched again from the row's own byte count. A sweep that
        // aimed at the size of another row, or at a nominal bit rate, would land on another
        // quality or size here.
        const CodedPicture nearest = CodeNearestSize(codec, source, row.Coder.Bytes);
        EXPECT_EQ(point.Quality, nearest.Quality);
        EXPECT_EQ(point.Bytes, static_cast<std::int64_t>(nearest.Bytes.size()));
        // The 8.0 makes the division a floating one. SmallPicture has 23 * 17 = 391 pixels, so a
        // file of 391 bytes is 8 bits per pixel.
        EXPECT_DOUBLE_EQ(point.Bpp, point.Bytes * 8.0 / (source.Width * source.Height));
    }
}

TEST(Sweep, TrainedNetworksCodeAtEveryBitCountAndKeepTheirWeights) {
    const Picture source = SmallPicture();
    SweepSetup setup = SmallSweep(2, 3);
    setup.Levels = {CodeLevels::Training, CodeLevels::Coding};
    KAVO_NETWORK encoding, decoding;
    TrainCoder(setup.Coder, source, encoding, decoding);
    // The answers are taken before the sweep, as the sweep gets the networks by reference and
    // could change them.
    const std::vector<double> before = Answers(decoding);

    const SweepResult result = RunSweep(setup, source, encoding, decoding);
    EXPECT_FALSE(result.Cancelled);
    ASSERT_EQ(result.Rows.size(), 4u);
    // Bits form the outer loop and levels the inner one, in the order in which setup.Levels lists
    // them.
    const std::pair<int, CodeLevels> order[] = {
        {2, CodeLevels::Training}, {2, CodeLevels::Coding}, {3, CodeLevels::Training}, {3, CodeLevels::Coding}};
    for (std::size_t i = 0; i < 4; ++i) {
        const SweepRow& row = result.Rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.Bits, order[i].first);
        EXPECT_EQ(row.Levels, order[i].second);
        // Everything but bits and levels comes from the coder's own setup. The networks were
        // trained once, so each row differs from the others by these two settings alone.
        PassSettings settings = PassSettingsOf(setup.Coder);
        settings.Bits = row.Bits;
        settings.Levels = row.Levels;
        const CoderMeasures measures = MeasureCoder(encoding, decoding, source, settings);
        EXPECT_EQ(row.Coder.Bytes, static_cast<std::int64_t>(measures.File.size()));
        // Exact equality is meant: the same networks, picture and settings must repeat the same
        // arithmetic, so a tolerance would hide a setting the sweep failed to pass on.
        EXPECT_EQ(row.Coder.Psnr, measures.Psnr);
        EXPECT_EQ(row.Coder.Ssim, measures.Ssim);
        ExpectReferencesAtCoderSize(source, row);
    }
    EXPECT_EQ(Answers(decoding), before);
}

TEST(Sweep, RetrainTrainsEachBitCountFromTheSeed) {
    const Picture source = SmallPicture();
    SweepSetup setup = SmallSweep(1, 2);
    setup.Retrain = true;
    KAVO_NETWORK unused, unusedDecoding;  // never built: a sweep that used them would code nothing
    const SweepResult result = RunSweep(setup, source, unused, unusedDecoding);
    // Levels keeps its default here, which gives one row per bit count.
    ASSERT_EQ(result.Rows.size(), 2u);
    for (const SweepRow& row : result.Rows) {
        SCOPED_TRACE(row.Bits);
        CoderSetup coder = setup.Coder;
        coder.Bits = row.Bits;
        // Fresh networks trained with seed 99 for each bit count. The row for 2 bits must match
        // them, which it would not if the sweep went on training the networks left from 1 bit.
        KAVO_NETWORK encoding, decoding;
        TrainCoder(coder, source, encoding, decoding);
        const CoderMeasures measures = MeasureCoder(encoding, decoding, source, PassSettingsOf(coder));
        EXPECT_EQ(row.Coder.Bytes, static_cast<std::int64_t>(measures.File.size()));
        EXPECT_EQ(row.Coder.Psnr, measures.Psnr);
        ExpectReferencesAtCoderSize(source, row);
    }
    // The caller's network still has no layers, so the retraining went into networks of the
    // sweep's own.
    EXPECT_EQ(unused.LayerCount, 0);
}

TEST(Sweep, ProgressCountsRowsAndCancelStopsBeforeTheNext) {
    const Picture source = SmallPicture();
    SweepSetup setup = SmallSweep(1, 3);
    KAVO_NETWORK encoding, decoding;
    TrainCoder(setup.Coder, source, encoding, decoding);
    std::atomic<bool> cancel = false;
    std::vector<std::pair<int, int>> calls;
    SweepControl control;
    // The control holds a pointer to the flag, so the flag has to outlive the call to RunSweep.
    control.Cancel = &cancel;
    control.Progress = [&](int done, int total) {
        calls.emplace_back(done, total);
        // The flag is raised from within the report of the second finished row. The sweep must
        // look at it before starting the third, and the two finished rows stay in the result.
        if (done == 2) cancel = true;
    };
    const SweepResult result = RunSweep(setup, source, encoding, decoding, control);
    EXPECT_TRUE(result.Cancelled);
    ASSERT_EQ(result.Rows.size(), 2u);
    EXPECT_EQ(result.Rows[1].Bits, 2);
    // The first report comes before any row is done, so a full sweep of three rows would make four
    // calls. After the cancel no {3, 3} follows.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
}

TEST(Sweep, RefusesBitsOutsideTheRangeAndNoLevels) {
    const Picture source = SmallPicture();
    KAVO_NETWORK encoding, decoding;
    // One range starts too low, one ends too high, and one has its ends swapped, which would
    // otherwise pass as a sweep without rows.
    const std::pair<int, int> ranges[] = {{0, 3}, {1, 9}, {5, 4}};
    for (const auto& [first, last] : ranges) {
        SweepSetup setup;
        setup.FirstBits = first;
        setup.LastBits = last;
        EXPECT_THROW(RunSweep(setup, source, encoding, decoding), std::invalid_argument) << first << "-" << last;
    }
    SweepSetup noLevels;
    // The default setup already lists levels, so the list has to be emptied to reach this refusal.
    noLevels.Levels.clear();
    EXPECT_THROW(RunSweep(noLevels, source, encoding, decoding), std::invalid_argument);
}

TEST(SweepCsv, QuotesThePictureAndWritesPointsWhateverTheLocale) {
    SweepRow row;
    row.Bits = 4;
    row.Levels = CodeLevels::Training;
    // The members are quality, bytes, bpp, PSNR and SSIM. The coder's quality of 0 has no column
    // in the CSV, unlike the codecs' qualities.
    row.Coder = {0, 1234, 1.5, 31.25, 0.875};
    row.Jpeg = {57, 1240, 1.5078125, 30.5, 0.8};
    // An infinite PSNR, as for a picture decoded without loss, is written as inf.
    row.Webp = {40, 1230, 1.4951171875, INFINITY, 1};
    row.Avif = {33, 1200, 1.46484375, 32.125, 0.9};
    row.Jxl = {61, 1250, 1.52587890625, 31.75, 0.85};
    // Czech writes a decimal comma, which would split each number into two CSV fields if the
    // writer followed the C locale.
    std::setlocale(LC_ALL, "cs_CZ.UTF-8");
    const std::string csv = SweepCsv({row}, "a,b \"c\".bmp");
    // The locale belongs to the whole process, so it is put back before the check and the tests
    // that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(csv,
              "picture,bits,levels,bytes,bpp,psnr,ssim,jpeg_quality,jpeg_bytes,jpeg_bpp,jpeg_psnr,jpeg_ssim,"
              "webp_quality,webp_bytes,webp_bpp,webp_psnr,webp_ssim,"
              "avif_quality,avif_bytes,avif_bpp,avif_psnr,avif_ssim,jxl_quality,jxl_bytes,jxl_bpp,jxl_psnr,jxl_ssim\n"
              "\"a,b \"\"c\"\".bmp\",4,training,1234,1.5000,31.2500,0.875000,57,1240,1.5078,30.5000,0.800000,"
              "40,1230,1.4951,inf,1.000000,33,1200,1.4648,32.1250,0.900000,61,1250,1.5259,31.7500,0.850000\n");
}

// The coder's curve against each codec's points of the same rows: a codec that needs 1.25
// times the coder's rate for the same PSNR gives the coder a BD-rate of -20 %; one whose
// points at the coder's rates are 1 dB better gives it -1 dB; a codec whose PSNR lies above
// all of the coder's shares no range of it to compare.
TEST(SweepDeltas, CoderCurveAgainstEachCodec) {
    std::vector<SweepRow> rows;
    const double rates[] = {0.25, 0.5, 1, 2}, psnrs[] = {27, 30.5, 33, 35};
    for (int i = 0; i < 4; ++i) {
        SweepRow row;
        row.Bits = i + 1;
        row.Coder = {0, 0, rates[i], psnrs[i], 0.9};
        row.Jpeg = {50, 0, rates[i] * 1.25, psnrs[i], 0.9};
        row.Webp = {50, 0, rates[i], psnrs[i] + 1, 0.9};
        row.Avif = {50, 0, rates[i], psnrs[i] + 20, 0.9};
        row.Jxl = {50, 0, rates[i] * 0.5, psnrs[i], 0.9};
        rows.push_back(row);
    }
    // The standard lets push_back take an element of the same vector, even when it has to
    // reallocate.
    rows.push_back(rows[1]);
    rows.back().Levels = CodeLevels::Training;  // the same point again: still one curve
    // At 0.5 bpp the coder now has points of 30.5 and 27.5 dB. The deltas below are those of the
    // four better points, so the weaker one must not bend the curve.
    rows.back().Coder.Psnr -= 3;
    const std::vector<BaselineDelta> deltas = SweepDeltas(rows);
    ASSERT_EQ(deltas.size(), 4u);
    EXPECT_EQ(deltas[0].Codec, ReferenceCodec::Jpeg);
    // The coder needs 1 / 1.25 = 0.8 of the rate, which is -20 %.
    EXPECT_NEAR(deltas[0].Rate.Value, -20, 1e-9);
    EXPECT_NEAR(deltas[1].Psnr.Value, -1, 1e-9);
    // The codec's PSNRs run from 47 to 55 and the coder's from 27 to 35, so no rate can be
    // compared at equal PSNR. The rates do overlap, which is why the PSNR delta still has a value.
    EXPECT_EQ(deltas[2].Rate.Problem, BdProblem::NoOverlap);
    EXPECT_NEAR(deltas[2].Psnr.Value, -20, 1e-9);
    // This codec needs half the coder's rate, so the coder needs twice its rate: 1 / 0.5 - 1 =
    // +100 %.
    EXPECT_NEAR(deltas[3].Rate.Value, 100, 1e-9);
    // Without rows there are still entries, and the problem is told in them instead of by an empty
    // list.
    EXPECT_EQ(SweepDeltas({}).front().Rate.Problem, BdProblem::TooFewPoints);
}

}  // namespace
