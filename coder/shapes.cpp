#include "coder/shapes.h"

#include <cstdint>
#include <vector>

#include "coder/decimal_text.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

constexpr char ShapeSeparator = '-';
constexpr char ShapeQuote = '"';

// Values of one block, X * Y * 3. A block side below 1 gives no block and 0 values. The
// product is unsigned 64-bit: two saturated 32-bit sides times 3 still fit.
std::uint64_t BlockValueCount(int blockX, int blockY)
{
    if (blockX < 1 || blockY < 1)
        return 0;
    return static_cast<std::uint64_t>(blockX) * static_cast<std::uint64_t>(blockY) * 3;
}

std::string ShapeField(const std::string& shape, int index)
{
    std::string field;
    GetField(shape, ShapeSeparator, field, index, ShapeQuote);
    return field;
}

// Field 0 of `shape` rewritten to `values` unless its leading integer already says so.
std::string WithInputSize(std::string shape, std::uint64_t values)
{
    const int typed = LeadingInt(ShapeField(shape, 0));
    if (typed < 0 || static_cast<std::uint64_t>(typed) != values)
        SetField(shape, ShapeSeparator, DecimalText(values), 0, ShapeQuote);
    return shape;
}

// The leading fields whose leading integer is above 0, as typed.
std::vector<std::string> LayerFields(const std::string& shape)
{
    std::vector<std::string> fields;
    for (int index = 0;; ++index) {
        std::string field = ShapeField(shape, index);
        if (LeadingInt(field) <= 0)
            break;
        fields.push_back(std::move(field));
    }
    return fields;
}

}  // namespace

CoderShapes DeriveShapes(std::string_view editX, std::string_view editY, std::string_view editNet)
{
    CoderShapes shapes;
    const std::uint64_t values = BlockValueCount(LeadingInt(editX), LeadingInt(editY));
    shapes.Net = WithInputSize(std::string(editNet), values);
    // Only a real difference counts, so writing Net back and deriving again settles at once.
    shapes.NetChanged = shapes.Net != editNet;

    const std::vector<std::string> fields = LayerFields(shapes.Net);
    const int n = static_cast<int>(fields.size());
    shapes.FieldCount = n;

    // Decoding: the fields reversed. Coding: the whole text, with the mirror written from the
    // code layer on, so fields past the mirrored part stay where they are.
    shapes.Coding = shapes.Net;
    for (int j = 0; j < n; ++j) {
        const std::string& field = fields[n - 1 - j];
        SetField(shapes.Decoding, ShapeSeparator, field, j, ShapeQuote);
        SetField(shapes.Coding, ShapeSeparator, field, n - 1 + j, ShapeQuote);
    }
    return shapes;
}
