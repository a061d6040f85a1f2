#include "coder/network_start.h"

#include <algorithm>

#include "coder/block_coding.h"
#include "coder/pca_basis.h"
#include "engine/kavo_network.h"

namespace {

// The networks from the basis. Component q's coefficient c is coded as
// o = (c - Low) s / Step + d, s the step between two levels' values and d half of it where
// the quantizer cuts downwards (so that it picks the nearest level); level value v stands
// for the coefficient Low + v Step / s. A neuron's net input is its weighted sum minus its
// bias. Hidden layers carry component q in their neuron q as the logistic function of
// Narrow x u, u = (c - centre) / half the coefficient's scaled place in its range (-1..1):
// there the function is nearly a line of slope 1/4, so the next layer reads
// u = 4 (h - 1/2) / Narrow back. Their other neurons keep their fan-in draw, and what reads
// them starts with weights of 0, so that at the start they change nothing and can learn.
class BasisStart {
public:
    BasisStart(const PcaBasis& basis, const CodeQuantizer& levels)
        : Basis(basis), S(levels.ValueOfIndex(1)), D(levels.Truncates() ? S / 2 : 0.0),
          Count(levels.LevelCount()) {}

    void Encoding(KAVO_NETWORK& network) const {
        const int mid = MiddleLayer(network);
        for (int L = 1; L < mid; ++L)
            L == 1 ? FirstHidden(network.Layers[L]) : CarryHidden(network.Layers[L]);
        mid == 1 ? CodeFromBlock(network.Layers[mid]) : CodeFromHidden(network.Layers[mid]);
        Decoding(network, mid, D);
    }

    // The layers above `code`, from the code's values (`offset`: d for the coding network's
    // own unquantized code, 0 for the levels' values).
    void Decoding(KAVO_NETWORK& network, int code, double offset) const {
        const int top = network.LayerCount - 1;
        for (int L = code + 1; L < top; ++L)
            L == code + 1 ? HiddenFromCode(network.Layers[L], offset) : CarryHidden(network.Layers[L]);
        top == code + 1 ? BlockFromCode(network.Layers[top], offset) : BlockFromHidden(network.Layers[top]);
    }

private:
    static constexpr double Narrow = 0.25;

    double Component(int q, int k) const {
        return q < Basis.Code && k < Basis.Values ? Basis.Components[static_cast<std::size_t>(q) * Basis.Values + k]
                                                  : 0.0;
    }
    double Step(int q) const { return q < Basis.Code ? Basis.Step[static_cast<std::size_t>(q)] : 0.0; }
    double Low(int q) const { return Step(q) > 0 ? Basis.Low[static_cast<std::size_t>(q)] : 0.0; }
    double Half(int q) const { return Step(q) * (Count - 1) / 2; }
    double Centre(int q) const { return Low(q) + Half(q); }
    double Mean(int k) const { return k < Basis.Values ? Basis.Mean[static_cast<std::size_t>(k)] : 0.0; }
    double Projected(int q) const {
        double sum = 0;
        for (int k = 0; k < Basis.Values; ++k)
            sum += Component(q, k) * Mean(k);
        return sum;
    }
    // Component q is carried by neuron q of every layer between the block and the code.
    bool Carries(int q) const { return q < Basis.Code && Step(q) > 0; }

    static void Set(KAVO_NEURON& neuron, double bias, const std::function<double(int)>& weight) {
        neuron.Bias = bias;
        neuron.DeltaBias = 0.0;
        for (int k = 0; k < neuron.InputCount; ++k) {
            neuron.Weights[k] = weight(k);
            neuron.DeltaWeights[k] = 0.0;
        }
    }

    // Neuron q of a hidden layer carries component q; the others keep their draw.
    template <typename Carry>
    void Hidden(const KAVO_LAYER& layer, Carry carry) const {
        for (int q = 0; q < std::min(layer.NeuronCount, Basis.Code); ++q)
            carry(layer.Neurons[q], q);
    }

    void FirstHidden(const KAVO_LAYER& layer) const {
        Hidden(layer, [&](KAVO_NEURON& neuron, int q) {
            const double scale = Carries(q) ? Narrow / Half(q) : 0.0;
            Set(neuron, (Projected(q) + Centre(q)) * scale, [&](int k) { return Component(q, k) * scale; });
        });
    }

    void CarryHidden(const KAVO_LAYER& layer) const {
        Hidden(layer, [&](KAVO_NEURON& neuron, int q) { Set(neuron, 2.0, [q](int k) { return k == q ? 4.0 : 0.0; }); });
    }

    void CodeFromBlock(const KAVO_LAYER& layer) const {
        for (int q = 0; q < layer.NeuronCount; ++q) {
            const double scale = Carries(q) ? S / Step(q) : 0.0;
            Set(layer.Neurons[q], scale > 0 ? (Projected(q) + Low(q)) * scale - D : 0.0,
                [&](int k) { return Component(q, k) * scale; });
        }
    }

    void CodeFromHidden(const KAVO_LAYER& layer) const {
        for (int q = 0; q < layer.NeuronCount; ++q) {
            if (!Carries(q)) {
                Set(layer.Neurons[q], 0.0, [](int) { return 0.0; });
                continue;
            }
            const double weight = 4 * Half(q) * S / (Step(q) * Narrow);
            Set(layer.Neurons[q], weight / 2 - (Centre(q) - Low(q)) * S / Step(q) - D,
                [&](int k) { return k == q ? weight : 0.0; });
        }
    }

    void HiddenFromCode(const KAVO_LAYER& layer, double offset) const {
        Hidden(layer, [&](KAVO_NEURON& neuron, int q) {
            const double scale = Carries(q) ? Narrow / Half(q) : 0.0;
            Set(neuron, -(Low(q) - Centre(q) - offset * Step(q) / S) * scale,
                [&](int k) { return k == q ? Step(q) / S * scale : 0.0; });
        });
    }

    // Output k: mean_k + the sum over q of component_qk (Low_q + (o_q - offset) Step_q / s).
    void BlockFromCode(const KAVO_LAYER& layer, double offset) const {
        for (int k = 0; k < layer.NeuronCount; ++k) {
            double constant = Mean(k);
            for (int q = 0; q < layer.Neurons[k].InputCount; ++q)
                constant += Component(q, k) * (Low(q) - offset * Step(q) / S);
            Set(layer.Neurons[k], -constant, [&](int q) { return Component(q, k) * Step(q) / S; });
        }
    }

    // Output k: mean_k + the sum over q of component_qk (centre_q + half_q u_q).
    void BlockFromHidden(const KAVO_LAYER& layer) const {
        for (int k = 0; k < layer.NeuronCount; ++k) {
            double constant = Mean(k);
            for (int q = 0; q < std::min(layer.Neurons[k].InputCount, Basis.Code); ++q)
                constant += Component(q, k) * (Centre(q) - 2 * Half(q) / Narrow);
            Set(layer.Neurons[k], -constant,
                [&](int q) { return Carries(q) ? Component(q, k) * Half(q) * 4 / Narrow : 0.0; });
        }
    }

    const PcaBasis& Basis;
    const double S;
    const double D;
    const int Count;  // levels of each component's range
};

// Whether every layer between the block and the code can carry the code: the coding network
// a mirrored shape whose hidden layers have at least as many neurons as the code, and the
// decoding network its upper half.
bool CanStartFromBasis(const KAVO_NETWORK& encoding, const KAVO_NETWORK& decoding) {
    const int mid = MiddleLayer(encoding);
    if (&encoding == &decoding || mid < 1 || encoding.LayerCount != 2 * mid + 1 ||
        decoding.LayerCount != mid + 1)
        return false;
    const int code = LayerSize(encoding, mid);
    if (code < 1 || LayerSize(decoding, 0) != code) return false;
    for (int L = 1; L < mid; ++L)
        if (LayerSize(encoding, L) < code || LayerSize(encoding, 2 * mid - L) < code || LayerSize(decoding, mid - L) < code)
            return false;
    return LayerSize(encoding, 2 * mid) == LayerSize(encoding, 0) && LayerSize(decoding, mid) == LayerSize(encoding, 0);
}

}  // namespace

bool NeedsNetworkStart(const LearningOptions& learning) {
    return learning.Linear || learning.Init == LearningInit::Pca;
}

void SetLayerActivations(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const LearningOptions& learning) {
    const KAVO_ACTIVATION linear = learning.Linear ? KAVO_ACTIVATION::Clamped : KAVO_ACTIVATION::Logistic;
    for (int L = 1; L < encoding.LayerCount; ++L)
        encoding.SetActivation(L, L == MiddleLayer(encoding) || L == encoding.LayerCount - 1
                                      ? linear
                                      : KAVO_ACTIVATION::Logistic);
    if (&decoding == &encoding) return;
    for (int L = 1; L < decoding.LayerCount; ++L)
        decoding.SetActivation(L, L == decoding.LayerCount - 1 ? linear : KAVO_ACTIVATION::Logistic);
}

void ShapeNetworks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const LearningOptions& learning,
                   std::int64_t count, const std::function<void(std::int64_t, KAVO_DATA&)>& fill,
                   const CodeQuantizer& levels) {
    SetLayerActivations(encoding, decoding, learning);
    if (learning.Init != LearningInit::Pca || count <= 0 || !CanStartFromBasis(encoding, decoding)) return;
    const int mid = MiddleLayer(encoding);
    const PcaBasis basis =
        FitPcaBasis(count, fill, LayerSize(encoding, 0), LayerSize(encoding, mid), levels.LevelCount());
    const BasisStart start(basis, levels);
    start.Encoding(encoding);
    start.Decoding(decoding, 0, 0.0);
}

void ShapeNetworks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, const PassSettings& settings) {
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    ShapeNetworks(
        encoding, decoding, settings.Learning, grid.Count(),
        [&](std::int64_t index, KAVO_DATA& block) { FillBlockClampedAt(source, grid, index, block); },
        CodeQuantizer(settings.Levels, settings.Bits));
}
