// CSV fields: one quoting rule per case.
#include "text/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A comma, a quote or either line-break character forces quoting, while a semicolon or an
// apostrophe does not. Inner quotes are doubled, so a lone quote becomes four characters.
TEST(Csv, FieldsAreQuotedWhereTheyMustBeOrAlways) {
    const struct {
        std::string Text;
        // Both expectations are null for the NUL row, since a C string would end at the NUL; the
        // loop then builds them from Text.
        const char* AsNeeded;
        const char* Always;
    } cases[] = {
        {"12-15-8", "12-15-8", "\"12-15-8\""},
        {"", "", "\"\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\""},
        {"cr\r", "\"cr\r\"", "\"cr\r\""},
        {"semi;colon 'x'", "semi;colon 'x'", "\"semi;colon 'x'\""},
        {std::string("nul\0in", 6), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        if (c.AsNeeded == nullptr) {
            EXPECT_EQ(CsvField(c.Text), c.Text);  // a NUL is an ordinary character
            EXPECT_EQ(QuotedCsvField(c.Text), "\"" + c.Text + "\"");
            continue;
        }
        EXPECT_EQ(CsvField(c.Text), c.AsNeeded);
        EXPECT_EQ(QuotedCsvField(c.Text), c.Always);
    }
}

}  // namespace
