// How the networks learn: the designed rule (one block at a time, rate 0.1, momentum 0.5,
// weights drawn within +-1, the designed error terms) and the choices beside it. A default
// LearningOptions is the designed rule, and with it every pass learns exactly as designed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/kavo_network.h"

// The weights a network starts from: the designed draw within +-1, or the same draw scaled
// to each layer's fan-in and fan-out by Glorot and Bengio's uniform rule for logistic
// neurons, within +-4 sqrt(6 / (in + out)) (four times the tanh range, as the logistic's
// slope at 0 is a quarter of tanh's; He's rule is made for rectifiers, whose halving of the
// variance logistic neurons do not have), biases 0.
// Pca: the code and output layers from the linear baseline (the principal components of the
// picture's blocks, see the training pass), for linear layers only; the other layers, and
// every layer of a shape with hidden layers, as FanIn.
enum class LearningInit { Designed, FanIn, Pca };

// The step: the designed one (rate x error term x input plus momentum x the last change),
// or Adam (Kingma and Ba), rate as its step size, with the bias-corrected moments.
enum class LearningOptimizer { Designed, Adam };

// The rate over a pass: constant, or falling along half a cosine from the rate to 0 at the
// pass's last block.
enum class LearningSchedule { None, Cosine };

// The error term a hidden neuron takes from the layer above: the designed one (the sum of
// Delta x (weight + bias) of the neurons above), or the exact gradient (Delta x weight).
enum class LearningBackprop { Designed, Exact };

struct LearningOptions {
    double Rate = LearningRate;
    double Momentum = ::Momentum;
    LearningInit Init = LearningInit::Designed;
    LearningOptimizer Optimizer = LearningOptimizer::Designed;
    int Batch = 1;  // blocks per update, 1 or more
    LearningSchedule Schedule = LearningSchedule::None;
    LearningBackprop Backprop = LearningBackprop::Designed;
    // Linear code and output layers: the middle layer of the coding network and the top
    // layers of both networks output their net input clamped to 0..1 (KAVO_ACTIVATION::
    // Clamped) instead of the logistic function, and the decoding network learns from the
    // codes on the levels the compression pass codes at. The hidden layers stay logistic.
    bool Linear = false;

    bool operator==(const LearningOptions&) const = default;

    // Whether every choice has its designed value: the passes then learn by the designed
    // rule itself, to its bits.
    bool IsDesigned() const;
};

// The set of choices this program recommends: learns on every block size, from the linear
// baseline's start with linear code and output layers.
LearningOptions RecommendedLearning();

// Adam's decay rates and its epsilon (Kingma and Ba's defaults).
constexpr double AdamBeta1 = 0.9;
constexpr double AdamBeta2 = 0.999;
constexpr double AdamEpsilon = 1e-8;

// The largest batch the options take.
constexpr int MaxLearningBatch = 1 << 20;

// The names the command line, the work file and the settings use.
std::string_view NameOf(LearningInit init);
std::string_view NameOf(LearningOptimizer optimizer);
std::string_view NameOf(LearningSchedule schedule);
std::string_view NameOf(LearningBackprop backprop);
std::optional<LearningInit> ParseInit(std::string_view name);
std::optional<LearningOptimizer> ParseOptimizer(std::string_view name);
std::optional<LearningSchedule> ParseSchedule(std::string_view name);
std::optional<LearningBackprop> ParseBackprop(std::string_view name);

// The rate of step `step` (0 .. steps - 1) of a pass of `steps` steps.
double ScheduledRate(const LearningOptions& options, std::int64_t step, std::int64_t steps);

// Empty when the options can be used; else the first fault in Czech, naming the option
// ("rate", "momentum", "batch", "init pca" without "linear").
std::string LearningFault(const LearningOptions& options);
