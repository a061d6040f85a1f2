// Fields of CSV lines (RFC 4180): a quoted field stands in double quotes with every quote
// inside doubled.
#pragma once

#include <string>
#include <string_view>

// Quoted only when the text holds a comma, a quote or a line break; else the text itself.
std::string CsvField(std::string_view text);

// Always quoted (for texts that should read as text, such as a network's shape "12-15-8").
std::string QuotedCsvField(std::string_view text);
