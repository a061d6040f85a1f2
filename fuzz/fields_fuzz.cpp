// Field strings from arbitrary texts, separators, quote characters and indexes.
// Besides running clean under the sanitizers, the forms must agree with one another:
// - the buffer form of GetField with room for the whole text gives what the string form
//   gives, and with less room the same field cut to the room;
// - SplitFields gives every field as GetField gives it;
// - SetField's buffer form and string form build the same text, and the buffer form
//   refuses a capacity one too small without touching the buffer;
// - in a text whose quotes pair up, SetField puts the value where GetField reads it back
//   and leaves every other field as it was; QuoteField's value reads back as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/fields.h"

namespace {

// The buffer forms work on terminated texts: a zero byte would end them early.
std::string WithoutZeros(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

std::string GetString(const std::string& text, char separator, int index, char quote) {
    std::string field;
    GetField(text, separator, field, index, quote);
    return field;
}

void CheckGetField(const std::string& text, char separator, int index, char quote, int room) {
    std::string field;
    const int start = GetField(text, separator, field, index, quote);

    std::vector<char> buffer(text.size() + 1, 'x');
    FUZZ_CHECK(GetField(text.c_str(), separator, buffer.data(), index, static_cast<int>(buffer.size()), quote) ==
               start);
    FUZZ_CHECK(std::string(buffer.data()) == field);
    FUZZ_CHECK(start >= 0 && static_cast<std::size_t>(start) <= text.size());

    // A smaller buffer cuts the same field to its room.
    const int capacity = std::clamp(room, 1, static_cast<int>(buffer.size()));
    FUZZ_CHECK(GetField(text.c_str(), separator, buffer.data(), index, capacity, quote) == start);
    FUZZ_CHECK(std::string(buffer.data()) == field.substr(0, static_cast<std::size_t>(capacity - 1)));
}

void CheckSplit(const std::string& text, char separator, char quote) {
    const std::vector<std::string> fields = SplitFields(text, separator, quote);
    FUZZ_CHECK(!fields.empty());
    const std::size_t checked = std::min<std::size_t>(fields.size(), 64);
    for (std::size_t i = 0; i < checked; ++i)
        FUZZ_CHECK(GetString(text, separator, static_cast<int>(i), quote) == fields[i]);
    // One past the last field: empty, at the text's end.
    std::string past;
    const int start = GetField(text, separator, past, static_cast<int>(fields.size()), quote);
    FUZZ_CHECK(past.empty());
    if (fields.size() > 0 && separator != quote) FUZZ_CHECK(static_cast<std::size_t>(start) == text.size());
}

void CheckSetField(const std::string& text, char separator, const std::string& value, int index, char quote) {
    std::string changed = text;
    FUZZ_CHECK(SetField(changed, separator, value, index, quote) == SetFieldOk);

    // The buffer form, untrimmed first to learn the exact room it needs.
    const std::size_t room = text.size() + 2 * value.size() + static_cast<std::size_t>(index) + 13;
    std::vector<char> buffer(room);
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
    FUZZ_CHECK(SetField(buffer.data(), separator, value.c_str(), index, static_cast<int>(room), quote, false) ==
               SetFieldOk);
    const std::string untrimmed(buffer.data());
    FUZZ_CHECK(untrimmed.size() + 1 <= room);

    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
    const int tight = static_cast<int>(untrimmed.size());
    if (tight > 0) {
        FUZZ_CHECK(SetField(buffer.data(), separator, value.c_str(), index, tight, quote, true) == SetFieldTooLong);
        FUZZ_CHECK(std::string(buffer.data()) == text);
    }
    FUZZ_CHECK(SetField(buffer.data(), separator, value.c_str(), index, tight + 1, quote, true) == SetFieldOk);
    FUZZ_CHECK(std::string(buffer.data()) == changed);
    FUZZ_CHECK(changed.empty() || changed.back() != separator);

    // Reading back, where the quotes of the text pair up.
    if (separator == quote || std::count(text.begin(), text.end(), quote) % 2 != 0) return;
    FUZZ_CHECK(GetString(changed, separator, index, quote) == value);
    const int others = std::min<int>(static_cast<int>(SplitFields(text, separator, quote).size()) + 1, 64);
    for (int j = 0; j < others; ++j) {
        if (j != index) FUZZ_CHECK(GetString(changed, separator, j, quote) == GetString(text, separator, j, quote));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Mostly the characters the program uses, sometimes any byte.
    const char separators[] = {';', '-', ',', '"'};
    // A zero byte ends a terminated text, so it can be neither the separator nor the quote.
    const char separator = input.ConsumeBool() ? separators[input.ConsumeIntegralInRange<int>(0, 3)]
                                               : static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255));
    const char quote = input.ConsumeBool() ? '"' : static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255));
    // Indexes stay small: SetField pads a text with one separator per missing field.
    const int index = input.ConsumeIntegralInRange<int>(-2, 300);
    const int room = input.ConsumeIntegralInRange<int>(-1, 64);
    const std::string value = WithoutZeros(input.ConsumeRandomLengthString(256));
    const std::string text = WithoutZeros(input.ConsumeRemainingBytesAsString());

    // Negative indexes: an empty field at 0, and SetField refuses without a change.
    if (index < 0) {
        std::string field = "old";
        FUZZ_CHECK(GetField(text, separator, field, index, quote) == 0 && field.empty());
        std::string unchanged = text;
        FUZZ_CHECK(SetField(unchanged, separator, value, index, quote) == SetFieldInvalid && unchanged == text);
        return 0;
    }

    CheckGetField(text, separator, index, quote, room);
    CheckSplit(text, separator, quote);
    CheckSetField(text, separator, value, index, quote);
    if (separator != quote) FUZZ_CHECK(GetString(QuoteField(value, separator, quote), separator, 0, quote) == value);
    return 0;
}
