// Fields of CSV lines (RFC 4180): a field holding a comma, a quote or a line break is
// quoted, its quotes doubled; any other field stands as it is.
#pragma once

#include <string>
#include <string_view>

std::string CsvField(std::string_view text);
