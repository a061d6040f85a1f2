#include "text/fields.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Positions are kept in size_t internally; the int results of the public forms
// saturate for texts longer than INT_MAX characters.
int ToIntPosition(std::size_t position) {
    return position > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(position);
}

// Raw extent [start, end) of field `index` of text. `exists` tells whether the text
// has that many fields; `separators` is the number of counted separators met while
// looking for it (all of them when the field does not exist).
struct FieldExtent {
    std::size_t start = 0;
    std::size_t end = 0;
    bool exists = false;
    std::size_t separators = 0;
};

// Counted separator positions are found by one scan in which every quote toggles
// the quoted state. Counted separators only occur in the unquoted state, so
// restarting the scan unquoted at the start of a field gives the same result.
FieldExtent FindField(std::string_view text, char separator, std::size_t index, char quote) {
    FieldExtent extent;
    extent.end = text.size();
    bool quoted = false;
    std::size_t i = 0;
    if (index > 0) {
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == quote) {
                quoted = !quoted;
            } else if (c == separator && !quoted) {
                ++extent.separators;
                if (extent.separators == index) {
                    ++i;
                    break;
                }
            }
        }
        if (extent.separators < index) {
            extent.start = text.size();
            return extent;
        }
        extent.start = i;
    }
    extent.exists = true;
    quoted = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == quote) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            extent.end = i;
            break;
        }
    }
    return extent;
}

// Field content of the raw extent [start, end) with enclosing quotes dropped and
// doubled quotes made single; at most `room` characters. Returns the position of the
// field's first character after a dropped opening quote. `emit` receives the characters.
template <typename Emit>
std::size_t Unquote(std::string_view text, std::size_t start, std::size_t end, char quote, std::size_t room,
                    Emit emit) {
    if (end - start >= 2 && text[start] == quote && text[end - 1] == quote) {
        ++start;
        --end;
    }
    std::size_t copied = 0;
    for (std::size_t i = start; i < end && copied < room; ++i) {
        emit(text[i]);
        ++copied;
        if (text[i] == quote && i + 1 < end && text[i + 1] == quote) ++i;
    }
    return start;
}

// Field `index` read as GetField reads it; returns the field's position (the text's
// length when the field does not exist).
template <typename Emit>
std::size_t ReadField(std::string_view text, char separator, std::size_t index, char quote, std::size_t room,
                      Emit emit) {
    const FieldExtent extent = FindField(text, separator, index, quote);
    if (!extent.exists) return extent.start;
    return Unquote(text, extent.start, extent.end, quote, room, emit);
}

// The new text of SetField before trimming and before the capacity check.
std::string ReplaceField(std::string_view text, char separator, std::string_view value, std::size_t index, char quote) {
    const std::string quoted = QuoteField(std::string(value), separator, quote);
    const FieldExtent extent = FindField(text, separator, index, quote);
    std::string result;
    if (extent.exists) {
        result.reserve(text.size() - (extent.end - extent.start) + quoted.size());
        result.append(text.substr(0, extent.start));
        result.append(quoted);
        result.append(text.substr(extent.end));
    } else {
        const std::size_t missing = index - extent.separators;
        result.reserve(text.size() + missing + quoted.size());
        result.append(text);
        result.append(missing, separator);
        result.append(quoted);
    }
    return result;
}

void TrimTrailingSeparators(std::string& text, char separator) {
    const std::size_t last = text.find_last_not_of(separator);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

}  // namespace

std::string QuoteField(const std::string& value, char separator, char quote) {
    if (value.find(separator) == std::string::npos && value.find(quote) == std::string::npos) return value;
    std::string result;
    result.reserve(value.size() + 2);
    result.push_back(quote);
    for (const char c : value) {
        result.push_back(c);
        if (c == quote) result.push_back(quote);
    }
    result.push_back(quote);
    return result;
}

int GetField(const char* text, char separator, char* buffer, int index, int capacity, char quote) {
    if (index < 0 || capacity <= 0 || text == nullptr || buffer == nullptr) {
        if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
        return 0;
    }
    // The buffer is written from its start while the text is read at the same or a
    // later position, and terminated once at the end: the buffer may be the text itself.
    std::size_t written = 0;
    const std::size_t start =
        ReadField(std::string_view(text, std::strlen(text)), separator, static_cast<std::size_t>(index), quote,
                  static_cast<std::size_t>(capacity) - 1, [&](char c) { buffer[written++] = c; });
    buffer[written] = '\0';
    return ToIntPosition(start);
}

int GetField(const std::string& text, char separator, std::string& field, int index, char quote) {
    // The working copy has room for the whole text, so the field is never cut.
    std::string result;
    if (index < 0) {
        field.clear();
        return 0;
    }
    const std::size_t start = ReadField(text, separator, static_cast<std::size_t>(index), quote, text.size(),
                                        [&](char c) { result.push_back(c); });
    field = std::move(result);
    return ToIntPosition(start);
}

void ForEachField(std::string_view text, char separator, char quote,
                  const std::function<bool(const std::string&)>& visit) {
    bool quoted = false;
    std::size_t start = 0;
    std::string field;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            if (text[i] == quote) {
                quoted = !quoted;
                continue;
            }
            if (text[i] != separator || quoted) continue;
        }
        field.clear();
        Unquote(text, start, i, quote, text.size(), [&](char c) { field.push_back(c); });
        if (!visit(field)) return;
        start = i + 1;
    }
}

std::vector<std::string> SplitFields(std::string_view text, char separator, char quote) {
    std::vector<std::string> fields;
    ForEachField(text, separator, quote, [&](const std::string& field) {
        fields.push_back(field);
        return true;
    });
    return fields;
}

int SetField(char* buffer, char separator, const char* value, int index, int capacity, char quote, bool trim) {
    if (index < 0 || capacity <= 0 || value == nullptr || buffer == nullptr) return SetFieldInvalid;
    std::string result = ReplaceField(buffer, separator, value, static_cast<std::size_t>(index), quote);
    if (result.size() + 1 > static_cast<std::size_t>(capacity)) return SetFieldTooLong;
    if (trim) TrimTrailingSeparators(result, separator);
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return SetFieldOk;
}

int SetField(std::string& text, char separator, const std::string& value, int index, char quote) {
    // The working text grows as needed, so the result always fits.
    if (index < 0) return SetFieldInvalid;
    std::string result = ReplaceField(text, separator, value, static_cast<std::size_t>(index), quote);
    TrimTrailingSeparators(result, separator);
    text = std::move(result);
    return SetFieldOk;
}
