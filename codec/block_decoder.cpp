/*
 * Turns codes back into picture blocks with weights given as one flat list. A network decoder
 * loads the list into its own network or into one lent to it, while a linear decoder keeps it as
 * rows and multiplies directly. The batch decoder does the same work for BlockBatch items in one
 * run.
 */
#include "codec/block_decoder.h"

#include <stdexcept>

#include "codec/file_layout.h"
#include "coder/blocks.h"

StoredBlockDecoder::StoredBlockDecoder(CoderKind kind, const std::vector<int>& layers, std::span<const double> values,
                                       KAVO_ACTIVATION output)
    : Kind(kind) {
    // SetValues and Decode index the list without bounds checks, so its length must be settled
    // here first.
    if (NetworkValues(layers, static_cast<std::int64_t>(values.size())) != static_cast<std::int64_t>(values.size()))
        throw std::invalid_argument("values do not fit the layers");
    if (kind == CoderKind::Pca) {
        if (layers.size() != 2) throw std::invalid_argument("a linear decoder has two layers");
        Inputs = layers[0];
        Outputs = layers[1];
        // One row per output, the bias and then a weight per input: layers 8 and 12 make 12 rows
        // of 9, 108 values.
        Linear.assign(values.begin(), values.end());
        Decoded.Resize(Outputs);
        return;
    }
    Own.Build(ShapeOfLayers(layers));
    // The layer counts are compared first, since the loop below indexes layers by the network's
    // own count.
    if (Own.LayerCount != static_cast<int>(layers.size()))
        throw std::invalid_argument("the network's shape differs from the layers");
    for (int L = 0; L < Own.LayerCount; ++L)
        if (Own.Layers[L].NeuronCount != layers[static_cast<std::size_t>(L)])
            throw std::invalid_argument("the network's shape differs from the layers");
    SetValues(Own, values);
    Own.SetActivation(Own.LayerCount - 1, output);
}

StoredBlockDecoder::StoredBlockDecoder(KAVO_NETWORK& network, std::span<const double> values)
    : Kind(CoderKind::Network), Network(&network), Borrowed(NetworkValuesOf(network)) {
    // The network's former values were saved in the initializer list, before anything is
    // overwritten. On a size mismatch the throw leaves the network as it was.
    if (Borrowed.size() != values.size()) throw std::invalid_argument("values do not fit the network");
    SetValues(network, values);
}

StoredBlockDecoder::~StoredBlockDecoder() {
    // Puts the saved values back into a lent network, which must therefore outlive this object.
    if (Network != &Own) SetValues(*Network, Borrowed);
}

void StoredBlockDecoder::SetValues(KAVO_NETWORK& network, std::span<const double> values) {
    std::size_t at = 0;
    // Layer 0 has no values in the list. A neuron with two inputs takes three in a row: bias,
    // weight 0, weight 1.
    for (int L = 1; L < network.LayerCount; ++L) {
        KAVO_LAYER& layer = network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            KAVO_NEURON& neuron = layer.Neurons[n];
            neuron.Bias = values[at++];
            for (int k = 0; k < neuron.InputCount; ++k)
                neuron.Weights[k] = values[at++];
        }
    }
}

void StoredBlockDecoder::Decode(const KAVO_DATA& code, KAVO_DATA& decoded) {
    if (Kind == CoderKind::Network) {
        Network->Compute(code, decoded);
        return;
    }
    if (decoded.Count != Outputs) decoded.Resize(Outputs);
    const double* row = Linear.data();
    for (int k = 0; k < Outputs; ++k, row += Inputs + 1) {
        double sum = row[0];
        // A code shorter than Inputs counts as padded with zeros, and surplus values are ignored.
        for (int q = 0; q < Inputs; ++q)
            sum += row[1 + q] * (q < code.Count ? code.Values[q] : 0.0);
        decoded.Values[k] = sum;
    }
}

void StoredBlockDecoder::Rebuild(const KAVO_DATA& code, const KAVO_DATA& block, int bx, int by, int blockX, int blockY,
                           Picture& picture, double& errorSum) {
    // Decoded is a buffer reused by each call, so two calls on one decoder must not overlap.
    Decode(code, Decoded);
    WriteBlock(Decoded, block, bx, by, blockX, blockY, picture, errorSum);
}

StoredBatchDecoder::StoredBatchDecoder(const StoredBlockDecoder& decoder) : Decoder(decoder) {
    if (decoder.Kind == CoderKind::Network) {
        Network.emplace(*decoder.Network);
        return;
    }
    // Values are grouped by position, then by item: value q of an item sits at q * BlockBatch +
    // item.
    Codes.resize(static_cast<std::size_t>(decoder.Inputs) * BlockBatch);
    Blocks.resize(static_cast<std::size_t>(decoder.Outputs) * BlockBatch);
}

void StoredBatchDecoder::Run() {
    if (Network) {
        Network->Run();
        return;
    }
    // Each output of each item as Decode sums it: the bias, then weight q times value q for
    // q = 0, 1, ... (a loop over the items for each term, which the compiler may vectorize:
    // every item still gets its own sum in that order).
    const int inputs = Decoder.Inputs;
    const double* row = Decoder.Linear.data();
    for (int k = 0; k < Decoder.Outputs; ++k, row += inputs + 1) {
        double* const sum = Blocks.data() + static_cast<std::size_t>(k) * BlockBatch;
        for (int item = 0; item < BlockBatch; ++item)
            sum[item] = row[0];
        for (int q = 0; q < inputs; ++q) {
            const double weight = row[1 + q];
            const double* const value = Codes.data() + static_cast<std::size_t>(q) * BlockBatch;
            for (int item = 0; item < BlockBatch; ++item)
                sum[item] += weight * value[item];
        }
    }
}

// Reads values out in the order SetValues writes them, so a saved list can be passed straight back
// to it; a change to one order needs the same change in the other.
std::vector<double> NetworkValuesOf(const KAVO_NETWORK& network) {
    std::vector<double> values;
    for (int L = 1; L < network.LayerCount; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            const KAVO_NEURON& neuron = layer.Neurons[n];
            values.push_back(neuron.Bias);
            for (int k = 0; k < neuron.InputCount; ++k)
                values.push_back(neuron.Weights[k]);
        }
    }
    return values;
}
