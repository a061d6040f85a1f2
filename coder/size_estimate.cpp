#include "coder/size_estimate.h"

#include <algorithm>
#include <cstdint>

#include "coder/decimal_text.h"
#include "text/numbers.h"

namespace {

// Whole blocks along one side; a block side below 1 counts none.
std::int64_t WholeBlocks(int pictureSide, int blockSide)
{
    if (blockSide < 1 || pictureSide < 1)
        return 0;
    return pictureSide / blockSide;
}

// Code values of all whole blocks. Formed in 64 bits; should even that overflow (absurd
// code sizes), the count is taken in double, which the estimate is anyway.
double CodeValueCount(std::int64_t blocks, int code)
{
    long long product = 0;
    if (__builtin_mul_overflow(static_cast<long long>(blocks), static_cast<long long>(code), &product))
        return static_cast<double>(blocks) * code;
    return static_cast<double>(product);
}

}  // namespace

std::string SourceSizeText(int width, int height)
{
    const std::int64_t bytes =
        static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0) * 3;
    return DecimalText(bytes) + " Bytes";
}

std::string EstimateText(const EstimateInput& input, std::string_view sourceSizeText, char decimalSeparator)
{
    const std::int64_t blocks =
        WholeBlocks(input.DestWidth, input.BlockX) * WholeBlocks(input.DestHeight, input.BlockY);
    const int code = LeadingInt(input.DecodingShape);
    const double estimate = CodeValueCount(blocks, code) * (input.Bits * 0.125) +
                            4.0 * input.SynapseCount;

    std::string text = FormatGeneral(estimate, decimalSeparator) + " Bytes";
    // The ratio is taken from the two label texts as they read, so the estimate enters
    // as far as its text reads as a number.
    const double source = LeadingNumber(sourceSizeText);
    if (source > 0) {
        const double ratio = LeadingNumber(text) / source * 100;
        text += "   " + FormatFixed(ratio) + " %";
    }
    return text;
}
