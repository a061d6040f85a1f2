#include "codec/compressed_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "codec/block_decoder.h"
#include "codec/byte_io.h"
#include "codec/encode_checks.h"
#include "codec/stored_values.h"
#include "codec/code_models.h"
#include "codec/file_layout.h"
#include "codec/range_coder.h"
#include "coder/blocks.h"
#include "engine/kavo_network.h"

void CheckCodable(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings) {
    if (!source.IsValid() || source.Width < 1 || source.Height < 1)
        throw std::invalid_argument("Není co komprimovat: chybí obrázek.");
    if (std::int64_t{source.Width} * source.Height > MaxCompressedPixels)
        throw std::invalid_argument("Obrázek je pro komprimovaný soubor příliš velký.");
    if (settings.BlockX < 1 || settings.BlockY < 1)
        throw std::invalid_argument("Velikost bloku musí být alespoň 1 x 1.");
    if (MiddleLayer(encoding) == 0) throw std::invalid_argument("Kódovací síť nemá střední vrstvu.");
}

std::vector<int> DecodingLayers(const KAVO_NETWORK& network) {
    std::vector<int> layers;
    for (int L = 0; L < network.LayerCount; ++L) {
        const KAVO_LAYER& layer = network.Layers[L];
        for (int n = 0; n < layer.NeuronCount; ++n)
            if (L > 0 && layer.Neurons[n].InputCount != network.Layers[L - 1].NeuronCount)
                throw std::invalid_argument("Dekódovací síť nemá úplné vrstvy, do souboru ji nelze uložit.");
        layers.push_back(layer.NeuronCount);
    }
    if (layers.size() > static_cast<std::size_t>(MaxDecodingLayers))
        throw std::invalid_argument("Dekódovací síť má příliš mnoho vrstev pro soubor.");
    return layers;
}

std::vector<std::uint8_t> EncodeCompressed(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                           const PassSettings& settings) {
    CheckCodable(encoding, source, settings);
    const int mid = MiddleLayer(encoding);

    CompressedInfo info;
    info.Width = source.Width;
    info.Height = source.Height;
    info.BlockX = settings.BlockX;
    info.BlockY = settings.BlockY;
    info.Bits = std::clamp(settings.Bits, 1, 8);
    info.Levels = settings.Levels;
    const std::vector<int> layers = DecodingLayers(decoding);
    info.CodeSize = LayerSize(decoding, 0);
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    const CodeQuantizer quantizer(info.Levels, info.Bits);
    const std::int64_t values = NetworkValues(layers, MaxDecodingWork);
    if (!CodeModels::Fits(info.CodeSize, quantizer.MaxIndex() + 1, grid.Across()) || values < 0 ||
        !DecodingWorkFits(grid.Count(), values, info.CodeSize))
        throw std::invalid_argument("Kód bloků je pro komprimovaný soubor příliš dlouhý.");

    std::vector<std::uint8_t> out;
    WriteHeader(out, info, layers);
    WriteStoredValues(out, NetworkValuesOf(decoding), layers, WeightPrecision::F64);

    std::vector<std::uint8_t> codes;
    RangeEncoder encoder(codes);
    CodeModels models(info.CodeSize, quantizer.MaxIndex() + 1, grid.Across());
    const KAVO_LAYER& middle = encoding.Layers[mid];
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA output;
    grid.ForEach([&](int bx, int by) {
        FillBlockPadded(source, bx, by, settings.BlockX, settings.BlockY, block);
        encoding.Compute(block, output);
        models.BeginBlock(bx == 0);
        for (int q = 0; q < info.CodeSize; ++q) {
            // Entries without a middle neuron read 0 in the pass: level 0.
            const int level = q < middle.NeuronCount ? quantizer.Index(middle.Neurons[q].Output) : 0;
            models.Model(q).Encode(encoder, level);
            models.Record(q, level);
        }
    });
    encoder.Finish();
    WriteCodesAndCrc(out, codes);
    return out;
}

CompressedInfo ReadCompressedInfo(std::span<const std::uint8_t> bytes) { return CheckFile(bytes).Info; }

Picture DecodeCompressed(std::span<const std::uint8_t> bytes) {
    const CheckedFile file = CheckFile(bytes);
    const CompressedInfo& info = file.Info;
    std::optional<BlockDecoder> decoder;
    try {
        decoder.emplace(info.Coder, file.Layers, ReadStoredValues(file.Network, file.Layers, info.Weights));
    } catch (const std::bad_alloc&) {
        throw CompressedFileError("Síť v souboru je příliš velká.");
    } catch (const std::invalid_argument&) {
        throw CompressedFileError("Tvar sítě v souboru je neplatný.");
    }

    Picture picture;
    picture.Reset(info.Width, info.Height, 0);
    const CodeQuantizer quantizer(info.Levels, info.Bits);
    const BlockGrid grid(picture, info.BlockX, info.BlockY);
    CodeModels models(info.CodeSize, quantizer.MaxIndex() + 1, grid.Across());
    RangeDecoder rangeDecoder(file.Codes);
    KAVO_DATA code(info.CodeSize);
    const KAVO_DATA noSource;
    double errorSum = 0;  // the error against no source, not used
    grid.ForEach([&](int bx, int by) {
        models.BeginBlock(bx == 0);
        for (int q = 0; q < info.CodeSize; ++q) {
            int level = 0;
            if (!models.Model(q).Decode(rangeDecoder, level))
                throw CompressedFileError("Kódy bloků v souboru jsou poškozené.");
            models.Record(q, level);
            code.Values[q] = quantizer.ValueOfIndex(level);
        }
        decoder->Rebuild(code, noSource, bx, by, info.BlockX, info.BlockY, picture, errorSum);
    });
    if (rangeDecoder.Consumed() != file.Codes.size())
        throw CompressedFileError("Kódy bloků v souboru jsou poškozené.");
    return picture;
}
