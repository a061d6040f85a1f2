/*
 * Supplies pictures, pinned networks and settings for tests. Pictures are read from 24-bit bitmaps
 * or generated, some with each pixel's position written into its colours so that PositionFromUnit
 * can recover it. Networks are pinned by zeroing weights, which leaves the bias alone to decide a
 * neuron's output.
 */
#include "test_helpers.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// Starts at the highest byte and shifts down, so bytes 54, 0, 0, 0 give 54. Throws when the field
// would run past the end.
std::uint32_t Little(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    if (at + size > bytes.size()) throw std::runtime_error("bitmap too short");
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

}  // namespace

std::string TestPicturePath(const std::string& name) { return std::string(KAVO_TEST_PICTURES) + "/" + name; }

Picture ReadBmp24(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("not a bitmap: " + path);
    const std::uint32_t pixels = Little(bytes, 10, 4);
    const int width = static_cast<std::int32_t>(Little(bytes, 18, 4));
    // The signed cast matters: a negative height marks rows stored top to bottom.
    const int rawHeight = static_cast<std::int32_t>(Little(bytes, 22, 4));
    if (Little(bytes, 28, 2) != 24 || Little(bytes, 30, 4) != 0 || width <= 0 || rawHeight == 0)
        throw std::runtime_error("not an uncompressed 24-bit bitmap: " + path);
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes, stored as 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (pixels + stride * height > bytes.size()) throw std::runtime_error("bitmap too short: " + path);

    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixels + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const unsigned char* bgr = &bytes[row + static_cast<std::size_t>(x) * 3];
            std::uint8_t* rgb = picture.PixelAt(x, y);
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    return picture;
}

Picture UniformPicture(int width, int height, std::uint8_t value) {
    Picture picture;
    picture.Reset(width, height, value);
    return picture;
}

// Red holds x and green y in steps of 20 from 5. Positions stay recoverable up to 12 (245); 13
// gives 265, which wraps to 9.
Picture PositionPicture(int width, int height) {
    Picture picture;
    picture.Reset(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* rgb = picture.PixelAt(x, y);
            rgb[0] = static_cast<std::uint8_t>(20 * x + 5);
            rgb[1] = static_cast<std::uint8_t>(20 * y + 5);
            rgb[2] = static_cast<std::uint8_t>(7 + x + y);
        }
    return picture;
}

// Undoes 20 * position + 5 on a channel scaled to 0..1: 45/255 gives 2. Anything off that grid
// gives -1; the check below 5 catches negatives such as -15, which pass the remainder test.
int PositionFromUnit(double unit) {
    const double channel = unit * 255;
    const long rounded = std::lround(channel);
    if (std::fabs(channel - rounded) > 1e-9 || (rounded - 5) % 20 != 0 || rounded < 5) return -1;
    return static_cast<int>((rounded - 5) / 20);
}

double BiasForOutput(double output) { return std::log((1 - output) / output); }

void FlattenLayer(KAVO_NETWORK& network, int layer, double bias) {
    KAVO_LAYER& target = network.Layers[layer];
    for (int n = 0; n < target.NeuronCount; ++n) {
        KAVO_NEURON& neuron = target.Neurons[n];
        for (int k = 0; k < neuron.InputCount; ++k)
            neuron.Weights[k] = 0;
        neuron.Bias = bias;
    }
}

void FixNeuronOutput(KAVO_NETWORK& network, int layer, int neuron, double output) {
    KAVO_NEURON& target = network.Layers[layer].Neurons[neuron];
    for (int k = 0; k < target.InputCount; ++k)
        target.Weights[k] = 0;
    target.Bias = BiasForOutput(output);
}

// Copies the stored outputs without computing anything, so run the network first.
std::vector<double> LayerOutputs(const KAVO_NETWORK& network, int layer) {
    std::vector<double> outputs;
    const KAVO_LAYER& source = network.Layers[layer];
    for (int n = 0; n < source.NeuronCount; ++n)
        outputs.push_back(source.Neurons[n].Output);
    return outputs;
}

PassSettings Settings(int blockX, int blockY, int bits) {
    PassSettings settings;
    settings.BlockX = blockX;
    settings.BlockY = blockY;
    settings.Bits = bits;
    return settings;
}
