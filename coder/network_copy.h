// A copy of a network, for work on another thread while the original goes on learning.
#pragma once

class KAVO_NETWORK;

// Makes `copy` a network of the same shape and activations as `original` with every weight
// and bias, their last changes and PatternCount equal to the bit, so that it computes and learns exactly as
// the original would. Building it reseeds the random source from the clock, as every build
// does. Not for a network that is being computed or trained meanwhile.
void CopyNetwork(const KAVO_NETWORK& original, KAVO_NETWORK& copy);
