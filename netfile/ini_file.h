// An INI text file read and written key by key.
//
// The file is read once, on the first ReadString or WriteString, and indexed, so that
// looking up many keys of a large file stays fast. Writes change the text in memory only;
// UpdateFile then replaces the file in one step. A key that is already in the section gets
// its new value in place; a new key goes to the end of its section (before the blank lines
// that close it), a new section to the end of the file. Every other line, comment, blank,
// line end and byte of the file stays as it was. A new file holds "[section]" and the
// "key=value" lines in the order they were written, each ended by "\n".
//
// Reading: lines end with "\n" or "\r\n". Section and key names are matched without regard
// to the case of ASCII letters, with blanks and tabs around them ignored; the first
// occurrence of a key in a section counts, and a section that appears twice is read as one.
// A value is the text after the first "=" of its line, exactly as it stands (blanks
// included), so that a value reads back as it was written. Lines starting with ";" are
// comments. A UTF-8 byte order mark at the start of the file is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniFile {
public:
    // Nothing is read or written yet; the name is used unchanged.
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The value of the key in the section, or defaultValue when the file, the section or
    // the key is missing, or when the file cannot be read. Never throws an I/O error.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue);

    // Puts key=value into the section (in memory). Throws std::runtime_error("Unable to
    // write to <file>") when the existing file cannot be read (its other lines could not be
    // kept) or when the section, key or value could not be read back as written: a line
    // break anywhere, an empty key, a key with "=", with blanks around it or starting with
    // "[" or ";", a section with "]" or blanks around it.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Forgets what the file holds: the text starts empty, as for a new file, and the next
    // UpdateFile replaces the whole file (an existing file keeps its permissions).
    void StartEmpty();

    // Saves the whole text by SaveFileAtomically (atomicfile/atomic_file.h): the file holds
    // either its old or its new content, never a part of it; an existing file keeps its
    // permissions; a symbolic link is followed and stays a link. On failure throws std::runtime_error("Unable to write to <file>") and leaves the file
    // as it was. Does nothing when nothing was written.
    void UpdateFile();

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n" or "" (the last line of a file without a final line end)
    };
    struct Place {
        std::size_t block = 0;
        std::size_t line = 0;
    };
    // Block 0 holds the lines before the first section header; every other block starts
    // with a header line and holds the lines up to the next header. New keys go between
    // `lines` and `tail`, the blank lines that end the block, which are split off on the
    // first insertion so that adding many keys never moves them again.
    struct Block {
        std::vector<Line> lines;
        std::vector<Line> tail;
        bool tailSplit = false;
    };
    struct Section {
        std::size_t block = 0;  // the first block headed by this section
        std::unordered_map<std::string, Place> keys;
    };

    void Load();
    void Parse(const std::string& content);
    std::size_t AppendLine(std::size_t block, std::string text);
    [[noreturn]] void FailWrite() const;

    std::string fileName_;
    bool loaded_ = false;
    bool unreadable_ = false;
    bool changed_ = false;
    std::string newline_ = "\n";
    std::vector<Block> blocks_;
    std::unordered_map<std::string, Section> sections_;
};
