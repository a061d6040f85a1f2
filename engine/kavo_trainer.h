// A network's learning by the learning choices (LearningOptions): the step of each block in
// two halves as KAVO_LEARNER takes it, with the gradient gathered over a batch of blocks and
// the update by momentum or by Adam, at a rate its caller may change from block to block.
// What the update keeps beside the network (the gathered gradient, Adam's moments and its
// count of updates) lives as long as the trainer: each pass starts them afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kavo_memory.h"
#include "engine/kavo_network.h"
#include "engine/learning_options.h"

// The restart of a network by the options: new random weights (scaled to the fan-in for
// LearningInit::FanIn and Pca, whose basis the training pass sets afterwards), no changes,
// PatternCount 0.
void RestartNetwork(KAVO_NETWORK& network, const LearningOptions& options);

// Scales every weight of layers 1 on by 4 sqrt(6 / (inputs + neurons)) of its layer and sets
// every bias to 0 (the changes stay).
void ScaleToFanIn(KAVO_NETWORK& network);

class KAVO_TRAINER {
public:
    // The network must keep its shape and its layers' activations while the trainer lives.
    KAVO_TRAINER(KAVO_NETWORK& network, const LearningOptions& options);
    KAVO_TRAINER(const KAVO_TRAINER&) = delete;
    KAVO_TRAINER& operator=(const KAVO_TRAINER&) = delete;

    // The rate of the updates from now on (the options' rate at first).
    void SetRate(double rate) { Rate = rate; }

    // As KAVO_LEARNER's: keepWeights 0 restarts the network (RestartNetwork) and the
    // trainer's own values first. Backward gathers the block's gradient, counts the pattern,
    // and updates the network when the batch is full.
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);
    void Forward(const KAVO_DATA& input, int keepWeights);
    void Backward(const KAVO_DATA& target);
    // Updates the network by the blocks of a batch not yet full (nothing when there are none).
    void Finish();

    double Output(int layer, int neuron) const { return Views[static_cast<std::size_t>(layer)].Output[neuron]; }

private:
    void Update();

    KAVO_NETWORK& Network;
    LearningOptions Options;
    double Rate;
    int Pending = 0;
    std::int64_t Updates = 0;
    std::vector<KAVO_LANES> Views;
    // The views the exact error terms are taken through: biases read as 0.
    std::vector<KAVO_LANES> ZeroBiasViews;
    // Per layer: the gathered gradient, Adam's first and second moments.
    std::vector<double*> Gradient, First, Second;
    KavoMemory::OwnedBlock Storage;
};
