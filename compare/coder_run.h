// The coder run as the window runs it, for programs without the window: build both
// networks from a block size and a shape, train them, code the picture and measure it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/coding_choices.h"
#include "coder/passes.h"
#include "coder/picture.h"
#include "coder/shapes.h"
#include "engine/kavo_network.h"
#include "quality/learning_check.h"

struct CoderSetup {
    int BlockX = 2;
    int BlockY = 2;
    std::string Net = "12-15-8";  // the user's shape; field 0 is forced to X*Y*3
    int Bits = 4;                 // 1..8
    int Cycles = 50;
    std::uint64_t Seed = 0;
    CodeLevels Levels = CodeLevels::Coding;
    CodingChoices Coding;  // how the file is coded: decoder precision, linear baseline, code search
    LearningOptions Learning;  // how the training pass learns
};

// Block size, bits and levels of `setup` for the passes and the compressed file.
PassSettings PassSettingsOf(const CoderSetup& setup);

// The shapes the window derives from the block size and the shape text.
CoderShapes ShapesOf(const CoderSetup& setup);

// Builds both networks from the derived shapes without training them (the linear baseline
// takes only the code size from them). Throws as TrainCoder does.
void BuildCoder(const CoderSetup& setup, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding);

// The window's build followed by one training click: both networks are built from the
// derived shapes, the random source is seeded with setup.Seed, and the training pass runs
// setup.Cycles cycles with the restart request set, so both networks start from weights
// drawn from that seed on the first block. The same setup and picture give the same
// networks, bit for bit. Throws std::invalid_argument (Czech) for a block side outside
// 1..9, bits outside 1..8, a negative cycle count or a shape without a code layer.
// `control` is handed to the training pass: a stop request ends it early (TrainPass's
// result says so, and is returned). Trainings may run on several threads at once: the
// networks' weights are drawn under a lock before the pass starts.
TrainResult TrainCoder(const CoderSetup& setup, const Picture& source, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding,
                       const TrainProgress& progress = {}, const TrainControl& control = {});

struct CoderMeasures {
    std::vector<std::uint8_t> File;  // the compressed file
    Picture Rebuilt;                 // the compression pass's picture, which the file decodes to
    double ErrorPercent = 0;         // the window's mean absolute error in percent
    double Psnr = 0;                 // dB; +infinity for an exact picture
    double Ssim = 0;
    double EstimateBytes = 0;  // the window's size estimate
    double EstimateBpp = 0;
    double FileBpp = 0;
    double CodingSeconds = 0;  // coding the picture into the file
    LearningCheck Learning;    // whether learning has failed
};

// Codes `source` with trained networks (compression pass and compressed file, at the
// settings' bits and levels) and measures the result against it. With coding choices the
// rebuilt picture is the one the file decodes to (EncodeWithChoices), and the coding time
// is that of the file and its picture together.
CoderMeasures MeasureCoder(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                           const PassSettings& settings, const CodingChoices& choices = {});
