// Everything a network learns from, as bits: two networks with equal NetworkBits give the
// same outputs and go on learning to the same bits.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kavo_network.h"

struct NetworkBitsOf {
    std::string Shape;
    std::vector<std::uint64_t> Bits;  // PatternCount, then per neuron: weights, bias, their changes
    bool operator==(const NetworkBitsOf&) const = default;
};

inline NetworkBitsOf NetworkBits(const KAVO_NETWORK& network) {
    NetworkBitsOf result;
    result.Bits.push_back(std::bit_cast<std::uint64_t>(network.PatternCount));
    for (int l = 0; l < network.LayerCount; ++l) {
        if (l > 0) result.Shape += '-';
        result.Shape += std::to_string(network.Layers[l].NeuronCount);
        for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
            for (int k = 0; k < neuron.InputCount; ++k) {
                result.Bits.push_back(std::bit_cast<std::uint64_t>(neuron.Weights[k]));
                result.Bits.push_back(std::bit_cast<std::uint64_t>(neuron.DeltaWeights[k]));
            }
            result.Bits.push_back(std::bit_cast<std::uint64_t>(neuron.Bias));
            result.Bits.push_back(std::bit_cast<std::uint64_t>(neuron.DeltaBias));
        }
    }
    return result;
}
