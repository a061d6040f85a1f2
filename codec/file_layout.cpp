/*
 * Reads a whole file front to back into a CheckedFile, refusing it at the first field that does
 * not hold, and writes the frame around newly coded data. CheckFile passes fixed fields, layers,
 * the optional coder section and the network values before it reaches the codes and the CRC. The
 * spans it returns point into the caller's bytes, which must outlive the result. When writing,
 * WriteHeader comes first and WriteCodesAndCrc last, because the CRC covers everything already in
 * the vector.
 */
#include "codec/file_layout.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <zlib.h>

#include "codec/byte_io.h"
#include "codec/code_groups.h"
#include "codec/code_models.h"
#include "codec/rans_coder.h"
#include "codec/coder_section.h"
#include "codec/stored_values.h"
#include "coder/blocks.h"
#include "engine/kavo_network.h"

namespace {

constexpr std::uint8_t Magic[8] = {0x89, 'K', 'V', 'B', 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void Bad(const std::string& message) { throw CompressedFileError(message); }

// crc32_z takes a size_t length, so a large buffer goes through in one call; the inner call with
// Z_NULL gives the starting value.
std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), bytes.data(), bytes.size()));
}

// Reads `bytes` bytes; a file that ends first is truncated.
std::uint64_t Field(ByteReader& reader, int bytes) {
    std::uint64_t value = 0;
    if (!reader.Get(bytes, value)) Bad("Soubor je zkrácený.");
    return value;
}

}  // namespace

// For layers 8-15-12 this is 15 * (8 + 1) + 12 * (15 + 1) = 135 + 192 = 327. Fewer than two layers
// give 0.
std::int64_t NetworkValues(const std::vector<int>& layers, std::int64_t limit) {
    std::int64_t values = 0;
    for (std::size_t L = 1; L < layers.size(); ++L) {
        // Each factor is below 2^31, so one product fits; the sum is checked as it grows.
        values += std::int64_t{layers[L]} * (std::int64_t{layers[L - 1]} + 1);
        if (values > limit) return -1;
    }
    return values;
}

std::string ShapeOfLayers(const std::vector<int>& layers) {
    std::string shape;
    for (std::size_t L = 0; L < layers.size(); ++L) {
        if (L > 0) shape += '-';
        shape += std::to_string(layers[L]);
    }
    return shape;
}

CheckedFile CheckFile(std::span<const std::uint8_t> bytes) {
    // The length is tested first, so that the comparison cannot read past the end of a short file.
    if (bytes.size() < sizeof Magic || !std::equal(Magic, Magic + sizeof Magic, bytes.begin()))
        Bad("Soubor není komprimovaný obrázek KavoBitmap.");
    ByteReader reader(bytes.subspan(sizeof Magic));
    CheckedFile file;
    CompressedInfo& info = file.Info;
    info.Version = static_cast<int>(Field(reader, 2));
    if (info.Version != CompressedFormatVersion && info.Version != CoderSectionVersion && info.Version != RansVersion)
        Bad("Soubor je ve verzi " + std::to_string(info.Version) + " formátu, kterou tento program nezná.");

    // Sizes as they are read; each is checked against the limits before it sizes anything.
    const std::uint64_t width = Field(reader, 4);
    const std::uint64_t height = Field(reader, 4);
    const std::uint64_t blockX = Field(reader, 4);
    const std::uint64_t blockY = Field(reader, 4);
    const std::uint64_t bits = Field(reader, 1);
    const std::uint64_t levels = Field(reader, 1);
    const std::uint64_t layerCount = Field(reader, 2);
    // With both sides at most INT_MAX, the product below stays under 2^62 and cannot wrap, and the
    // later casts to int keep the values.
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) Bad("Obrázek v souboru má neplatnou velikost.");
    if (width * height > static_cast<std::uint64_t>(MaxCompressedPixels)) Bad("Obrázek v souboru je příliš velký.");
    if (blockX < 1 || blockY < 1 || blockX > INT_MAX || blockY > INT_MAX) Bad("Velikost bloku v souboru je neplatná.");
    if (bits < 1 || bits > 8) Bad("Počet bitů v souboru je neplatný.");
    if (levels > 1) Bad("Úrovně kódu v souboru jsou neplatné.");
    if (layerCount > MaxDecodingLayers) Bad("Tvar sítě v souboru je neplatný.");
    for (std::uint64_t L = 0; L < layerCount; ++L) {
        const std::uint64_t neurons = Field(reader, 4);
        if (neurons > INT_MAX) Bad("Tvar sítě v souboru je neplatný.");
        file.Layers.push_back(static_cast<int>(neurons));
    }
    // Version 1 has no such section: its files keep the defaults of CompressedInfo, a network
    // coder with F64 weights.
    if (info.Version >= CoderSectionVersion) {
        const CoderSection section = ReadCoderSection(reader);
        info.Coder = section.Coder;
        info.Weights = section.Weights;
        info.Searched = section.Searched;
        info.LinearOutput = section.LinearOutput;
        // A Pca decoder is a single linear map, so it has exactly a code layer and an output
        // layer.
        if (info.Coder == CoderKind::Pca && file.Layers.size() != 2) Bad("Tvar sítě v souboru je neplatný.");
    }
    info.Width = static_cast<int>(width);
    info.Height = static_cast<int>(height);
    info.BlockX = static_cast<int>(blockX);
    info.BlockY = static_cast<int>(blockY);
    info.Bits = static_cast<int>(bits);
    info.Levels = levels == 0 ? CodeLevels::Coding : CodeLevels::Training;
    info.DecodingShape = ShapeOfLayers(file.Layers);
    info.CodeSize = file.Layers.empty() ? 0 : file.Layers[0];
    // Both divisions round up, so a partial edge block counts as a whole one: 100 pixels in blocks
    // of 8 give (100 + 7) / 8 = 13 blocks.
    info.Blocks = static_cast<std::int64_t>((width + blockX - 1) / blockX * ((height + blockY - 1) / blockY));

    // The network's values must be in the file: that also bounds what building it takes
    // (every value takes a byte at least).
    const std::int64_t networkBytes =
        StoredValueBytes(file.Layers, info.Weights, static_cast<std::int64_t>(reader.Left()));
    if (networkBytes < 0) Bad("Soubor je zkrácený.");
    const std::int64_t values = NetworkValues(file.Layers, networkBytes);
    // The reader began after the magic, so its position is shifted to index the whole file.
    const std::size_t networkAt = sizeof Magic + reader.Position();
    file.Network = bytes.subspan(networkAt, static_cast<std::size_t>(networkBytes));
    ByteReader rest(bytes.subspan(networkAt + file.Network.size()));
    const std::uint64_t codeBytes = Field(rest, 8);
    // The test for 4 bytes comes first, since the subtraction would otherwise go below zero.
    // Together with the next check it makes the codes end exactly where the CRC begins.
    if (rest.Left() < 4 || codeBytes > rest.Left() - 4) Bad("Soubor je zkrácený.");
    if (codeBytes != rest.Left() - 4) Bad("Soubor je delší, než jeho obsah udává.");
    const std::size_t crcAt = bytes.size() - 4;
    std::uint64_t stored = 0;
    ByteReader(bytes.subspan(crcAt)).Get(4, stored);
    // The CRC is compared only after the sizes agree, so a cut file is reported as truncated and
    // not as damaged.
    if (stored != Crc(bytes.first(crcAt))) Bad("Soubor je poškozený: kontrolní součet nesouhlasí.");
    file.Codes = bytes.subspan(crcAt - static_cast<std::size_t>(codeBytes), static_cast<std::size_t>(codeBytes));

    const std::int64_t across = static_cast<std::int64_t>((width + blockX - 1) / blockX);
    if (info.Version >= RansVersion) {
        file.Streams = SplitGroups(file.Codes, info.CodeSize);
        if (file.Streams.empty()) Bad("Kódy bloků v souboru jsou poškozené.");
    }
    // Indices start at 0, so the number of symbols is one more than the highest index. The limits
    // of the models depend on the version, as the two coders use different ones.
    const int symbols = CodeQuantizer(info.Levels, info.Bits).MaxIndex() + 1;
    if (info.Version >= RansVersion ? !CodeModels::Fits(info.CodeSize, symbols, across)
                                    : !RangeCodeModels::Fits(info.CodeSize, symbols, across))
        Bad("Kód bloku v souboru je příliš dlouhý.");
    // The limits apply per block: with 1,000,000 blocks, a code may have at most 1073 entries, and
    // network values and entries together at most 274,877.
    if (!DecodingWorkFits(info.Blocks, values, info.CodeSize))
        Bad("Kódů bloků v souboru je příliš mnoho, dekódování by trvalo příliš dlouho.");
    return file;
}

// Must stay in step with what the writers put out, field by field. Three layers and one group take
// 66 bytes before the states.
std::int64_t ContainerBytes(std::size_t layers, std::int64_t codeEntries, std::int64_t codeSize) {
    const std::int64_t blocks = codeSize > 0 ? codeEntries / codeSize : 0;
    const int groups = GroupsFor(codeSize, blocks);
    std::int64_t states = 0;
    for (int g = 0; g < groups; ++g) {
        const int entries = GroupEntries(static_cast<int>(codeSize), groups, g);
        const std::int64_t runSymbols = RansRunSymbols(entries);
        // Each run costs 8 bytes and a last, partial run counts in full: 400 symbols in runs of
        // 150 make 3 runs, so 24 bytes.
        states += 8 * ((blocks * entries + runSymbols - 1) / runSymbols);
    }
    return static_cast<std::int64_t>(sizeof Magic) + 2 + 4 * 4 + 1 + 1 + 2 + 4 * static_cast<std::int64_t>(layers) + 3 +
           8 + 4 + 1 + 8 * groups + states;
}

// Order and widths must match what CheckFile reads. The version written is RansVersion whatever
// info.Version holds, and ranges are not checked here, so `info` must already fit the fields.
void WriteHeader(std::vector<std::uint8_t>& out, const CompressedInfo& info, const std::vector<int>& layers) {
    out.insert(out.end(), Magic, Magic + sizeof Magic);
    ByteWriter writer(out);
    writer.Put(static_cast<std::uint64_t>(RansVersion), 2);
    writer.Put(static_cast<std::uint32_t>(info.Width), 4);
    writer.Put(static_cast<std::uint32_t>(info.Height), 4);
    writer.Put(static_cast<std::uint32_t>(info.BlockX), 4);
    writer.Put(static_cast<std::uint32_t>(info.BlockY), 4);
    writer.Put(static_cast<std::uint32_t>(info.Bits), 1);
    writer.Put(info.Levels == CodeLevels::Coding ? 0 : 1, 1);
    writer.Put(layers.size(), 2);
    for (int neurons : layers)
        writer.Put(static_cast<std::uint32_t>(neurons), 4);
}

// `out` must hold the file from its first byte, and `codes` must not point into `out`, which may
// reallocate as it grows.
void WriteCodesAndCrc(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> codes) {
    ByteWriter writer(out);
    writer.Put(codes.size(), 8);
    out.insert(out.end(), codes.begin(), codes.end());
    // The CRC is computed before Put appends it, so it does not cover itself.
    writer.Put(Crc(out), 4);
}

std::vector<int> LayersOf(const KAVO_NETWORK& network) {
    std::vector<int> layers;
    for (int L = 0; L < network.LayerCount; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        // The file stores no input counts, so a reader derives them from the layer below. After a
        // layer of 8, every neuron must have 8 inputs or the stored values would be misaligned.
        // The first layer has no stored values and is not checked.
        for (int n = 0; n < layer.NeuronCount; ++n)
            if (L > 0 && layer.Neurons[n].InputCount != network.Layers[L - 1].NeuronCount)
                throw std::invalid_argument("Dekódovací síť nemá úplné vrstvy, do souboru ji nelze uložit.");
        layers.push_back(layer.NeuronCount);
    }
    if (layers.size() > static_cast<std::size_t>(MaxDecodingLayers))
        throw std::invalid_argument("Dekódovací síť má příliš mnoho vrstev pro soubor.");
    return layers;
}
