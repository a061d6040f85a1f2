// The parts behind the window's measures: the status text, the block errors, the
// difference picture and the history's CSV.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quality/ssim.h"
#include "ui/learning_history.h"
#include "ui/workers/measures_worker.h"
#include "ui/picture_measures.h"
#include "ui/view_pictures.h"

namespace {

Picture Uniform(int width, int height, std::uint8_t value) {
    Picture picture;
    picture.Reset(width, height, value);
    return picture;
}

TEST(MeasuresText, FixedDecimalsWithAPointAndInfinityForAnExactPicture) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        PictureMeasures Measures;
        const char* Text;
    } cases[] = {
        {{27.4149, 0.91249, 8}, "PSNR 27.41 dB   SSIM 0.912   8.00 bpp"},
        {{infinity, 1, 1.125}, "PSNR ∞ dB   SSIM 1.000   1.12 bpp"},
        {{5.005, -0.0404, 0.04}, "PSNR 5.00 dB   SSIM -0.040   0.04 bpp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MeasuresText(c.Measures), c.Text);
    }
}

TEST(MeasurePictures, NoneWithoutPictureOrForDifferentSizes) {
    EXPECT_FALSE(MeasurePictures(Picture{}, Picture{}, 10));
    EXPECT_FALSE(MeasurePictures(Uniform(4, 4, 9), Uniform(4, 3, 9), 10));
    const auto same = MeasurePictures(Uniform(16, 16, 9), Uniform(16, 16, 9), 96);
    ASSERT_TRUE(same);
    EXPECT_TRUE(std::isinf(same->Psnr));
    EXPECT_EQ(same->Ssim, 1);
    EXPECT_EQ(same->BitsPerPixel, 3);  // 96 bytes x 8 / 256 pixels
}

// A 5 x 3 picture in 2 x 2 blocks: 3 x 2 blocks, the edge ones cut; only pixels inside count.
TEST(BlockErrors, EdgeBlocksCountOnlyTheirPixelsInside) {
    const Picture source = Uniform(5, 3, 100);
    Picture rebuilt = source;
    rebuilt.PixelAt(4, 2)[0] = 100 + 51;  // the corner block's one pixel, one channel: 51 of 3 x 255
    rebuilt.PixelAt(0, 0)[1] = 100 - 51;  // one channel of the first block's four pixels
    const BlockErrors errors = MeasureBlockErrors(source, rebuilt, 2, 2);
    EXPECT_EQ(errors.Across, 3);
    EXPECT_EQ(errors.Down, 2);
    ASSERT_EQ(errors.Percent.size(), 6u);
    EXPECT_DOUBLE_EQ(errors.Percent[0], 20.0 / 12);
    EXPECT_DOUBLE_EQ(errors.Percent[5], 20.0 / 3);
    EXPECT_EQ(errors.Percent[1], 0);
    EXPECT_DOUBLE_EQ(errors.Largest, 20.0 / 3);
    EXPECT_EQ(errors.BlockAt(4, 2), 5);
    EXPECT_EQ(errors.BlockAt(1, 1), 0);
    EXPECT_EQ(errors.BlockAt(5, 0), -1);
    EXPECT_EQ(errors.BlockAt(0, -1), -1);
}

TEST(BlockErrors, NoBlocksWithoutABlockSideOrForDifferentSizes) {
    EXPECT_TRUE(MeasureBlockErrors(Uniform(4, 4, 0), Uniform(4, 4, 0), 0, 2).Percent.empty());
    EXPECT_TRUE(MeasureBlockErrors(Uniform(4, 4, 0), Uniform(4, 4, 0), 2, -1).Percent.empty());
    EXPECT_TRUE(MeasureBlockErrors(Uniform(4, 4, 0), Uniform(2, 4, 0), 2, 2).Percent.empty());
    // A block larger than the picture is the whole picture.
    const BlockErrors whole = MeasureBlockErrors(Uniform(3, 2, 0), Uniform(3, 2, 255), 1000, 1000);
    ASSERT_EQ(whole.Percent.size(), 1u);
    EXPECT_EQ(whole.Percent[0], 100);
}

// The block's SSIM from its neighbourhood alone is the whole map's, to the last bit: in the
// middle, at the edges and corners, and for blocks cut by the picture's edge.
TEST(BlockSsim, EqualsTheWholeMapOverTheBlock) {
    Picture source;
    source.Reset(37, 29);
    for (std::size_t i = 0; i < source.Rgb.size(); ++i)
        source.Rgb[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    Picture rebuilt = source;
    for (std::size_t i = 0; i < rebuilt.Rgb.size(); i += 5)
        rebuilt.Rgb[i] = static_cast<std::uint8_t>(rebuilt.Rgb[i] / 2);
    const SsimMap map = SsimWithMap(source, rebuilt);
    for (const QRect block : {QRect(15, 12, 3, 3), QRect(0, 0, 3, 3), QRect(36, 28, 1, 1), QRect(33, 0, 4, 2),
                              QRect(0, 20, 9, 9), QRect(2, 3, 1, 20)}) {
        SCOPED_TRACE(std::to_string(block.x()) + ", " + std::to_string(block.y()));
        double sum = 0;
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                sum += map.Values[static_cast<std::size_t>(y) * 37 + x];
        EXPECT_EQ(BlockSsim(source, rebuilt, block), sum / (block.width() * block.height()));
    }
}

TEST(DifferenceImage, OnlyTheAskedAreaAmplifiedAndClamped) {
    const Picture source = Uniform(6, 4, 100);
    Picture rebuilt = source;
    rebuilt.PixelAt(3, 2)[0] = 90;   // 10 x 4 = 40
    rebuilt.PixelAt(3, 2)[2] = 200;  // 100 x 4, clamped
    const QImage image = DifferenceImage(source, rebuilt, QRect(2, 1, 3, 2));
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(40, 0, 255));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
}

TEST(ErrorColour, RunsFromTheFirstStopToTheLast) {
    EXPECT_EQ(ErrorColour(0), QColor(68, 1, 84));
    EXPECT_EQ(ErrorColour(1), QColor(253, 231, 37));
    EXPECT_EQ(ErrorColour(-3), ErrorColour(0));
    EXPECT_EQ(ErrorColour(7), ErrorColour(1));
    EXPECT_EQ(ErrorColour(std::nan("")), ErrorColour(0));
}

TEST(LearningHistory, RunsAndCsv) {
    LearningHistory history;
    // A pass before any build starts a run of its own.
    const HistoryPlace first = history.Add({0, 50});
    history.StartRun("12-\"8\"-12");
    const HistoryPlace second = history.Add({25, 12.5});
    const HistoryPlace third = history.Add({50, 0.1 + 0.2});
    EXPECT_EQ(first.Run, 0u);
    EXPECT_EQ(third.Run, 1u);
    EXPECT_EQ(third.Index, 1u);
    history.SetMeasures(third, 30, 0.5, 1.125);
    history.SetMeasures(second, std::numeric_limits<double>::infinity(), 1, 0.1);
    ASSERT_EQ(history.Runs().size(), 2u);
    EXPECT_EQ(history.Runs()[0].Points.size(), 1u);
    EXPECT_EQ(history.Csv(),
              "run,shape,patterns,error_percent,psnr_db,ssim,bpp\n"
              "1,\"\",0,50,nan,nan,nan\n"
              "2,\"12-\"\"8\"\"-12\",25,12.5,inf,1,0.1\n"
              "2,\"12-\"\"8\"\"-12\",50,0.30000000000000004,30,0.5,1.125\n");
}

// One measurement at a time, in pass order; a waiting one is replaced by a newer pass.
TEST(MeasuresWorker, MeasuresInOrderAndSkipsAReplacedWaitingPass) {
    TMeasuresWorker worker(nullptr);
    std::vector<std::uint64_t> measured;
    std::vector<std::uint64_t> skipped;
    std::vector<double> psnrs;
    QObject::connect(&worker, &TMeasuresWorker::Measured,
                     [&](std::uint64_t pass, const std::optional<PictureMeasures>& measures) {
                         measured.push_back(pass);
                         psnrs.push_back(measures ? measures->Psnr : -1);
                     });
    QObject::connect(&worker, &TMeasuresWorker::Skipped, [&](std::uint64_t pass) { skipped.push_back(pass); });
    worker.Measure(1, Uniform(8, 8, 0), Uniform(8, 8, 0), 10);
    worker.Measure(2, Uniform(8, 8, 0), Uniform(8, 8, 255), 10);
    worker.Measure(3, Uniform(8, 8, 0), Uniform(8, 8, 255), 10);
    worker.Measure(4, Uniform(8, 8, 0), Uniform(4, 8, 255), 10);
    EXPECT_TRUE(worker.Busy());
    for (int turn = 0; turn < 2000 && worker.Busy(); ++turn)
        QTest::qWait(5);
    ASSERT_FALSE(worker.Busy());
    EXPECT_EQ(measured, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(skipped, (std::vector<std::uint64_t>{2, 3}));
    ASSERT_EQ(psnrs.size(), 2u);
    EXPECT_TRUE(std::isinf(psnrs[0]));
    EXPECT_EQ(psnrs[1], -1);  // pictures of different sizes have no measures
}

}  // namespace
