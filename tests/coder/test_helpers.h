// Pictures and hand-set networks for the coder's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coder/passes.h"
#include "coder/picture.h"
#include "engine/kavo_network.h"

// Pass settings of X by Y blocks and `bits` quantization bits.
PassSettings Settings(int blockX, int blockY, int bits);

// Absolute path of a picture in the shared, read-only test pictures.
std::string TestPicturePath(const std::string& name);

// Reads an uncompressed 24-bit Windows bitmap (bottom-up or top-down); throws
// std::runtime_error for anything else.
Picture ReadBmp24(const std::string& path);

// Every channel of every pixel holds `value`.
Picture UniformPicture(int width, int height, std::uint8_t value);

// Pixel (x, y) tells its own position: red 20x + 5, green 20y + 5, blue 7 + x + y
// (for pictures up to 12 x 12), so no channel is ever 0.
Picture PositionPicture(int width, int height);

// The position that red and green of a PositionPicture pixel stand for, read back from
// their unit values; -1 where the value is not one a pixel can hold.
int PositionFromUnit(double unit);

// The bias that makes a neuron without weight on its inputs output `output`.
double BiasForOutput(double output);

// Every weight of the neurons of `layer` set to 0 and every bias to `bias`: each neuron
// then outputs Sigmoid(-bias) whatever its inputs.
void FlattenLayer(KAVO_NETWORK& network, int layer, double bias);

// One neuron of `layer`: weights 0 and the bias for `output`.
void FixNeuronOutput(KAVO_NETWORK& network, int layer, int neuron, double output);

// The Output of every neuron of `layer`.
std::vector<double> LayerOutputs(const KAVO_NETWORK& network, int layer);
