// The start of both networks of a training pass by the learning choices that shape them
// beyond their weights' draw: linear code and output layers, and the start from the linear
// baseline's basis.
#pragma once

#include <cstdint>
#include <functional>

#include "coder/blocks.h"
#include "coder/passes.h"
#include "engine/learning_options.h"

class KAVO_NETWORK;

// Whether the choices need the start below rather than the restart of each network's
// learner.
bool NeedsNetworkStart(const LearningOptions& learning);

// Gives the coding network's middle and top layers and the decoding network's top layer
// the activation of the choices (clamped for Linear, else logistic); the hidden layers stay
// logistic.
void SetLayerActivations(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const LearningOptions& learning);

// Sets the activations and, for LearningInit::Pca, takes the weights from the principal
// components of the `count` blocks that fill(b, block) writes: the code layer maps each
// component's range onto the levels of `levels` so that the quantizer picks the baseline's
// level, and both output layers map the code back to the block (the coding network's from
// its unquantized code, the decoding network's from the levels' values). Hidden layers carry
// component q in their neuron q, in the nearly straight middle of the logistic function,
// their other neurons keeping the fan-in draw with weights of 0 to what reads them; a shape
// whose hidden layers are narrower than the code keeps the fan-in draw throughout. With
// linear layers the networks then rebuild each block as the baseline does (through hidden
// layers, nearly so).
// Both networks must have their new weights already (RestartNetwork); nothing here draws
// from the random source.
void ShapeNetworks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const LearningOptions& learning,
                   std::int64_t count, const std::function<void(std::int64_t, KAVO_DATA&)>& fill,
                   const CodeQuantizer& levels);

// ShapeNetworks for the blocks of `source` as the training pass fills them, on the levels of
// `settings`, by settings.Learning.
void ShapeNetworks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source, const PassSettings& settings);
