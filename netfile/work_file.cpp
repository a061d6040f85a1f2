/*
 * Saves and restores the settings and the two networks of a piece of work through IniFile, with
 * one section for the settings and one for each network. SaveWork turns numbers into exact texts
 * and finishes with a single UpdateFile. LoadWork pulls the values back through a WorkReader,
 * which throws a Fault at the first one it cannot accept; LoadWork turns that into the message for
 * the caller. The writing and reading halves share section names, key texts and list order, so a
 * change in one needs its counterpart in the other.
 */
#include "netfile/work_file.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/kavo_network.h"
#include "netfile/ini_file.h"
#include "netfile/network_file.h"
#include "text/numbers.h"

namespace {

constexpr std::string_view WorkSection = "KAVOBITMAP WORK";
// Compared as text on load, so "01" or "1.0" is refused as well.
constexpr std::string_view FormatVersion = "1";
// Index 0 is the encoding network and index 1 the decoding one, in SaveWork and LoadWork alike;
// changing the order would load existing files crosswise.
constexpr std::string_view NetworkSections[] = {"CODING NETWORK", "DECODING NETWORK"};

// Values never hold a line break, so this default marks a key that is missing.
constexpr std::string_view Missing = "\n";

// A load that fails names its fault; the message with the file name is made by LoadWork.
struct Fault {
    // A Czech sentence with its full stop, appended as it is after the file name.
    std::string Reason;
};

// The weights (or their changes) of one neuron and then its bias (or its change).
std::string ExactList(const KAVO_WEIGHTS& values, int count, double last) {
    std::string list;
    // A comma follows each weight and none follows the bias, so a neuron with two inputs gives
    // "w0,w1,bias" and one without inputs the bias alone. List counts on exactly `count` commas.
    for (int k = 0; k < count; ++k)
        list.append(ExactText(values[k])).append(1, ',');
    return list.append(ExactText(last));
}

// Layer 1, neuron 0 and "_Weight" give "Neuron1-0_Weight".
std::string NeuronKey(int layer, int neuron, std::string_view what) {
    return "Neuron" + std::to_string(layer) + "-" + std::to_string(neuron) + std::string(what);
}

// Neurons of the input layer get their two lists like the others, because WorkReader::Network asks
// for both lists of each neuron. The neurons' outputs are not kept.
void WriteNetwork(IniFile& ini, std::string_view section, const KAVO_NETWORK& network) {
    ini.WriteString(section, "Shape", ShapeOf(network));
    ini.WriteString(section, "PatternCount", ExactText(network.PatternCount));
    for (int l = 0; l < network.LayerCount; ++l)
        for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
            const KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
            ini.WriteString(section, NeuronKey(l, n, "_Weight"),
                            ExactList(neuron.Weights, neuron.InputCount, neuron.Bias));
            ini.WriteString(section, NeuronKey(l, n, "_DeltaWeight"),
                            ExactList(neuron.DeltaWeights, neuron.InputCount, neuron.DeltaBias));
        }
    // The layers of linear neurons, only where there are any (files before them have none).
    std::string clamped;
    // Starts at 1 because the reader refuses layer 0. Clamped layers 1 and 3 give "1,3".
    for (int l = 1; l < network.LayerCount; ++l)
        if (network.Activation(l) == KAVO_ACTIVATION::Clamped)
            clamped.append(clamped.empty() ? "" : ",").append(std::to_string(l));
    // An empty value must not be written: the reader takes a present key as a list with at least
    // one number.
    if (!clamped.empty()) ini.WriteString(section, "LinearLayers", clamped);
}

void WriteLearning(IniFile& ini, const LearningOptions& options) {
    ini.WriteString(WorkSection, "Rate", ExactText(options.Rate));
    ini.WriteString(WorkSection, "Momentum", ExactText(options.Momentum));
    ini.WriteString(WorkSection, "Init", NameOf(options.Init));
    ini.WriteString(WorkSection, "Optimizer", NameOf(options.Optimizer));
    ini.WriteString(WorkSection, "Batch", std::to_string(options.Batch));
    ini.WriteString(WorkSection, "Schedule", NameOf(options.Schedule));
    ini.WriteString(WorkSection, "Backprop", NameOf(options.Backprop));
    if (options.Linear) ini.WriteString(WorkSection, "Linear", "1");
}

// The strict counterpart of the writing functions: a bad value ends the load with a Fault instead
// of turning into 0. It keeps a reference to the IniFile, which must outlive it.
class WorkReader {
public:
    WorkReader(IniFile& ini, std::uintmax_t fileBytes) : ini_(ini), fileBytes_(fileBytes) {}

    // Only a missing key is a fault here. An empty value is returned as it is, and the numeric
    // readers refuse it themselves.
    std::string Text(std::string_view section, std::string_view key) {
        std::string value = ini_.ReadString(section, key, Missing);
        if (value == Missing) throw Fault{"chybí položka " + std::string(key) + "."};
        return value;
    }

    double Number(std::string_view section, std::string_view key) {
        const std::string text = Text(section, key);
        double value = 0;
        if (!ReadExact(text, value)) throw BadValue(key);
        return value;
    }

    // The learning options; each one missing (a file of an older version) keeps its designed value.
    LearningOptions Learning() {
        LearningOptions options;
        // Tells a missing key from an empty one: a key that is present but empty still goes
        // through the checks and fails.
        const auto given = [&](std::string_view key) { return ini_.ReadString(WorkSection, key, Missing) != Missing; };
        if (given("Rate")) options.Rate = Number(WorkSection, "Rate");
        if (given("Momentum")) options.Momentum = Number(WorkSection, "Momentum");
        if (given("Batch")) options.Batch = Integer(WorkSection, "Batch", 1, MaxLearningBatch);
        Choice(given, "Init", ParseInit, options.Init);
        Choice(given, "Optimizer", ParseOptimizer, options.Optimizer);
        Choice(given, "Schedule", ParseSchedule, options.Schedule);
        Choice(given, "Backprop", ParseBackprop, options.Backprop);
        if (given("Linear")) options.Linear = Integer(WorkSection, "Linear", 0, 1) == 1;
        // LearningFault only tells that something is wrong, so the key to blame is found by
        // elimination: Rate outside (0, 10], then Momentum outside [0, 1), otherwise Init. The
        // conditions are phrased so that a NaN counts as out of range. Rate 0.5 with momentum 1
        // blames "Momentum".
        if (!LearningFault(options).empty()) {
            if (!(options.Rate > 0 && options.Rate <= 10)) throw BadValue("Rate");
            throw BadValue(options.Momentum >= 0 && options.Momentum < 1 ? "Init" : "Momentum");
        }
        return options;
    }

    // Both bounds are inclusive, and the whole text must be the number: "4x", " 4", an empty text
    // and a value too large for int are all refused.
    int Integer(std::string_view section, std::string_view key, int least, int most) {
        const std::string text = Text(section, key);
        int value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < least || value > most)
            throw BadValue(key);
        return value;
    }

    // Builds the network of the section's shape and fills every neuron from the file.
    void Network(std::string_view section, KAVO_NETWORK& network) {
        const std::string shape = Text(section, "Shape");
        // Must come before Build, since this check against the file's size is what keeps a damaged
        // shape from asking for huge allocations.
        const std::vector<int> layers = Layers(shape);
        try {
            network.Build(shape);
        } catch (const std::bad_alloc&) {
            // Caught here so that the message can name the shape; memory running out elsewhere in
            // the load gets LoadWork's general message.
            throw Fault{"síť " + shape + " je příliš velká."};
        }
        // Build reads the shape text on its own, so its result is compared with the sizes parsed
        // here. Equal layer counts also keep layers[l] below within range.
        if (network.LayerCount != static_cast<int>(layers.size())) throw BadValue("Shape");
        network.PatternCount = Number(section, "PatternCount");
        for (int l = 0; l < network.LayerCount; ++l) {
            if (network.Layers[l].NeuronCount != layers[l]) throw BadValue("Shape");
            for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
                KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
                // InputCount comes from the network just built, so a list whose length does not
                // fit the shape is a fault.
                List(section, NeuronKey(l, n, "_Weight"), neuron.Weights, neuron.InputCount, neuron.Bias);
                List(section, NeuronKey(l, n, "_DeltaWeight"), neuron.DeltaWeights, neuron.InputCount,
                     neuron.DeltaBias);
            }
        }
        if (ini_.ReadString(section, "LinearLayers", Missing) != Missing) {
            const std::string list = Text(section, "LinearLayers");
            std::string_view rest = list;
            for (;;) {
                const std::size_t comma = rest.find(',');
                // Without a comma the count is npos and the field is the whole rest, so the last
                // number passes the same checks. "1,3" sets layers 1 and 3, while "1," leaves an
                // empty field and is refused.
                const std::string_view field = rest.substr(0, comma);
                int layer = 0;
                const auto result = std::from_chars(field.data(), field.data() + field.size(), layer);
                if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size() || layer < 1 ||
                    layer >= network.LayerCount)
                    throw BadValue("LinearLayers");
                network.SetActivation(layer, KAVO_ACTIVATION::Clamped);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }

private:
    template <typename Given, typename Parse, typename Value>
    void Choice(const Given& given, std::string_view key, Parse parse, Value& value) {
        // A missing key leaves the caller's default; a name that the parser does not know is a
        // fault.
        if (!given(key)) return;
        const auto parsed = parse(Text(WorkSection, key));
        if (!parsed) throw BadValue(key);
        value = *parsed;
    }

    static Fault BadValue(std::string_view key) {
        return Fault{"položka " + std::string(key) + " má chybnou hodnotu."};
    }

    static bool ReadExact(std::string_view text, double& value) {
        // from_chars ignores the locale and accepts no leading space or "+". It stops at the first
        // character that does not fit, so comparing the end pointer is what refuses "1.5x".
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return result.ec == std::errc() && result.ptr == text.data() + text.size();
    }

    // The layer sizes of a shape as a save writes it: whole numbers joined by "-".
    // Each neuron and each weight takes at least two characters in the file, and is
    // written twice (with its change), so a shape with more of them than a quarter of the
    // file's size cannot be the file's own and is refused before anything is allocated.
    std::vector<int> Layers(std::string_view shape) const {
        std::vector<int> layers;
        std::uintmax_t parts = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dash = shape.find('-', start);
            const std::string_view field = shape.substr(start, dash == std::string_view::npos ? dash : dash - start);
            int count = 0;
            const auto result = std::from_chars(field.data(), field.data() + field.size(), count);
            if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size() || count < 0)
                throw BadValue("Shape");
            // Counts neurons and weights together. For "4-3-2" that is 4, then 3 + 12, then 2 + 6,
            // together 27, so the file must have at least 108 bytes.
            parts += static_cast<std::uintmax_t>(count);
            if (!layers.empty())
                parts += static_cast<std::uintmax_t>(layers.back()) * static_cast<std::uintmax_t>(count);
            // Checked in each round, which keeps the sum small enough that the next product cannot
            // overflow it.
            if (parts > fileBytes_ / 4) throw BadValue("Shape");
            layers.push_back(count);
            if (dash == std::string_view::npos) break;
            start = dash + 1;
        }
        return layers;
    }

    // Stores values while still reading, so a fault midway leaves the neuron partly filled; the
    // caller must pass a network it can throw away.
    void List(std::string_view section, const std::string& key, const KAVO_WEIGHTS& values, int count, double& last) {
        const std::string text = Text(section, key);
        std::string_view rest = text;
        for (int k = 0; k <= count; ++k) {
            const std::size_t comma = rest.find(',');
            const bool isLast = k == count;
            // A comma must follow each weight and none the bias. With two inputs, "a,b" fails at
            // the second number and "a,b,c,d" at the third.
            if (isLast != (comma == std::string_view::npos)) throw BadValue(key);
            double value = 0;
            if (!ReadExact(rest.substr(0, comma), value)) throw BadValue(key);
            if (isLast)
                last = value;
            else
                values[k] = value;
            if (!isLast) rest.remove_prefix(comma + 1);
        }
    }

    IniFile& ini_;
    std::uintmax_t fileBytes_;
};

}  // namespace

void SaveWork(const std::string& fileName, const WorkSettings& settings, const KAVO_NETWORK& encoding,
              const KAVO_NETWORK& decoding) {
    IniFile ini(fileName);
    ini.StartEmpty();
    ini.WriteString(WorkSection, "Version", FormatVersion);
    ini.WriteString(WorkSection, "BlockX", settings.BlockX);
    ini.WriteString(WorkSection, "BlockY", settings.BlockY);
    ini.WriteString(WorkSection, "Bits", std::to_string(settings.Bits));
    ini.WriteString(WorkSection, "Shape", settings.Shape);
    ini.WriteString(WorkSection, "Cycles", settings.Cycles);
    ini.WriteString(WorkSection, "Start", settings.StartRequest ? "1" : "0");
    ini.WriteString(WorkSection, "Picture", settings.PictureFile);
    WriteLearning(ini, settings.Learning);
    WriteNetwork(ini, NetworkSections[0], encoding);
    WriteNetwork(ini, NetworkSections[1], decoding);
    ini.UpdateFile();
}

void LoadWork(const std::string& fileName, WorkSettings& settings, KAVO_NETWORK& encoding, KAVO_NETWORK& decoding) {
    // Always throws. Its runtime_error matches neither handler below, so calling it inside the try
    // block does not wrap the message twice.
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("Soubor práce „" + fileName + "“ nelze načíst: " + reason);
    };
    std::error_code error;
    // Also catches a missing file, which would otherwise show up as a missing item. The size
    // becomes the reader's limit for network shapes.
    const std::uintmax_t bytes = std::filesystem::file_size(fileName, error);
    if (error) fail("soubor nelze přečíst.");

    // Everything is read aside and taken over only when the whole file has been read.
    WorkSettings loaded;
    KAVO_NETWORK loadedEncoding;
    KAVO_NETWORK loadedDecoding;
    try {
        IniFile ini(fileName);
        WorkReader reader(ini, bytes);
        // Read first, so that a file of another version is reported as such and not by some item
        // it lacks.
        if (reader.Text(WorkSection, "Version") != FormatVersion) fail("neznámá verze souboru.");
        loaded.BlockX = reader.Text(WorkSection, "BlockX");
        loaded.BlockY = reader.Text(WorkSection, "BlockY");
        loaded.Bits = reader.Integer(WorkSection, "Bits", 1, 8);
        loaded.Shape = reader.Text(WorkSection, "Shape");
        loaded.Cycles = reader.Text(WorkSection, "Cycles");
        loaded.StartRequest = reader.Integer(WorkSection, "Start", 0, 1) == 1;
        loaded.PictureFile = reader.Text(WorkSection, "Picture");
        loaded.Learning = reader.Learning();
        reader.Network(NetworkSections[0], loadedEncoding);
        reader.Network(NetworkSections[1], loadedDecoding);
    } catch (const Fault& fault) {
        fail(fault.Reason);
    } catch (const std::bad_alloc&) {
        fail("na síť ze souboru není dost paměti.");
    }
    // Reached only when both networks were read in full, since each handler above ends in a throw.
    settings = std::move(loaded);
    encoding.Swap(loadedEncoding);
    decoding.Swap(loadedDecoding);
}
