// The network engine read plainly, neuron by neuron, straight from the neurons' fields:
// the reference that the engine's vector code and the passes on two threads must match to
// the last bit. It uses the engine's Sigmoid and RandomizeWeights, nothing else of it.
#pragma once

#include "engine/kavo_network.h"

#include <string>

// A linear neuron's output: its net input within 0..1 (0 for NaN).
double ReferenceClamp(double net);

// The error term of a linear neuron of output o given the error e: e inside the range, and
// where it leads back into the range from 0 or from 1; else 0.
double ReferenceClampedDelta(double o, double e);

// Sets layers 1 .. of `network` to clamped neurons: its middle layer and its top layer,
// as the coder's linear choice gives them (a decoding network's top layer only, where
// `middle` is false).
void ClampMiddleAndTop(KAVO_NETWORK& network, bool middle = true);

// Compute: Net and Output of every neuron (by each layer's activation), the output vector
// resized to the last layer.
void ReferenceCompute(KAVO_NETWORK& network, const KAVO_DATA& input, KAVO_DATA& output);

// Learn: one step of back-propagation with momentum; keepWeights 0 restarts first.
void ReferenceLearn(KAVO_NETWORK& network, const KAVO_DATA& input, const KAVO_DATA& target, int keepWeights);

// Builds `copy` from `original`'s shape text and gives it every value of `original`:
// weights, their changes, bias, its change, Delta, Net, Output, PatternCount and the
// layers' activations. Named
// apart from the coder's CopyNetwork, which it must not stand in for where both are linked.
void ReferenceCopyNetwork(const KAVO_NETWORK& original, KAVO_NETWORK& copy);

// Fills every weight, change and bias of layers 1 on from a fixed sequence seeded by `seed`
// (weights within +-1, changes within +-0.01), so that two networks can start alike
// without the random source.
void FillNetwork(KAVO_NETWORK& network, unsigned seed);

// "" when both networks hold the same shape, PatternCount and the same bits in every value
// of every neuron; else a description of the first difference and how many there are.
std::string NetworkDifference(const KAVO_NETWORK& a, const KAVO_NETWORK& b);
