/*
 * Turns a network's values into the bytes of a chosen precision and back, and tells beforehand
 * what the coder will compute with after that round trip. Rounding and writing share HalfBits and
 * Quantize, so the values predicted are the values read. ForEachNeuron sets the order of the
 * neurons for Q8 rounding and writing and for all reading, so a change to it changes the stored
 * layout. The byte count is needed before reading, which does not check for missing bytes itself.
 */
#include "codec/stored_values.h"

#include <Eigen/Core>
#include <algorithm>
#include <bit>
#include <cmath>

#include "codec/byte_io.h"

namespace {

// Goes through single precision on the way to 16 bits; rounding and writing both call this, so
// they agree to the bit.
std::uint16_t HalfBits(double value) {
    return Eigen::numext::bit_cast<std::uint16_t>(Eigen::half(static_cast<float>(value)));
}

double FromHalfBits(std::uint16_t bits) {
    return static_cast<double>(static_cast<float>(Eigen::numext::bit_cast<Eigen::half>(bits)));
}

// The q8 form of one neuron: its scale and each weight's signed byte.
struct QuantizedNeuron {
    float Scale = 0;
    std::vector<std::int8_t> Weights;
};

// Scales the weights so that the largest magnitude lands on 127. For weights 254 and -3 the scale
// is 2 and the bytes are 127 and -2 (-1.5 goes to the even neighbour in the default rounding
// mode), which read back as 254 and -4.
QuantizedNeuron Quantize(std::span<const double> weights) {
    double largest = 0;
    for (double w : weights)
        if (std::isfinite(w)) largest = std::max(largest, std::fabs(w));
    QuantizedNeuron neuron;
    neuron.Scale = static_cast<float>(largest / 127);
    neuron.Weights.reserve(weights.size());
    for (double w : weights) {
        double q = 0;
        // The scale is 0 when all weights are 0 or too small for a single precision scale; the
        // bytes then stay 0 instead of coming from a division by zero.
        if (std::isfinite(w) && neuron.Scale > 0 && std::isfinite(neuron.Scale))
            q = std::clamp(std::nearbyint(w / neuron.Scale), -127.0, 127.0);
        neuron.Weights.push_back(static_cast<std::int8_t>(q));
    }
    return neuron;
}

// A weight of a q8 neuron as the decoder computes it; exact in a double (24 bits by 8).
double Dequantized(float scale, std::int8_t q) { return static_cast<double>(scale) * q; }

// Calls visit(first, inputs) for every neuron: the index of its bias in the values and its
// weight count.
template <typename Visit>
void ForEachNeuron(const std::vector<int>& layers, Visit&& visit) {
    std::size_t at = 0;
    for (std::size_t L = 1; L < layers.size(); ++L)
        for (int n = 0; n < layers[L]; ++n) {
            visit(at, static_cast<std::size_t>(std::max(layers[L - 1], 0)));
            at += 1 + static_cast<std::size_t>(std::max(layers[L - 1], 0));
        }
}

}  // namespace

// Works on a copy, so the caller's values stay as they are, and the result has the same length and
// order.
std::vector<double> RoundedToStored(std::span<const double> values, const std::vector<int>& layers,
                                    WeightPrecision precision) {
    std::vector<double> stored(values.begin(), values.end());
    switch (precision) {
        case WeightPrecision::F64:
            break;
        case WeightPrecision::F32:
            for (double& v : stored)
                v = static_cast<double>(static_cast<float>(v));
            break;
        case WeightPrecision::F16:
            for (double& v : stored)
                v = FromHalfBits(HalfBits(v));
            break;
        case WeightPrecision::Q8:
            ForEachNeuron(layers, [&](std::size_t at, std::size_t inputs) {
                stored[at] = static_cast<double>(static_cast<float>(values[at]));
                // The scale belongs to this neuron's weights alone; the bias at `at` is left out,
                // so a large bias does not coarsen them.
                const QuantizedNeuron neuron = Quantize(values.subspan(at + 1, inputs));
                for (std::size_t k = 0; k < inputs; ++k)
                    stored[at + 1 + k] = Dequantized(neuron.Scale, neuron.Weights[k]);
            });
            break;
    }
    return stored;
}

// For layers {3, 2} this gives 2 * (3 + 8) = 22 bytes in Q8 and 2 * 4 * 2 = 16 in F16.
std::int64_t StoredValueBytes(const std::vector<int>& layers, WeightPrecision precision, std::int64_t limit) {
    std::int64_t bytes = 0;
    for (std::size_t L = 1; L < layers.size(); ++L) {
        // Each factor is below 2^31, so one product fits; the sum is checked as it grows.
        const std::int64_t neurons = layers[L];
        const std::int64_t inputs = layers[L - 1];
        if (precision == WeightPrecision::Q8) {
            bytes += neurons * (inputs + 8);  // a scale and a bias in single precision, a byte per weight
        } else {
            const std::int64_t size = precision == WeightPrecision::F64 ? 8 : precision == WeightPrecision::F32 ? 4 : 2;
            const std::int64_t values = neurons * (inputs + 1);
            // Compared by division, since multiplying by the size first could overflow. With 100
            // bytes left and F64, 12 values fit and 13 are refused.
            if (values > (limit - bytes) / size) return -1;
            bytes += values * size;
        }
        if (bytes > limit) return -1;
    }
    return bytes;
}

// Appends only the values, with no count or precision, so a reader must be given the same layers
// and precision.
void WriteStoredValues(std::vector<std::uint8_t>& out, std::span<const double> values, const std::vector<int>& layers,
                       WeightPrecision precision) {
    ByteWriter writer(out);
    switch (precision) {
        case WeightPrecision::F64:
            for (double v : values)
                writer.PutDouble(v);
            break;
        case WeightPrecision::F32:
            for (double v : values)
                writer.Put(std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
            break;
        case WeightPrecision::F16:
            for (double v : values)
                writer.Put(HalfBits(v), 2);
            break;
        case WeightPrecision::Q8:
            ForEachNeuron(layers, [&](std::size_t at, std::size_t inputs) {
                const QuantizedNeuron neuron = Quantize(values.subspan(at + 1, inputs));
                // The scale goes ahead of the bias, although the bias comes first in the values;
                // ReadStoredValues relies on this order.
                writer.Put(std::bit_cast<std::uint32_t>(neuron.Scale), 4);
                writer.Put(std::bit_cast<std::uint32_t>(static_cast<float>(values[at])), 4);
                for (std::int8_t q : neuron.Weights)
                    writer.Put(static_cast<std::uint8_t>(q), 1);
            });
            break;
    }
}

std::vector<double> ReadStoredValues(std::span<const std::uint8_t> bytes, const std::vector<int>& layers,
                                     WeightPrecision precision) {
    ByteReader reader(bytes);
    std::vector<double> values;
    std::uint64_t raw = 0;
    const auto single = [&] {
        reader.Get(4, raw);
        return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    };
    ForEachNeuron(layers, [&](std::size_t, std::size_t inputs) {
        // The caller has checked that the bytes are all there; past the end a read gives 0.
        switch (precision) {
            case WeightPrecision::F64:
                // Up to and including `inputs`, because the bias and the weights are stored alike:
                // one value more than there are weights.
                for (std::size_t k = 0; k <= inputs; ++k) {
                    double v = 0;
                    reader.GetDouble(v);
                    values.push_back(v);
                }
                break;
            case WeightPrecision::F32:
                for (std::size_t k = 0; k <= inputs; ++k)
                    values.push_back(static_cast<double>(single()));
                break;
            case WeightPrecision::F16:
                for (std::size_t k = 0; k <= inputs; ++k) {
                    raw = 0;
                    reader.Get(2, raw);
                    values.push_back(FromHalfBits(static_cast<std::uint16_t>(raw)));
                }
                break;
            case WeightPrecision::Q8: {
                // Read in a statement of its own, before the bias, to match the written order; the
                // scale is used up here and does not appear among the values returned.
                const float scale = single();
                values.push_back(static_cast<double>(single()));
                for (std::size_t k = 0; k < inputs; ++k) {
                    raw = 0;
                    reader.Get(1, raw);
                    values.push_back(Dequantized(scale, static_cast<std::int8_t>(static_cast<std::uint8_t>(raw))));
                }
                break;
            }
        }
    });
    return values;
}
