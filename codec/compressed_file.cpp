/*
 * Turns a picture and its two networks into the bytes of a compressed file, and such bytes back
 * into a picture. Encoding checks the input, writes the header, coder section and decoder values,
 * then quantizes the blocks in batches and feeds their levels to a CodeWriter, whose bytes close
 * the file. Decoding lets CheckFile validate the bytes first, rebuilds the decoder from the stored
 * values and leaves the blocks to DecodePicture.
 */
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
#include "codec/picture_decoder.h"
#include "codec/coder_section.h"
#include "codec/code_groups.h"
#include "coder/block_coding.h"
#include "engine/kavo_network.h"

void CheckCodable(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings) {
    if (!source.IsValid() || source.Width < 1 || source.Height < 1)
        throw std::invalid_argument("Není co komprimovat: chybí obrázek.");
    // Multiplied in 64 bits, since the product of two ints could overflow before it is compared.
    if (std::int64_t{source.Width} * source.Height > MaxCompressedPixels)
        throw std::invalid_argument("Obrázek je pro komprimovaný soubor příliš velký.");
    if (settings.BlockX < 1 || settings.BlockY < 1)
        throw std::invalid_argument("Velikost bloku musí být alespoň 1 x 1.");
    if (MiddleLayer(encoding) == 0) throw std::invalid_argument("Kódovací síť nemá střední vrstvu.");
}

CompressedInfo CodableInfo(const Picture& source, const PassSettings& settings, int codeSize,
                           const std::vector<int>& layers) {
    CompressedInfo info;
    info.Width = source.Width;
    info.Height = source.Height;
    info.BlockX = settings.BlockX;
    info.BlockY = settings.BlockY;
    // Bits outside 1..8 are brought into range, not refused: 0 becomes 1 and 12 becomes 8.
    info.Bits = std::clamp(settings.Bits, 1, 8);
    info.Levels = settings.Levels;
    info.CodeSize = codeSize;
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    const CodeQuantizer quantizer(info.Levels, info.Bits);
    const std::int64_t values = NetworkValues(layers, MaxDecodingWork);
    // Refuses a code whose models or row of levels would be too large, and a file whose decoding
    // would take too much work, before anything is encoded.
    if (!CodeModels::Fits(codeSize, quantizer.MaxIndex() + 1, grid.Across()) || values < 0 ||
        !DecodingWorkFits(grid.Count(), values, codeSize))
        throw std::invalid_argument("Kód bloků je pro komprimovaný soubor příliš dlouhý.");
    return info;
}

std::vector<std::uint8_t> EncodeCompressed(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                           const PassSettings& settings) {
    CheckCodable(encoding, source, settings);
    // Networks with linear layers code their edge blocks otherwise than the compression
    // pass: the choices' encoder (EncodeWithChoices) codes them.
    if (decoding.HasClampedLayers() || encoding.HasClampedLayers())
        throw std::invalid_argument("Síť s lineárními vrstvami se ukládá jen s volbami kódování.");

    const std::vector<int> layers = LayersOf(decoding);
    const CompressedInfo info = CodableInfo(source, settings, LayerSize(decoding, 0), layers);
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    // Built from `info`, with its clamped bits, and not from `settings`: the reader makes its
    // quantizer from the Levels and Bits of the file, and both must have the same number of
    // levels.
    const CodeQuantizer quantizer(info.Levels, info.Bits);

    std::vector<std::uint8_t> out;
    WriteHeader(out, info, layers);
    WriteCoderSection(out, CoderSection{});
    WriteStoredValues(out, NetworkValuesOf(decoding), layers, WeightPrecision::F64);

    CodeWriter codes(info.CodeSize, quantizer.MaxIndex() + 1, grid.Across(), grid.Count());
    BlockEncoder coder(encoding, quantizer);
    // The last batch may be shorter: if BlockBatch were 64, 150 blocks would go as 64, 64 and 22.
    for (std::int64_t first = 0; first < grid.Count(); first += BlockBatch) {
        const int count = static_cast<int>(std::min<std::int64_t>(BlockBatch, grid.Count() - first));
        coder.Code(source, grid, first, count);
        for (int item = 0; item < count; ++item) {
            // The row start comes from the block's number in the whole picture, so a batch may
            // begin or end in the middle of a row.
            codes.BeginBlock((first + item) % grid.Across() == 0);
            for (int q = 0; q < info.CodeSize; ++q)
                codes.Put(q, coder.Index(item, q));
        }
    }
    WriteCodesAndCrc(out, codes.Finish());
    return out;
}

CompressedInfo ReadCompressedInfo(std::span<const std::uint8_t> bytes) { return CheckFile(bytes).Info; }

Picture DecodeCompressed(std::span<const std::uint8_t> bytes, int threads) {
    const CheckedFile file = CheckFile(bytes);
    const CompressedInfo& info = file.Info;
    // The decoder from the values as the file stores them (the network, or the linear
    // decoder), then the picture on the threads asked for.
    std::optional<StoredBlockDecoder> decoder;
    // Failures while building the decoder are caused by what the file holds, so they are passed on
    // as CompressedFileError, the same type that damaged codes raise.
    try {
        decoder.emplace(info.Coder, file.Layers, ReadStoredValues(file.Network, file.Layers, info.Weights),
                        info.LinearOutput ? KAVO_ACTIVATION::Clamped : KAVO_ACTIVATION::Logistic);
    } catch (const std::bad_alloc&) {
        throw CompressedFileError("Síť v souboru je příliš velká.");
    } catch (const std::invalid_argument&) {
        throw CompressedFileError("Tvar sítě v souboru je neplatný.");
    }
    return DecodePicture(file, *decoder, threads);
}
