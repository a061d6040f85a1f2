// Fields of separator-delimited texts with a quote character.
// A quote character toggles the quoted state wherever it stands; a separator in the
// quoted state is an ordinary character. Fields are numbered from 0.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Returns value unchanged when it holds neither separator nor quote; otherwise
// doubles every quote and encloses the result in quotes.
std::string QuoteField(const std::string& value, char separator, char quote);

// Buffer form: copies field `index` of the terminated `text` into `buffer`
// (at most capacity - 1 characters, cut without notice) and returns the position
// of the field's first character (after a dropped opening quote), or the text's
// length when the field does not exist. Invalid arguments give an empty buffer and 0.
int GetField(const char* text, char separator, char* buffer, int index, int capacity, char quote);

// String form: never cuts the field.
int GetField(const std::string& text, char separator, std::string& field, int index, char quote);

// Every field of text, in order, each as the string form of GetField gives it: a text
// with m counted separators gives m + 1 fields, the empty text one empty field.
// One pass over the text, where calling GetField for each index would take quadratic time.
std::vector<std::string> SplitFields(std::string_view text, char separator, char quote);

// The same fields handed to `visit` one after the other, until it returns false.
void ForEachField(std::string_view text, char separator, char quote,
                  const std::function<bool(const std::string&)>& visit);

// Result codes of SetField.
constexpr int SetFieldOk = 0;
constexpr int SetFieldInvalid = -1;
constexpr int SetFieldTooLong = -2;

// Buffer form: replaces (or appends, padding with empty fields) field `index` of
// the buffer's text by QuoteField(value). With `trim`, separators left at the end of
// the result are removed. The buffer is unchanged unless SetFieldOk is returned.
int SetField(char* buffer, char separator, const char* value, int index, int capacity, char quote, bool trim);

// String form: always trims; returns SetFieldOk, or SetFieldInvalid for a negative index.
int SetField(std::string& text, char separator, const std::string& value, int index, char quote);
