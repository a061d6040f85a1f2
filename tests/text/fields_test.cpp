/*
 * Runs tables of delimited texts through the functions that read, write, quote and split fields,
 * and compares the results exactly. The string and char-buffer forms of GetField and SetField
 * share their tables, so both have to follow the same rules, while separate tests cover what a
 * buffer adds: capacity, null pointers and optional trimming. Other tests tie the functions
 * together: GetField must read back what QuoteField and SetField write, and SplitFields must agree
 * with GetField index by index. The tests share only constant tables, so their order does not
 * matter.
 */
#include "text/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tables use ";" as the separator and, for readability, the apostrophe as the
// quote character; the rules hold for any pair of characters.
constexpr char Sep = ';';
constexpr char Quote = '\'';

// The position is the offset where the field's content starts, after the opening quote if the
// field is enclosed: in a;'b;c';d field 1 starts at 3 and field 2 at 8. Past the last field it is
// the length of the text, and for a negative index 0.
struct GetCase {
    const char* text;
    int index;
    const char* field;
    int position;
};

// A quoted stretch in the middle of a field hides separators too, but its quotes stay in the
// result, as in a'b;c'd. A lone quote that is never closed is read as ordinary text.
const GetCase GetCases[] = {
    {"a;b;c", 1, "b", 2},
    {"a;b;c", 3, "", 5},
    {"a;'b;c';d", 1, "b;c", 3},
    {"a;'b;c';d", 2, "d", 8},
    {"'x''y';z", 0, "x'y", 1},
    {"a;;c", 1, "", 2},
    {"a'b;c'd;e", 0, "a'b;c'd", 0},
    {"a'b;c'd;e", 1, "e", 8},
    {"''", 0, "", 1},
    {"'", 0, "'", 0},
    {"", 0, "", 0},
    // Doubled quotes become single ones also in a field that is not enclosed.
    {"a''b;c", 0, "a'b", 0},
    // The field past the last one, and the one just at the end after a separator.
    {"a;b;", 2, "", 4},
    {"a;b;c", 99, "", 5},
    {"a;b;c", -1, "", 0},
};

TEST(GetField, StringFormReadsEveryTableRow) {
    for (const GetCase& c : GetCases) {
        SCOPED_TRACE(std::string("text ") + c.text + " index " + std::to_string(c.index));
        // The leftover value shows that an empty field is really written and not just left alone.
        std::string field = "old";
        EXPECT_EQ(GetField(std::string(c.text), Sep, field, c.index, Quote), c.position);
        EXPECT_EQ(field, c.field);
    }
}

TEST(GetField, BufferFormWithRoomReadsEveryTableRow) {
    for (const GetCase& c : GetCases) {
        SCOPED_TRACE(std::string("text ") + c.text + " index " + std::to_string(c.index));
        char buffer[32];
        // A buffer full of Z has no terminator of its own, so the string comparison below holds
        // only if GetField wrote one in the right place.
        std::fill(std::begin(buffer), std::end(buffer), 'Z');
        EXPECT_EQ(GetField(c.text, Sep, buffer, c.index, sizeof buffer, Quote), c.position);
        EXPECT_STREQ(buffer, c.field);
    }
}

TEST(GetField, BufferFormCutsAtCapacity) {
    struct Case {
        const char* text;
        int index;
        // The capacity includes the terminator: 4 leaves room for abc, and 1 for the empty string
        // only. Cutting the field does not change the position returned.
        int capacity;
        const char* field;
        int position;
    };
    const Case cases[] = {
        {"abcdef;g", 0, 4, "abc", 0},
        {"abcdef;g", 0, 1, "", 0},
        {"abcdef;g", 1, 2, "g", 7},
        // A doubled quote counts once against the room: x'y fits in capacity 4.
        {"'x''y';z", 0, 4, "x'y", 1},
        {"'x''y';z", 0, 3, "x'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text ") + c.text + " capacity " + std::to_string(c.capacity));
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'Z');
        EXPECT_EQ(GetField(c.text, Sep, buffer, c.index, c.capacity, Quote), c.position);
        EXPECT_STREQ(buffer, c.field);
        // Nothing is written past the capacity.
        EXPECT_EQ(buffer[c.capacity], 'Z');
    }
}

// A negative index or a null text still empties the buffer, so a caller never reads stale content
// after these two.
TEST(GetField, BufferFormInvalidArgumentsGiveEmptyField) {
    char buffer[8] = "junk";
    EXPECT_EQ(GetField("a;b", Sep, buffer, -1, sizeof buffer, Quote), 0);
    EXPECT_STREQ(buffer, "");

    std::strcpy(buffer, "junk");
    EXPECT_EQ(GetField(nullptr, Sep, buffer, 0, sizeof buffer, Quote), 0);
    EXPECT_STREQ(buffer, "");

    std::strcpy(buffer, "junk");
    // With capacity 0 there is no room even for a terminator, so the buffer must stay untouched.
    // Field 1 of a;b would start at 2, so the 0 returned here and for the null buffer comes from
    // the rejected argument.
    EXPECT_EQ(GetField("a;b", Sep, buffer, 1, 0, Quote), 0);
    EXPECT_STREQ(buffer, "junk");

    EXPECT_EQ(GetField("a;b", Sep, nullptr, 1, 8, Quote), 0);
}

// Source and destination overlap here, so GetField may not clear or terminate the buffer before it
// has read the field. The position 1 refers to the text as it was before the call.
TEST(GetField, BufferMayBeTheTextItself) {
    char text[] = "'x''y';z";
    EXPECT_EQ(GetField(text, Sep, text, 0, sizeof text, Quote), 1);
    EXPECT_STREQ(text, "x'y");
}

TEST(GetField, ShapeTextsWithDash) {
    const std::vector<std::string> expected = {"12", "15", "8", "", ""};
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        std::string field;
        GetField("12-15-8", '-', field, i, '"');
        EXPECT_EQ(field, expected[i]) << "index " << i;
    }
}

struct QuoteCase {
    const char* value;
    const char* quoted;
};

// A separator or a quote anywhere in the value makes it enclosed, and inner quotes are doubled:
// it's becomes 'it''s'. The empty value stays empty and gets no pair of quotes.
TEST(QuoteField, QuotesOnlyWhenNeeded) {
    const QuoteCase cases[] = {
        {"", ""},      {"plain", "plain"}, {"x;y", "'x;y'"},    {"it's", "'it''s'"},
        {"'", "''''"}, {";", "';'"},       {"a;'b", "'a;''b'"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string quoted = QuoteField(c.value, Sep, Quote);
        EXPECT_EQ(quoted, c.quoted);
        // Whatever is quoted reads back as the value when it stands as a field.
        std::string back;
        // The extra field after it checks that reading stops at the closing quote: for x;y the
        // quoted separator is kept and the one before next ends the field.
        GetField(quoted + ";next", Sep, back, 0, Quote);
        EXPECT_EQ(back, c.value);
    }
}

struct SetCase {
    const char* text;
    const char* value;
    int index;
    const char* result;
};

// The results are those after trimming. Setting field 4 of a;b;c adds the missing separators and
// gives a;b;c;;X, whereas an empty value in field 2 first leaves a;b; and then loses the trailing
// separator.
const SetCase SetCases[] = {
    {"", "v", 2, ";;v"},
    {"a;b;c", "X", 1, "a;X;c"},
    {"a;b;c", "X", 4, "a;b;c;;X"},
    {"a;b;c", "", 2, "a;b"},
    {"a;b;c", "", 0, ";b;c"},
    {"a;b;c", "x;y", 1, "a;'x;y';c"},
    {"a;b;c", "it's", 1, "a;'it''s';c"},
    {"a;;;", "b", 0, "b"},
    {"a;'b;c';d", "X", 2, "a;'b;c';X"},
    {"", "", 3, ""},
    {"a;'b;c';d", "X", 1, "a;X;d"},
    {"a;b;c", "X", 3, "a;b;c;X"},
};

TEST(SetField, StringFormWritesEveryTableRow) {
    for (const SetCase& c : SetCases) {
        SCOPED_TRACE(std::string("text ") + c.text + " value " + c.value + " index " + std::to_string(c.index));
        std::string text = c.text;
        EXPECT_EQ(SetField(text, Sep, c.value, c.index, Quote), SetFieldOk);
        EXPECT_EQ(text, c.result);
    }
}

TEST(SetField, BufferFormWithTrimMatchesStringForm) {
    for (const SetCase& c : SetCases) {
        SCOPED_TRACE(std::string("text ") + c.text + " value " + c.value);
        char buffer[64];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(SetField(buffer, Sep, c.value, c.index, sizeof buffer, Quote, true), SetFieldOk);
        EXPECT_STREQ(buffer, c.result);
    }
}

// The same two edits stand in SetCases, where trimming turns them into b and a;b; without it the
// number of fields is kept.
TEST(SetField, BufferFormWithoutTrimKeepsTrailingSeparators) {
    char buffer[16] = "a;;;";
    EXPECT_EQ(SetField(buffer, Sep, "b", 0, sizeof buffer, Quote, false), SetFieldOk);
    EXPECT_STREQ(buffer, "b;;;");
    std::strcpy(buffer, "a;b;c");
    EXPECT_EQ(SetField(buffer, Sep, "", 2, sizeof buffer, Quote, false), SetFieldOk);
    EXPECT_STREQ(buffer, "a;b;");
}

// Trimming goes by characters and not by fields, so writing field 0 here also changes field 1,
// which read as 'b;; before and reads as 'b afterwards.
TEST(SetField, TrimRemovesSeparatorsInsideAQuotedStretchToo) {
    // The text ends in an open quoted stretch; its trailing separators still go.
    std::string text = "a;'b;;";
    EXPECT_EQ(SetField(text, Sep, "X", 0, Quote), SetFieldOk);
    EXPECT_EQ(text, "X;'b");
}

TEST(SetField, ShapeTextPaddedWithEmptyFields) {
    std::string text = "12-15-8";
    EXPECT_EQ(SetField(text, '-', "15", 4, '"'), SetFieldOk);
    EXPECT_EQ(text, "12-15-8--15");
}

// a;longer has 8 characters and needs 9 with its terminator. When the result is too long, the
// buffer must keep its old text whole, with no partial write.
TEST(SetField, BufferFormRespectsCapacity) {
    struct Case {
        int capacity;
        int code;
        const char* buffer;
    };
    const Case cases[] = {
        {8, SetFieldTooLong, "a;b"},
        {9, SetFieldOk, "a;longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        char buffer[16] = "a;b";
        EXPECT_EQ(SetField(buffer, Sep, "longer", 1, c.capacity, Quote, true), c.code);
        EXPECT_STREQ(buffer, c.buffer);
    }
}

TEST(SetField, CapacityIsCheckedBeforeTrimming) {
    // a;b;c with field 4 empty is a;b;c;; (7 characters) before the trim.
    char buffer[16] = "a;b;c";
    // The trimmed result has only 5 characters and would fit in 7, but the call is refused: the
    // untrimmed text needs 8 with its terminator.
    EXPECT_EQ(SetField(buffer, Sep, "", 4, 7, Quote, true), SetFieldTooLong);
    EXPECT_STREQ(buffer, "a;b;c");
    EXPECT_EQ(SetField(buffer, Sep, "", 4, 8, Quote, true), SetFieldOk);
    EXPECT_STREQ(buffer, "a;b;c");
}

// Unlike GetField, which empties the buffer for a negative index, SetField must leave the text
// alone when it rejects an argument.
TEST(SetField, InvalidArgumentsLeaveTheTextUnchanged) {
    std::string text = "a;b";
    EXPECT_EQ(SetField(text, Sep, "X", -1, Quote), SetFieldInvalid);
    EXPECT_EQ(text, "a;b");

    char buffer[16] = "a;b";
    EXPECT_EQ(SetField(buffer, Sep, "X", -1, sizeof buffer, Quote, true), SetFieldInvalid);
    EXPECT_EQ(SetField(buffer, Sep, "X", 0, 0, Quote, true), SetFieldInvalid);
    EXPECT_EQ(SetField(buffer, Sep, nullptr, 0, sizeof buffer, Quote, true), SetFieldInvalid);
    EXPECT_EQ(SetField(nullptr, Sep, "X", 0, sizeof buffer, Quote, true), SetFieldInvalid);
    EXPECT_STREQ(buffer, "a;b");
}

// Index 3 lies past the last field, so appending is covered as well as replacing. The value ;;
// survives the trim even as the last field, because its closing quote stands after the separators.
TEST(SetField, ValueReadsBackAsTheFieldItReplaced) {
    const char* values[] = {"", "plain", "x;y", "it's", "'", "''", ";;", "a'b;c"};
    for (const char* value : values) {
        for (int index = 0; index < 4; ++index) {
            SCOPED_TRACE(std::string(value) + " at " + std::to_string(index));
            std::string text = "one;'t;wo';three";
            SetField(text, Sep, value, index, Quote);
            std::string back;
            GetField(text, Sep, back, index, Quote);
            EXPECT_EQ(back, value);
        }
    }
}

}  // namespace

namespace {

// The empty text still gives one empty field, and a trailing separator gives an empty last one.
// After an opening quote that is never closed, separators no longer split and the quote is kept.
TEST(SplitFields, GivesEachFieldAsGetFieldDoes) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {""}},
        {"a;b;c", {"a", "b", "c"}},
        {"a;'b;c';d", {"a", "b;c", "d"}},
        {"'x''y';z", {"x'y", "z"}},
        {"a'b;c'd;e", {"a'b;c'd", "e"}},
        {"a;;c;", {"a", "", "c", ""}},
        {"'';'", {"", "'"}},
        {"a;'b;;", {"a", "'b;;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> fields = SplitFields(c.text, Sep, Quote);
        EXPECT_EQ(fields, c.fields);
        // This loop alone could not notice missing or surplus empty fields, since GetField also
        // gives an empty one past the end; the comparison with the table settles the count.
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            std::string field;
            GetField(c.text, Sep, field, i, Quote);
            EXPECT_EQ(fields[i], field) << "index " << i;
        }
    }
}

}  // namespace

namespace {

// The visitor returns false on the empty third field, so that field is still seen but d is not.
// Enclosed fields arrive without their quotes, as b;c shows.
TEST(ForEachField, StopsWhenTheVisitorSaysSo) {
    std::vector<std::string> seen;
    ForEachField("a;'b;c';;d", Sep, Quote, [&](const std::string& field) {
        seen.push_back(field);
        return !field.empty();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b;c", ""}));
}

}  // namespace
