// Work files of arbitrary content. Loading must never crash; it either refuses the file
// (std::runtime_error) leaving the settings and networks untouched, or loads something
// that saves to a file which loads back and saves again to the very same text.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/kavo_network.h"
#include "fuzz/fuzz_check.h"
#include "netfile/work_file.h"

namespace {

// Files live in memory-backed storage where there is one: saving syncs every file.
std::string WorkFolder() {
    static const std::string folder = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return base + "/kavo-fuzz-work-" + std::to_string(getpid());
    }();
    return folder;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool made = [] { return mkdir(WorkFolder().c_str(), 0700) == 0 || errno == EEXIST; }();
    FUZZ_CHECK(made);
    const std::string fuzzed = WorkFolder() + "/fuzzed.kavo";
    const std::string first = WorkFolder() + "/first.kavo";
    const std::string second = WorkFolder() + "/second.kavo";
    {
        std::ofstream out(fuzzed, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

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
    FUZZ_CHECK(ReadFile(first) == ReadFile(second));
    return 0;
}
