// The training cycle of the pass done by FANN (double precision): the same blocks filled
// from the picture in block order, the coding network taught block -> block, its middle
// layer's outputs rounded to the training levels, the decoding network taught code ->
// block; logistic activations, learning rate 0.1, momentum 0.5, the linear error function.
#include "bench/train_runners.h"

#include <doublefann.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "coder/blocks.h"

namespace {

struct FannDeleter {
    void operator()(fann* ann) const { fann_destroy(ann); }
};
using FannPtr = std::unique_ptr<fann, FannDeleter>;

// A FANN network of the engine network's layer sizes.
FannPtr CreateLike(const KAVO_NETWORK& network) {
    std::vector<unsigned int> layers;
    for (int L = 0; L < network.LayerCount; ++L)
        layers.push_back(static_cast<unsigned int>(network.Layers[L].NeuronCount));
    fann* ann = fann_create_standard_array(static_cast<unsigned int>(layers.size()), layers.data());
    if (ann == nullptr) throw std::runtime_error("FANN could not create a network");
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_set_activation_steepness_hidden(ann, 0.5);  // 1 / (1 + e^-x), the engine's Sigmoid
    fann_set_activation_steepness_output(ann, 0.5);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
    fann_set_learning_rate(ann, static_cast<float>(LearningRate));
    fann_set_learning_momentum(ann, static_cast<float>(Momentum));
    return FannPtr(ann);
}

// The engine network's weights in FANN's layout: each neuron's connections come from the
// previous layer's neurons in order and last from that layer's bias neuron, whose value is
// +1 where the engine's bias input is -1, so the bias weight is -Bias. The weight changes
// start at 0 on both sides.
void CopyWeights(const KAVO_NETWORK& network, fann* ann) {
    for (int L = 1; L < network.LayerCount; ++L) {
        const fann_layer* layer = ann->first_layer + L;
        const int inputs = network.Layers[L - 1].NeuronCount;
        for (int n = 0; n < network.Layers[L].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = network.Layers[L].Neurons[n];
            fann_type* weights = ann->weights + layer->first_neuron[n].first_con;
            for (int k = 0; k < inputs; ++k)
                weights[k] = neuron.Weights[k];
            weights[inputs] = -neuron.Bias;
        }
    }
    if (ann->prev_weights_deltas != nullptr)
        std::fill(ann->prev_weights_deltas, ann->prev_weights_deltas + ann->total_connections, 0.0);
}

class FannPassRunner : public TrainRunner {
public:
    explicit FannPassRunner(const TrainWork& work) : Work(work) {
        const StartingNetworks start(work);
        Encoding = CreateLike(start.Encoding);
        Decoding = CreateLike(start.Decoding);
        Mid = MiddleLayer(start.Encoding);
        MidCount = start.Encoding.Layers[Mid].NeuronCount;
        Block.Resize(start.Encoding.Layers[0].NeuronCount);
        Code.resize(static_cast<std::size_t>(start.Decoding.Layers[0].NeuronCount));
        Step = 1 / (QuantizationLevels(work.Settings.Bits) - 1);
    }

    void Reset(const StartingNetworks& start) override {
        CopyWeights(start.Encoding, Encoding.get());
        CopyWeights(start.Decoding, Decoding.get());
    }

    void Cycle() override {
        const PassSettings& settings = Work.Settings;
        BlockGrid(Work.Source, settings.BlockX, settings.BlockY).ForEach([&](int bx, int by) {
            FillBlockClamped(Work.Source, bx, by, settings.BlockX, settings.BlockY, Block);
            fann_train(Encoding.get(), Block.Values, Block.Values);
            const fann_neuron* middle = (Encoding->first_layer + Mid)->first_neuron;
            for (std::size_t q = 0; q < Code.size(); ++q)
                Code[q] = static_cast<int>(q) < MidCount ? RoundedCode(middle[q].value, Step) : 0.0;
            fann_train(Decoding.get(), Code.data(), Block.Values);
        });
    }

private:
    const TrainWork& Work;
    FannPtr Encoding;
    FannPtr Decoding;
    int Mid = 0;
    int MidCount = 0;
    KAVO_DATA Block;
    std::vector<fann_type> Code;
    double Step = 0;
};

}  // namespace

std::unique_ptr<TrainRunner> MakeFannPassRunner(const TrainWork& work) {
    return std::make_unique<FannPassRunner>(work);
}
