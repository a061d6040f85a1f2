// Network files of arbitrary content. Loading must never crash, and whatever it loads must
// survive saving: a loaded network saved to a new file, and the same network saved over
// the fuzzed file itself (which keeps the file's other lines), must both load back into a
// network that saves to exactly the same text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/kavo_network.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/shape_count.h"
#include "netfile/ini_file.h"
#include "netfile/network_file.h"

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = FuzzFolder("netfile");
    const std::string fuzzed = folder + "/fuzzed.ini";
    const std::string first = folder + "/first.ini";
    const std::string second = folder + "/second.ini";
    for (const std::string& name : {fuzzed, first, second})
        unlink(name.c_str());
    WriteFuzzFile(fuzzed, std::string(reinterpret_cast<const char*>(data), size));

    IniFile peek(fuzzed);
    if (!CountShape(peek.ReadString("NEURON NETWORK", "Network", "")).Small(2000, 20000)) return 0;

    KAVO_NETWORK network;
    network.Build("3-2-1");
    std::string name = "before", type = "before", shape = "before";
    LoadFromIni(network, fuzzed, name, type, shape);
    FUZZ_CHECK(network.ShapeText == shape);
    FUZZ_CHECK(name.find('\n') == std::string::npos && type.find('\n') == std::string::npos);
    for (int l = 0; l < network.LayerCount; ++l)
        for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
            FUZZ_CHECK(neuron.Output == neuron.Output);  // numbers read are never NaN
            for (int k = 0; k < neuron.InputCount; ++k)
                FUZZ_CHECK(neuron.Weights[k] == neuron.Weights[k] && neuron.DeltaWeights[k] == neuron.DeltaWeights[k]);
        }

    // A text with a line break cannot be written back; the save must say so.
    const std::string savedName = HasLineBreak(name) ? "" : name;
    const std::string savedType = HasLineBreak(type) ? "" : type;
    if (savedName != name || savedType != type) {
        bool refused = false;
        try {
            SaveToIni(network, first, name, type);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
    }

    SaveToIni(network, first, savedName, savedType);
    const std::string saved = ReadFuzzFile(first);

    // The same network saved over the fuzzed file: its own lines stay, the keys change.
    SaveToIni(network, fuzzed, savedName, savedType);
    for (const std::string& source : {first, fuzzed}) {
        KAVO_NETWORK again;
        std::string againName, againType, againShape;
        LoadFromIni(again, source, againName, againType, againShape);
        FUZZ_CHECK(againName == savedName && againType == savedType);
        FUZZ_CHECK(again.LayerCount == network.LayerCount && again.SynapseCount == network.SynapseCount);
        unlink(second.c_str());
        SaveToIni(again, second, againName, againType);
        FUZZ_CHECK(ReadFuzzFile(second) == saved);
    }
    return 0;
}
