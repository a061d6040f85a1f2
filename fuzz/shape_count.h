// What Build makes of a shape text, counted without building it, so that a harness can
// leave out inputs that ask for big networks (they would only slow the run down) and can
// check what Build made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/fields.h"
#include "text/numbers.h"

struct ShapeCount {
    int Layers = 0;
    std::int64_t Neurons = 0;
    std::int64_t Synapses = 0;

    bool Small(std::int64_t maxNeurons, std::int64_t maxSynapses) const {
        return Neurons <= maxNeurons && Synapses <= maxSynapses;
    }
};

// Layers as Build reads them: fields up to the first blank one, each of its leading integer
// of neurons (0 and below: an empty layer). Counting stops past a million neurons.
inline ShapeCount CountShape(const std::string& shape) {
    ShapeCount count;
    std::int64_t previous = 0;
    ForEachField(shape, '-', '"', [&](const std::string& field) {
        if (std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; }))
            return false;
        const std::int64_t size = std::max(LeadingInt(field), 0);
        if (count.Layers > 0) count.Synapses += size * previous;
        count.Neurons += size;
        ++count.Layers;
        previous = size;
        return count.Neurons <= 1'000'000;
    });
    return count;
}
