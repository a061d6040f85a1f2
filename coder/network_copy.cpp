/*
 * Rebuilds the network from its shape text, then overwrites what the build drew with the
 * original's values, layer by layer.
 */
#include "coder/network_copy.h"

#include "engine/kavo_network.h"

void CopyNetwork(const KAVO_NETWORK& original, KAVO_NETWORK& copy) {
    // Built aside and taken over whole, so a failed allocation leaves `copy` as it was.
    KAVO_NETWORK made;
    // The loops below index `made` by the original's counts, so this text must still describe the
    // original's layers.
    made.Build(original.ShapeText);
    for (int l = 0; l < original.LayerCount; ++l) {
        const KAVO_LAYER& from = original.Layers[l];
        const KAVO_LAYER& to = made.Layers[l];
        made.SetActivation(l, original.Activation(l));
        for (int n = 0; n < from.NeuronCount; ++n) {
            const KAVO_NEURON& source = from.Neurons[n];
            const KAVO_NEURON& target = to.Neurons[n];
            for (int k = 0; k < source.InputCount; ++k) {
                target.Weights[k] = source.Weights[k];
                // The last changes go along too, since later learning steps build on them.
                target.DeltaWeights[k] = source.DeltaWeights[k];
            }
            target.Bias = source.Bias;
            target.DeltaBias = source.DeltaBias;
        }
    }
    made.PatternCount = original.PatternCount;
    copy.Swap(made);
}
