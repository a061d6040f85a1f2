// The rate-distortion sweep: for each bit count (and each choice of code levels) the
// coder's file size, bits per pixel, PSNR and SSIM, beside JPEG, WebP, AVIF and JPEG XL at
// the quality whose file comes nearest in size, on the same picture; and the Bjøntegaard
// deltas of the coder's curve against each of them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/bjontegaard.h"
#include "compare/coder_run.h"
#include "compare/reference_codecs.h"

struct RatePoint {
    int Quality = 0;  // the reference codec's quality; 0 for the coder
    std::int64_t Bytes = 0;
    double Bpp = 0;
    double Psnr = 0;
    double Ssim = 0;
};

struct SweepRow {
    int Bits = 0;
    CodeLevels Levels = CodeLevels::Coding;
    CoderKind Kind = CoderKind::Network;  // the networks, or the linear baseline of the same code size
    RatePoint Coder;
    RatePoint Jpeg;
    RatePoint Webp;
    RatePoint Avif;
    RatePoint Jxl;

    RatePoint& Reference(ReferenceCodec codec);
    const RatePoint& Reference(ReferenceCodec codec) const;
};

struct SweepSetup {
    CoderSetup Coder;  // with Retrain: block size, shape, cycles and seed of each training
    int FirstBits = 1;
    int LastBits = 8;
    bool Retrain = false;  // train new networks for each bit count instead of using the given ones
    std::vector<CodeLevels> Levels = {CodeLevels::Coding};
    // The coders measured at each bit count, in this order; the rest of the coding choices
    // (precision, search) are Coder.Coding's and hold for each.
    std::vector<CoderKind> Coders = {CoderKind::Network};
};

struct SweepControl {
    std::function<void(int done, int total)> Progress;  // (0, rows) first, then after each row
    const std::atomic<bool>* Cancel = nullptr;          // set: the sweep ends before the next row,
                                                        // or within a retraining, without its row
};

struct SweepResult {
    std::vector<SweepRow> Rows;  // bits ascending, the levels in the order asked for
    bool Cancelled = false;
};

// Runs the sweep on `source`. Without Retrain the given trained networks code at every bit
// count (their weights do not change); with Retrain each bit count trains new networks as
// TrainCoder does (the given networks are then left alone; a sweep of the linear baseline
// alone only builds them, for the code size). Throws std::invalid_argument (Czech) for bits
// outside 1..8, FirstBits above LastBits, no levels or no coders.
SweepResult RunSweep(const SweepSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding,
                     const SweepControl& control = {});

struct BaselineDelta {
    ReferenceCodec Codec = ReferenceCodec::Jpeg;
    BdDelta Rate;  // per cent of the codec's rate the coder needs more (negative: it saves)
    BdDelta Psnr;  // dB the coder gains at equal rate
};

// The coder's curve (the front of every row's coder point, whatever the levels) against each
// reference codec's points of the same rows, in the order of AllReferenceCodecs. With the
// baseline's rows beside the networks', only the rows of the first row's coder count.
std::vector<BaselineDelta> SweepDeltas(const std::vector<SweepRow>& rows, BdFit fit = BdFit::Pchip);

// A reference codec's point at the quality whose file comes nearest `bytes`, or at a quality.
RatePoint MeasureReference(ReferenceCodec codec, const Picture& source, std::int64_t bytes);
RatePoint MeasureReferenceAtQuality(ReferenceCodec codec, const Picture& source, int quality);

// "coding" or "training", as the command line names the levels.
const char* LevelsName(CodeLevels levels);

// The table as CSV: a header line, then one line per row, each beginning with `picture` (so
// that tables of several pictures join into one); numbers with "." whatever the locale,
// PSNR of an exact picture as "inf". When a row is of the linear baseline, a column "coder"
// follows "levels" ("network" or "pca").
// Whether any row is of another coder than the networks.
bool HasBaselineRows(const std::vector<SweepRow>& rows);

std::string SweepCsv(const std::vector<SweepRow>& rows, std::string_view picture);
