// Work files of arbitrary content. Loading must never crash; it either refuses the file
// (std::runtime_error) leaving the settings and networks untouched, or loads something
// that saves to a file which loads back and saves again to the very same text.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/kavo_network.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "netfile/work_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = FuzzFolder("work");
    const std::string fuzzed = folder + "/fuzzed.kavo";
    const std::string first = folder + "/first.kavo";
    const std::string second = folder + "/second.kavo";
    WriteFuzzFile(fuzzed, std::string(reinterpret_cast<const char*>(data), size));

    const WorkSettings before{"x", "y", 3, "shape", "cycles", true, "picture"};
    WorkSettings settings = before;
    KAVO_NETWORK encoding, decoding;
    encoding.Build("3-2-3");
    decoding.Build("2-3");
    const double weight = encoding.Layers[1].Neurons[0].Weights[0];
    try {
        LoadWork(fuzzed, settings, encoding, decoding);
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(settings == before);
        FUZZ_CHECK(encoding.ShapeText == "3-2-3" && decoding.ShapeText == "2-3");
        FUZZ_CHECK(encoding.Layers[1].Neurons[0].Weights[0] == weight);
        return 0;
    }
    FUZZ_CHECK(settings.Bits >= 1 && settings.Bits <= 8);

    // Texts with a line break cannot be written back: the save refuses them.
    try {
        SaveWork(first, settings, encoding, decoding);
    } catch (const std::runtime_error&) {
        return 0;
    }
    WorkSettings again;
    KAVO_NETWORK encodingAgain, decodingAgain;
    LoadWork(first, again, encodingAgain, decodingAgain);
    FUZZ_CHECK(again == settings);
    SaveWork(second, again, encodingAgain, decodingAgain);
    FUZZ_CHECK(ReadFuzzFile(first) == ReadFuzzFile(second));
    return 0;
}
