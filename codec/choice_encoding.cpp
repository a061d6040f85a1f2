/*
 * Codes a picture into file bytes and, in the same loop over blocks, rebuilds the picture from the
 * rounded decoder values. Encode does the work: it either hands over to the plain pass, or sets up
 * a decoder, writes the header, coder section and decoder values, then turns each block into
 * levels, codes them and rebuilds the block from them. EncodeWithChoices returns all of that,
 * while CompressWithChoices keeps the picture and its error and falls back to the plain pass when
 * no file can be made.
 */
#include "codec/choice_encoding.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "codec/block_decoder.h"
#include "codec/code_models.h"
#include "codec/code_search.h"
#include "codec/coder_section.h"
#include "codec/encode_checks.h"
#include "codec/file_layout.h"
#include "codec/pca_coder.h"
#include "codec/code_groups.h"
#include "codec/stored_values.h"
#include "coder/blocks.h"
#include "engine/kavo_network.h"

namespace {

// Zero is accepted. The isfinite test is what stops NaN, for which `Lambda < 0` is false.
void CheckLambda(const CodingChoices& choices) {
    if (!std::isfinite(choices.Lambda) || choices.Lambda < 0)
        throw std::invalid_argument("Váha bitů hledání kódu musí být nezáporné číslo.");
}

// EncodeWithChoices; with `codedLevels`, the level of every code entry of every block in
// block order goes there too (for choices off their defaults).
EncodedPicture Encode(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, const CodingChoices& choices,
                      std::vector<std::uint8_t>* codedLevels) {
    EncodedPicture result;
    CheckLambda(choices);
    // A network with linear layers needs the coder section to say so.
    if (choices.AreDefault() && !encoding.HasClampedLayers() && !decoding.HasClampedLayers()) {
        // The picture and its error come from one run and the file bytes from a second over the
        // same input. `codedLevels` is not filled on this path.
        result.Rebuilt.Reset(source.Width, source.Height);
        const CompressResult pass = CompressPass(encoding, decoding, source, result.Rebuilt, settings);
        result.File = EncodeCompressed(encoding, decoding, source, settings);
        result.ErrorSum = pass.ErrorSum;
        result.ValueCount = pass.ValueCount;
        return result;
    }
    CheckCodable(encoding, source, settings);
    const bool pca = choices.Coder == CoderKind::Pca;
    const int codeSize = LayerSize(decoding, 0);
    const int blockValues = settings.BlockX * settings.BlockY * 3;
    // The linear decoder takes exactly two layers, the code and the block: 8 x 8 blocks with 16
    // code entries give {16, 192}.
    const std::vector<int> layers = pca ? std::vector<int>{codeSize, blockValues} : LayersOf(decoding);

    const CompressedInfo info = CodableInfo(source, settings, codeSize, layers);
    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    const CodeQuantizer quantizer(info.Levels, info.Bits);

    std::optional<PcaCoder> components;
    std::vector<double> decoderValues;
    if (pca) {
        components.emplace(source, settings.BlockX, settings.BlockY, codeSize,
                           static_cast<int>(QuantizationLevels(info.Bits)));
        decoderValues = components->DecoderValues(quantizer);
    } else {
        // Must be read before the decoder below borrows the network, which from then on holds the
        // rounded values instead.
        decoderValues = NetworkValuesOf(decoding);
    }
    // The decoder computes with these rounded values, while WriteStoredValues gets the unrounded
    // ones with the same layers and precision. The two roundings must agree, or the file decodes
    // to another picture than the one rebuilt here.
    const std::vector<double> stored = RoundedToStored(decoderValues, layers, choices.Weights);
    // The network's own values stand in for the stored ones while it codes: no network is
    // built, so nothing draws from the random source (sweeps code on worker threads).
    std::optional<StoredBlockDecoder> decoder;
    // Built in place because the decoder can't be copied. In the network case `decoding` gets its
    // own values back when `decoder` is destroyed, on return or on a throw alike.
    if (pca)
        decoder.emplace(CoderKind::Pca, layers, stored);
    else
        decoder.emplace(decoding, stored);

    std::vector<std::uint8_t>& out = result.File;
    WriteHeader(out, info, layers);
    CoderSection section;
    section.Coder = choices.Coder;
    section.Weights = choices.Weights;
    section.Searched = choices.Search;
    // Recorded only for a network whose last layer is Clamped; with the linear baseline it stays
    // false.
    section.LinearOutput = !pca && decoding.Activation(decoding.LayerCount - 1) == KAVO_ACTIVATION::Clamped;
    WriteCoderSection(out, section);
    WriteStoredValues(out, decoderValues, layers, choices.Weights);

    CodeWriter codes(codeSize, quantizer.MaxIndex() + 1, grid.Across(), grid.Count());
    CodeSearch search(*decoder, source, quantizer, settings.BlockX, settings.BlockY, choices.Lambda);
    result.Rebuilt.Reset(source.Width, source.Height);
    const int mid = MiddleLayer(encoding);
    const int middleCount = LayerSize(encoding, mid);
    KAVO_DATA block(pca ? blockValues : LayerSize(encoding, 0));
    KAVO_DATA output;
    KAVO_DATA code(codeSize);
    std::vector<int> levels(static_cast<std::size_t>(codeSize));
    if (codedLevels) {
        codedLevels->clear();
        codedLevels->reserve(static_cast<std::size_t>(grid.Count()) * static_cast<std::size_t>(codeSize));
    }
    const bool edgeRepeated = encoding.HasClampedLayers();
    grid.ForEach([&](int bx, int by) {
        if (pca) {
            FillBlockClamped(source, bx, by, settings.BlockX, settings.BlockY, block);
            components->Levels(block, levels);
        } else {
            FillBlockToCode(edgeRepeated, source, bx, by, settings.BlockX, settings.BlockY, block);
            encoding.Compute(block, output);
            // Reads the outputs Compute has just left in the middle layer. If the decoder takes
            // more entries than that layer has, the rest get level 0: with 16 entries and 12
            // neurons, entries 12 to 15.
            for (int q = 0; q < codeSize; ++q)
                levels[static_cast<std::size_t>(q)] =
                    q < middleCount ? quantizer.Index(encoding.Layers[mid].Neurons[q].Output) : 0;
        }
        // Comes before the search, which is handed the same writer, so that it finds the models
        // already set to this block.
        codes.BeginBlock(bx == 0);
        if (choices.Search) search.Improve(bx, by, codes, levels);
        // Placed after the search, so the levels collected are the ones put in the file.
        if (codedLevels) codedLevels->insert(codedLevels->end(), levels.begin(), levels.end());
        for (int q = 0; q < codeSize; ++q) {
            const int level = levels[static_cast<std::size_t>(q)];
            codes.Put(q, level);
            // The block is rebuilt from the quantized value of the level, not from the neuron's
            // output, as the reader has only the level.
            code.Values[q] = quantizer.ValueOfIndex(level);
        }
        // The error is taken against the block as the compression pass fills it.
        if (pca) FillBlockPadded(source, bx, by, settings.BlockX, settings.BlockY, block);
        decoder->Rebuild(code, block, bx, by, settings.BlockX, settings.BlockY, result.Rebuilt, result.ErrorSum);
    });
    // The code streams can only be written now, because their lengths stand before their bytes.
    WriteCodesAndCrc(out, codes.Finish());
    // Widened before multiplying: 30000 x 30000 x 3 is 2.7 billion, too large for a 32-bit int.
    result.ValueCount = std::int64_t{source.Width} * source.Height * 3;
    return result;
}

}  // namespace

EncodedPicture EncodeWithChoices(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                 const PassSettings& settings, const CodingChoices& choices) {
    return Encode(encoding, decoding, source, settings, choices, nullptr);
}

CompressResult CompressWithChoices(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                                   Picture& destination, const PassSettings& settings, const CodingChoices& choices,
                                   std::vector<std::uint8_t>* codedLevels) {
    // Cleared first, so that the early return below also leaves it empty.
    if (codedLevels) codedLevels->clear();
    if (choices.AreDefault() || !destination.IsValid() || destination.Width != source.Width ||
        destination.Height != source.Height)
        return CompressPass(encoding, decoding, source, destination, settings);
    // Kept outside the try, so a bad lambda reaches the caller instead of turning into the
    // fallback pass.
    CheckLambda(choices);
    EncodedPicture encoded;
    try {
        // The coding network's own levels need not be kept: only the baseline and the search
        // code others.
        const bool ownLevels = choices.Coder == CoderKind::Pca || choices.Search;
        encoded = Encode(encoding, decoding, source, settings, choices, ownLevels ? codedLevels : nullptr);
    } catch (const std::invalid_argument&) {
        // Encode may have thrown with levels already collected. Other exceptions, such as
        // std::bad_alloc, are not caught here.
        if (codedLevels) codedLevels->clear();
        // Nothing a file can hold (the lambda is checked above): the checks before any block
        // is coded refused it.
        return CompressPass(encoding, decoding, source, destination, settings);
    }
    // Replaced only once Encode has succeeded; the file bytes are dropped with `encoded`.
    destination = std::move(encoded.Rebuilt);
    CompressResult result;
    result.Ran = true;
    result.ErrorSum = encoded.ErrorSum;
    result.ValueCount = encoded.ValueCount;
    return result;
}
