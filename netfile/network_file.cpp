#include "netfile/network_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string_view>

#include "engine/kavo_network.h"
#include "netfile/ini_file.h"
#include "text/numbers.h"

namespace {

constexpr std::string_view Section = "NEURON NETWORK";
constexpr std::string_view InputLayerList = "Input";
constexpr std::string_view LinearLayersKey = "LinearLayers";

std::string NeuronKey(int layer, int neuron) { return "Neuron" + std::to_string(layer) + "-" + std::to_string(neuron); }

// The values joined by ",", then "," and the last value (the bias or its change).
std::string FormatList(const KAVO_WEIGHTS& values, int count, double last) {
    std::string list;
    list.reserve(static_cast<std::size_t>(count + 1) * 14);
    for (int k = 0; k < count; ++k) {
        if (k > 0) list += ',';
        list += FormatReal(values[k]);
    }
    list += ',';
    list += FormatReal(last);
    return list;
}

// Fills values[0..count-1] and then last from a list of numbers separated by ",".
// Each number is read with "." as the decimal point; where none begins (also for the
// texts "+INF", "-NAN" and the like that a save writes for values that are not finite)
// the slot gets 0.
// A cursor walks the text: each slot takes the number at the cursor, and the cursor then
// moves past the next ","; once no "," is left the remaining slots keep their values.
// A cursor standing at the end of the text (an empty text, or one ending in ",") reads 0
// into every slot that follows.
//
// A neuron without inputs is saved as "," and its bias (an empty list of weights followed
// by the bias), so the "," that stands in for the empty weight list is skipped first and
// the bias is read back instead of the empty text in front of it.
void ReadList(std::string_view text, const KAVO_WEIGHTS& values, int count, double& last) {
    std::size_t cursor = 0;
    if (count == 0 && !text.empty() && text.front() == ',') cursor = 1;
    bool gone = false;
    for (int slot = 0; slot <= count && !gone; ++slot) {
        const double value = LeadingNumber(text.substr(cursor));
        if (slot < count)
            values[slot] = value;
        else
            last = value;
        if (cursor != text.size()) {
            const std::size_t comma = text.find(',', cursor);
            if (comma == std::string_view::npos)
                gone = true;
            else
                cursor = comma + 1;
        }
    }
}

void FillNeuron(IniFile& ini, int layer, int index, KAVO_NEURON& neuron) {
    const std::string key = NeuronKey(layer, index);
    neuron.Output = LeadingNumber(ini.ReadString(Section, key, ""));
    if (layer == 0) {
        // The input layer's weight and bias are never used; its lists are not looked at.
        if (neuron.InputCount > 0) {
            neuron.Weights[0] = 1.0;
            neuron.DeltaWeights[0] = 0.0;
        }
        return;
    }
    ReadList(ini.ReadString(Section, key + "_Weight", ""), neuron.Weights, neuron.InputCount, neuron.Bias);
    ReadList(ini.ReadString(Section, key + "_DeltaWeight", ""), neuron.DeltaWeights, neuron.InputCount,
             neuron.DeltaBias);
}

}  // namespace

std::string ShapeOf(const KAVO_NETWORK& network) {
    std::string shape;
    for (int l = 0; l < network.LayerCount; ++l) {
        if (l > 0) shape += '-';
        shape += std::to_string(network.Layers[l].NeuronCount);
    }
    return shape;
}

std::string FormatReal(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-NAN" : "+NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "+INF";
    return FormatG10(value);
}

void SaveToIni(const KAVO_NETWORK& network, const std::string& fileName, const std::string& name,
               const std::string& type) {
    IniFile ini(fileName);
    ini.WriteString(Section, "Name", name);
    ini.WriteString(Section, "Type", type);
    ini.WriteString(Section, "Network", ShapeOf(network));
    for (int l = 0; l < network.LayerCount; ++l) {
        const KAVO_LAYER& layer = network.Layers[l];
        for (int n = 0; n < layer.NeuronCount; ++n) {
            const KAVO_NEURON& neuron = layer.Neurons[n];
            const std::string key = NeuronKey(l, n);
            ini.WriteString(Section, key, FormatReal(neuron.Output));
            if (l == 0) {
                ini.WriteString(Section, key + "_Weight", InputLayerList);
                ini.WriteString(Section, key + "_DeltaWeight", InputLayerList);
            } else {
                ini.WriteString(Section, key + "_Weight", FormatList(neuron.Weights, neuron.InputCount, neuron.Bias));
                ini.WriteString(Section, key + "_DeltaWeight",
                                FormatList(neuron.DeltaWeights, neuron.InputCount, neuron.DeltaBias));
            }
        }
        if (l < network.LayerCount - 1) ini.WriteString(Section, "NeuronBias" + std::to_string(l), "-1");
    }
    // The layers of linear neurons: written where there are any, and emptied in a file that
    // named some before.
    std::string clamped;
    for (int l = 1; l < network.LayerCount; ++l)
        if (network.Activation(l) == KAVO_ACTIVATION::Clamped)
            clamped.append(clamped.empty() ? "" : ",").append(std::to_string(l));
    if (!clamped.empty() || ini.ReadString(Section, LinearLayersKey, "\n") != "\n")
        ini.WriteString(Section, LinearLayersKey, clamped);
    ini.UpdateFile();
}

void LoadFromIni(KAVO_NETWORK& network, const std::string& fileName, std::string& name, std::string& type,
                 std::string& shape) {
    IniFile ini(fileName);
    std::string newName = ini.ReadString(Section, "Name", "");
    std::string newType = ini.ReadString(Section, "Type", "");
    std::string newShape = ini.ReadString(Section, "Network", "");

    // The network is built and filled aside and taken over only when complete, so that a
    // file that cannot be loaded leaves the caller's network as it was.
    KAVO_NETWORK loaded;
    try {
        loaded.Build(newShape);
        for (int l = 0; l < loaded.LayerCount; ++l) {
            KAVO_LAYER& layer = loaded.Layers[l];
            for (int n = 0; n < layer.NeuronCount; ++n)
                FillNeuron(ini, l, n, layer.Neurons[n]);
        }
        // Layer numbers outside the network are passed over, as other values the file
        // cannot mean.
        const std::string clamped = ini.ReadString(Section, LinearLayersKey, "");
        for (std::size_t at = 0; at < clamped.size();) {
            const std::size_t comma = std::min(clamped.find(',', at), clamped.size());
            const double layer = LeadingNumber(std::string_view(clamped).substr(at, comma - at));
            if (layer >= 1 && layer < loaded.LayerCount)
                loaded.SetActivation(static_cast<int>(layer), KAVO_ACTIVATION::Clamped);
            at = comma + 1;
        }
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Síť ze souboru " + fileName + " je příliš velká.");
    }
    network.Swap(loaded);
    name.swap(newName);
    type.swap(newType);
    shape.swap(newShape);
}
