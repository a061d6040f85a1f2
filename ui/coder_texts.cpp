#include "ui/coder_texts.h"

#include "text/numbers.h"
#include "coder/passes.h"
#include "text/numbers.h"

namespace {

// The estimate as its label text reads, with "." as the decimal point: rounded to the 15
// significant digits the text shows, and with a decimal comma only its whole part (the
// comma ends the number). The window has always taken the ratio from the estimate as shown,
// so that the two figures side by side agree, and users compare ratios across runs: the
// rounding stays as it was.
double EstimateAsShown(const std::string& estimateText) { return LeadingNumber(estimateText); }

}  // namespace

std::string ErrorText(const CompressResult& result) { return FormatFixed(result.ErrorPercent()) + " % chyba"; }

std::string PatternText(double patternCount, char decimalSeparator) {
    return FormatGeneral(patternCount, decimalSeparator);
}

std::string SourceSizeText(std::int64_t sourceBytes) { return DecimalText(sourceBytes) + " Bytes"; }

std::string EstimateText(double estimateBytes, std::int64_t sourceBytes, char decimalSeparator) {
    const std::string shown = FormatGeneral(estimateBytes, decimalSeparator);
    std::string text = shown + " Bytes";
    if (sourceBytes > 0) {
        const double ratio = EstimateAsShown(shown) / static_cast<double>(sourceBytes) * 100;
        text += "   " + FormatFixed(ratio) + " %";
    }
    return text;
}
