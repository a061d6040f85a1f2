// The same workloads on the FANN library (double precision), for comparison:
// logistic activations, incremental training, learning rate 0.1, momentum 0.5.
#include "bench/workloads.h"

#include <doublefann.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// FANN allocates its networks itself, so they must go back through fann_destroy, not delete.
struct FannDeleter {
    void operator()(fann* ann) const { fann_destroy(ann); }
};
using FannPtr = std::unique_ptr<fann, FannDeleter>;

FannPtr CreateNetwork(const std::vector<int>& sizes) {
    std::vector<unsigned int> layers(sizes.begin(), sizes.end());
    fann* ann = fann_create_standard_array(static_cast<unsigned int>(layers.size()), layers.data());
    if (ann == nullptr) throw std::runtime_error("FANN could not create a network");
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(ann, 0.1f);
    fann_set_learning_momentum(ann, 0.5f);
    // The starting weights are drawn here and not copied from the engine, so the two libraries'
    // outputs differ and only their speeds compare.
    fann_randomize_weights(ann, -0.999, 0.999);
    return FannPtr(ann);
}

class FannRunner : public Runner {
public:
    explicit FannRunner(const Workload& workload)
        : Work(workload),
          Encoder(CreateNetwork(workload.EncoderSizes)),
          Decoder(CreateNetwork(workload.DecoderSizes)),
          Code(static_cast<std::size_t>(workload.CodeSize)) {}

    // Teaches both networks block by block: the encoder to reproduce its input, then the decoder
    // to turn the code into the same block. The weights are not reset, so each pass continues from
    // the one before.
    double LearnPass() override {
        double check = 0;
        for (int b = 0; b < Work.BlockCount; ++b) {
            fann_type* block = BlockAt(b);
            fann_train(Encoder.get(), block, block);
            // fann_train runs the network forward before it changes the weights, so these values
            // belong to the block just taught, computed with the weights from before that step.
            const fann_neuron* middle = MiddleNeurons();
            for (int q = 0; q < Work.CodeSize; ++q)
                Code[static_cast<std::size_t>(q)] = RoundedCode(middle[q].value, Work.Levels);
            fann_train(Decoder.get(), Code.data(), block);
            check += Decoder->output[0];
        }
        return check;
    }

    double ForwardPass() override {
        double check = 0;
        for (int b = 0; b < Work.BlockCount; ++b) {
            fann_run(Encoder.get(), BlockAt(b));
            const fann_neuron* middle = MiddleNeurons();
            // Uses TruncatedCode as the engine's forward pass does, while learning uses
            // RoundedCode; the choice must match on both sides for the work to be comparable.
            for (int q = 0; q < Work.CodeSize; ++q)
                Code[static_cast<std::size_t>(q)] = TruncatedCode(middle[q].value, Work.Levels);
            // fann_run returns the network's own output array, which its next run overwrites, so
            // the value is taken at once.
            check += fann_run(Decoder.get(), Code.data())[0];
        }
        return check;
    }

private:
    // FANN's functions take non-const pointers but only read the input and target, hence the cast
    // on const data. Both factors are widened first so that the offset is not computed in int.
    fann_type* BlockAt(int b) {
        return const_cast<fann_type*>(Work.Blocks.data()) +
               static_cast<std::size_t>(b) * static_cast<std::size_t>(Work.BlockSize);
    }
    // Neurons of the encoder's middle layer, whose values the last run left.
    const fann_neuron* MiddleNeurons() const {
        // first_layer is the input layer, so 5 sizes give index 2, the layer in the middle.
        return (Encoder->first_layer + Work.EncoderSizes.size() / 2)->first_neuron;
    }

    const Workload& Work;
    FannPtr Encoder;
    FannPtr Decoder;
    std::vector<fann_type> Code;
};

}  // namespace

std::unique_ptr<Runner> MakeFannRunner(const Workload& workload) { return std::make_unique<FannRunner>(workload); }
