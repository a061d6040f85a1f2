#include "coder/shapes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kavo_network.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

struct ShapeCase {
    const char* x;
    const char* y;
    const char* typed;
    const char* net;
    bool changed;
    int n;
    const char* coding;
    const char* decoding;
};

const ShapeCase ShapeCases[] = {
    // Field 0 is forced to X*Y*3 and the shape mirrored around the code layer.
    {"2", "2", "10-15-8", "12-15-8", true, 3, "12-15-8-15-12", "8-15-12"},
    {"2", "2", "12-15-8", "12-15-8", false, 3, "12-15-8-15-12", "8-15-12"},
    {"2", "2", "12-8", "12-8", false, 2, "12-8-12", "8-12"},
    {"3", "2", "12-15-8", "18-15-8", true, 3, "18-15-8-15-18", "8-15-18"},
    {"9", "9", "12-15-8", "243-15-8", true, 3, "243-15-8-15-243", "8-15-243"},
    // A trailing separator gives the same labels.
    {"2", "2", "12-15-8-", "12-15-8-", false, 3, "12-15-8-15-12", "8-15-12"},
    // Rewriting field 0 drops separators left at the end.
    {"2", "2", "10-15-8-", "12-15-8", true, 3, "12-15-8-15-12", "8-15-12"},
    // A zero or non-number field ends the shape; fields past the mirrored part remain.
    {"2", "2", "12-15-0-7", "12-15-0-7", false, 2, "12-15-12-7", "15-12"},
    {"2", "2", "12-8-x-7-9", "12-8-x-7-9", false, 2, "12-8-12-7-9", "8-12"},
    {"2", "2", "12-15--8", "12-15--8", false, 2, "12-15-12-8", "15-12"},
    {"2", "2", "12-15--8-4-4", "12-15--8-4-4", false, 2, "12-15-12-8-4-4", "15-12"},
    {"2", "2", "12", "12", false, 1, "12", "12"},
    // Field texts are kept as typed, not re-formatted from their numbers.
    {"2", "2", "12- 15 -8abc", "12- 15 -8abc", false, 3, "12- 15 -8abc- 15 -12", "8abc- 15 -12"},
    {"2", "2", "012-8", "012-8", false, 2, "012-8-012", "8-012"},
    {"2", "2", "+12-8", "+12-8", false, 2, "+12-8-+12", "8-+12"},
    // Field 0 read as a leading integer: a wrong or negative one is replaced.
    {"2", "2", "-12-8", "12-12-8", true, 3, "12-12-8-12-12", "8-12-12"},
    {"2", "2", "abc-8", "12-8", true, 2, "12-8-12", "8-12"},
    {"2", "2", "", "12", true, 1, "12", "12"},
    // X and Y are leading integers too.
    {"2x", " 2", "12-8", "12-8", false, 2, "12-8-12", "8-12"},
    // A block side below 1: X*Y*3 counts 0, n is 0, the coding label shows the whole text.
    {"0", "2", "12-8", "0-8", true, 0, "0-8", ""},
    {"x", "2", "12-15-8", "0-15-8", true, 0, "0-15-8", ""},
    {"", "", "12-8", "0-8", true, 0, "0-8", ""},
    {"2", "-", "0-8", "0-8", false, 0, "0-8", ""},
    {"-1", "-1", "12-8", "0-8", true, 0, "0-8", ""},
    {"", "", "", "", false, 0, "", ""},
};

TEST(DeriveShapes, FollowsEveryTableRow) {
    for (const ShapeCase& c : ShapeCases) {
        SCOPED_TRACE(std::string("X ") + c.x + " Y " + c.y + " net " + c.typed);
        const CoderShapes shapes = DeriveShapes(c.x, c.y, c.typed);
        EXPECT_EQ(shapes.Net, c.net);
        EXPECT_EQ(shapes.NetChanged, c.changed);
        EXPECT_EQ(shapes.FieldCount, c.n);
        EXPECT_EQ(shapes.Coding, c.coding);
        EXPECT_EQ(shapes.Decoding, c.decoding);
    }
}

// The window writes Net back when it changed and derives again from it: the second run must
// settle (no further change) and give the same shapes as the first.
TEST(DeriveShapes, DerivingAgainFromTheWrittenBackTextSettles) {
    for (const ShapeCase& c : ShapeCases) {
        SCOPED_TRACE(std::string("X ") + c.x + " Y " + c.y + " net " + c.typed);
        const CoderShapes first = DeriveShapes(c.x, c.y, c.typed);
        const CoderShapes again = DeriveShapes(c.x, c.y, first.Net);
        EXPECT_FALSE(again.NetChanged);
        EXPECT_EQ(again.Net, first.Net);
        EXPECT_EQ(again.FieldCount, first.FieldCount);
        EXPECT_EQ(again.Coding, first.Coding);
        EXPECT_EQ(again.Decoding, first.Decoding);
    }
}

// The code size the estimate counts is the input layer the decoding network is built with.
TEST(DeriveShapes, CodeSizeIsTheDecodingNetworksInputLayer) {
    for (const ShapeCase& c : ShapeCases) {
        SCOPED_TRACE(std::string("X ") + c.x + " Y " + c.y + " net " + c.typed);
        const CoderShapes shapes = DeriveShapes(c.x, c.y, c.typed);
        KAVO_NETWORK decoding;
        decoding.Build(shapes.Decoding);
        EXPECT_EQ(shapes.CodeSize, decoding.LayerCount > 0 ? decoding.Layers[0].NeuronCount : 0);
    }
}

// Sides far beyond one digit must neither overflow X*Y*3 nor keep asking for a rewrite
// (the leading integer of the rewritten field cannot reach the product).
TEST(DeriveShapes, HugeBlockSidesDoNotOverflowOrLoop) {
    const CoderShapes first = DeriveShapes("2147483647", "2147483647", "12-8");
    EXPECT_EQ(first.Net, "13835058042397261827-8");
    EXPECT_TRUE(first.NetChanged);
    const CoderShapes again = DeriveShapes("2147483647", "2147483647", first.Net);
    EXPECT_FALSE(again.NetChanged);
    EXPECT_EQ(again.Coding, first.Coding);
    EXPECT_EQ(again.Decoding, "8-13835058042397261827");

    const CoderShapes wide = DeriveShapes("100000", "100000", "12-8");
    EXPECT_EQ(wide.Net, "30000000000-8");
}

}  // namespace

// The shapes as a plain reading of the steps gives them: every field read and set one by one.
// The derivation must give the same texts for quoted, unbalanced and trailing-separator shapes.
namespace {

std::string FieldOf(const std::string& text, int index) {
    std::string field;
    GetField(text, '-', field, index, '"');
    return field;
}

CoderShapes FieldByFieldShapes(const std::string& net) {
    CoderShapes shapes;
    std::vector<std::string> fields;
    for (int index = 0; LeadingInt(FieldOf(net, index)) > 0; ++index)
        fields.push_back(FieldOf(net, index));
    const int n = static_cast<int>(fields.size());
    shapes.Coding = net;
    for (int j = 0; j < n; ++j) {
        SetField(shapes.Decoding, '-', fields[n - 1 - j], j, '"');
        SetField(shapes.Coding, '-', fields[n - 1 - j], n - 1 + j, '"');
    }
    shapes.FieldCount = n;
    return shapes;
}

}  // namespace

TEST(DeriveShapes, SameAsSettingEveryFieldInTurn) {
    std::vector<std::string> texts = {
        "12-15-8",        "12-15-8-",  "12-15-8---",   "12-\"15\"-8",   "12-\"1-5\"-8",     "12-15\"-8",
        "12-8-7-\"y-",    "12-8-\"x-", "12-\"8\"\"\"", "12-8\"-7-9",    "12-15-0-7-\"-",    "12-\"\"-8",
        "12-8-12-8-12-8", "12-\"-8",   "12-8-\"",      "12- 3 -\"4\"-", "12-1-1-1-1-1-1-1", "12-\"2\"-\"3\"-x-\"-\"-"};
    // Random texts over the characters that matter: digits, separators, quotes, letters, blanks.
    std::uint32_t state = 12345;
    const char alphabet[] = "12-\"x 0-9-\"-";
    for (int i = 0; i < 3000; ++i) {
        std::string text = "12";
        const int length = static_cast<int>(state % 24);
        for (int c = 0; c < length; ++c) {
            state = state * 1664525u + 1013904223u;
            text += alphabet[(state >> 16) % (sizeof(alphabet) - 1)];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const CoderShapes got = DeriveShapes("2", "2", text);
        const CoderShapes want = FieldByFieldShapes(got.Net);
        EXPECT_EQ(got.FieldCount, want.FieldCount);
        EXPECT_EQ(got.Coding, want.Coding);
        EXPECT_EQ(got.Decoding, want.Decoding);
    }
}
