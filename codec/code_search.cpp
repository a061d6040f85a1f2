/*
 * Improves a block's code by trial: each candidate is turned into values, decoded with the real
 * decoder and compared with the source pixels. Improve walks the entries one level at a time and
 * Cost prices each try. Code and Decoded are scratch buffers reused between calls, so one
 * CodeSearch serves one thread at a time.
 */
#include "codec/code_search.h"

#include <algorithm>

namespace {

// Rounds over all entries at most: each round that changes nothing ends the search.
constexpr int MaxRounds = 8;

}  // namespace

CodeSearch::CodeSearch(StoredBlockDecoder& decoder, const Picture& source, const CodeQuantizer& quantizer, int blockX,
                       int blockY, double lambda)
    : Decoder(decoder), Source(source), Quantizer(quantizer), BlockX(blockX), BlockY(blockY), Lambda(lambda) {}

double CodeSearch::Cost(int bx, int by, CodeWriter& codes, const std::vector<int>& levels) {
    const int size = static_cast<int>(levels.size());
    if (Code.Count != size) Code.Resize(size);
    double bits = 0;
    for (int q = 0; q < size; ++q) {
        Code.Values[q] = Quantizer.ValueOfIndex(levels[static_cast<std::size_t>(q)]);
        // With Lambda 0 the bits could not change the cost, so the models are not asked.
        if (Lambda != 0) bits += codes.Bits(q, levels[static_cast<std::size_t>(q)]);
    }
    Decoder.Decode(Code, Decoded);
    double error = 0;
    // Blocks at the right and bottom edge are compared only inside the picture: with Height 101
    // and by = 100, one row counts. The decoded block keeps its full stride of BlockX all the
    // same.
    const int rows = std::min(BlockY, Source.Height - by);
    const int columns = std::min(BlockX, Source.Width - bx);
    for (int dy = 0; dy < rows; ++dy) {
        const std::uint8_t* pixel = Source.PixelAt(bx, by + dy);
        for (int dx = 0; dx < columns; ++dx, pixel += 3)
            for (int i = 0; i < 3; ++i) {
                const int k = 3 * (dy * BlockX + dx) + i;
                const double value = k < Decoded.Count ? Decoded.Values[k] : 0.0;
                const double d = static_cast<double>(ChannelFromUnit(value)) - pixel[i];
                error += d * d;
            }
    }
    return error + Lambda * bits;
}

void CodeSearch::Improve(int bx, int by, CodeWriter& codes, std::vector<int>& levels) {
    double best = Cost(bx, by, codes, levels);
    for (int round = 0; round < MaxRounds; ++round) {
        bool changed = false;
        for (std::size_t q = 0; q < levels.size(); ++q) {
            const int level = levels[q];
            for (const int tried : {level - 1, level + 1}) {
                if (tried < 0 || tried > Quantizer.MaxIndex()) continue;
                levels[q] = tried;
                const double cost = Cost(bx, by, codes, levels);
                // Only a strictly lower cost is kept, so equal codes cannot alternate. An entry
                // moves at most one level a round.
                if (cost < best) {
                    best = cost;
                    changed = true;
                    break;
                }
                levels[q] = level;
            }
        }
        if (!changed) return;
    }
}
