#include "coder/shapes.h"

#include <cstdint>
#include <vector>

#include "text/numbers.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

constexpr char ShapeSeparator = '-';
constexpr char ShapeQuote = '"';

// Values of one block, X * Y * 3. A block side below 1 gives no block and 0 values. The
// product is unsigned 64-bit: two saturated 32-bit sides times 3 still fit.
std::uint64_t BlockValueCount(int blockX, int blockY) {
    if (blockX < 1 || blockY < 1) return 0;
    return static_cast<std::uint64_t>(blockX) * static_cast<std::uint64_t>(blockY) * 3;
}

std::string ShapeField(const std::string& shape, int index) {
    std::string field;
    GetField(shape, ShapeSeparator, field, index, ShapeQuote);
    return field;
}

// Field 0 of `shape` rewritten to `values` unless its leading integer already says so.
std::string WithInputSize(std::string shape, std::uint64_t values) {
    const int typed = LeadingInt(ShapeField(shape, 0));
    if (typed < 0 || static_cast<std::uint64_t>(typed) != values)
        SetField(shape, ShapeSeparator, DecimalText(values), 0, ShapeQuote);
    return shape;
}

// The leading fields whose leading integer is above 0, as typed. One scan of the text, so a
// long pasted shape does not cost a scan per field.
std::vector<std::string> LayerFields(const std::string& shape) {
    std::vector<std::string> fields;
    ForEachField(shape, ShapeSeparator, ShapeQuote, [&fields](const std::string& field) {
        if (LeadingInt(field) <= 0) return false;
        fields.push_back(field);
        return true;
    });
    return fields;
}

// Separators of `text` that divide fields (those outside quoted stretches).
std::size_t CountedSeparators(std::string_view text) {
    std::size_t count = 0;
    bool quoted = false;
    for (const char ch : text) {
        if (ch == ShapeQuote)
            quoted = !quoted;
        else if (ch == ShapeSeparator && !quoted)
            ++count;
    }
    return count;
}

// The coding shape: `net` with fields n-1 .. 2n-2 set to the fields reversed. Setting the code
// layer is one SetField. When the code layer is then the last field, it starts outside a quote
// and is quoted whole, so every further SetField appends one separator and the quoted field and
// trims nothing: the mirror is appended directly. Any other text takes the field-by-field way.
std::string CodingShape(const std::string& net, const std::vector<std::string>& fields) {
    const std::size_t n = fields.size();
    std::string coding = net;
    if (n == 0) return coding;
    SetField(coding, ShapeSeparator, fields[n - 1], static_cast<int>(n - 1), ShapeQuote);
    if (CountedSeparators(coding) + 1 == n) {
        for (std::size_t j = 1; j < n; ++j) {
            coding += ShapeSeparator;
            coding += QuoteField(fields[n - 1 - j], ShapeSeparator, ShapeQuote);
        }
        return coding;
    }
    for (std::size_t j = 1; j < n; ++j)
        SetField(coding, ShapeSeparator, fields[n - 1 - j], static_cast<int>(n - 1 + j), ShapeQuote);
    return coding;
}

// The decoding shape: the fields reversed, each quoted where it needs it.
std::string DecodingShape(const std::vector<std::string>& fields) {
    std::string decoding;
    for (std::size_t j = 0; j < fields.size(); ++j) {
        if (j > 0) decoding += ShapeSeparator;
        decoding += QuoteField(fields[fields.size() - 1 - j], ShapeSeparator, ShapeQuote);
    }
    return decoding;
}

}  // namespace

CoderShapes DeriveShapes(std::string_view blockX, std::string_view blockY, std::string_view net) {
    CoderShapes shapes;
    const std::uint64_t values = BlockValueCount(LeadingInt(blockX), LeadingInt(blockY));
    shapes.Net = WithInputSize(std::string(net), values);
    // Only a real difference counts, so writing Net back and deriving again settles at once.
    shapes.NetChanged = shapes.Net != net;

    const std::vector<std::string> fields = LayerFields(shapes.Net);
    shapes.FieldCount = static_cast<int>(fields.size());

    shapes.Coding = CodingShape(shapes.Net, fields);
    shapes.Decoding = DecodingShape(fields);
    shapes.CodeSize = LeadingInt(shapes.Decoding);
    return shapes;
}
