// Helpers shared by the engine tests.
#pragma once

#include "engine/kavo_network.h"

#include <charconv>
#include <initializer_list>
#include <string>

// A value to 9 significant digits, the precision in which the worked examples are given.
inline std::string Sig9(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

inline void Fill(KAVO_DATA& data, std::initializer_list<double> values) {
    data.Resize(static_cast<int>(values.size()));
    int i = 0;
    for (double v : values)
        data.Set(i++, v);
}

inline KAVO_NEURON& NeuronAt(KAVO_NETWORK& network, int layer, int neuron) {
    return network.Layers[layer].Neurons[neuron];
}

// Calls f(layer, index, neuron) for every neuron from layer `from` on, in order.
template <typename F>
void ForEachNeuron(KAVO_NETWORK& network, int from, F f) {
    for (int L = from; L < network.LayerCount; ++L)
        for (int n = 0; n < network.Layers[L].NeuronCount; ++n)
            f(L, n, network.Layers[L].Neurons[n]);
}
