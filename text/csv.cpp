/*
 * Writes CSV fields, passing only texts with special characters on to the quoting function.
 */
#include "text/csv.h"

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    return QuotedCsvField(text);
}

std::string QuotedCsvField(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // For example, a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
