// The learning choices' steps read plainly, neuron by neuron, straight from the neurons'
// fields: the reference that the engine's KAVO_TRAINER must match to the last bit. It uses
// the engine's Sigmoid and RandomizeWeights (through ReferenceCompute and the restart) and
// the option values, nothing else of the trainer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/kavo_network.h"
#include "engine/learning_options.h"

class ReferenceTrainer {
public:
    ReferenceTrainer(KAVO_NETWORK& network, const LearningOptions& options);
    void SetRate(double rate) { Rate = rate; }
    void Learn(const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);
    void Finish();

private:
    void Update();
    // Per layer, neuron and input (the bias after the inputs): gathered gradient and Adam's moments.
    using Values = std::vector<std::vector<std::vector<double>>>;
    Values Zeros() const;

    KAVO_NETWORK& Network;
    LearningOptions Options;
    double Rate;
    int Pending = 0;
    std::int64_t Updates = 0;
    Values Gradient, First, Second;
};
