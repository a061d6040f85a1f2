/*
 * Keeps an INI text as blocks of lines plus an index from lowercased section and key names to line
 * positions, so that lines nobody writes to go back to disk byte for byte. The first read or write
 * runs Load, where ReadWholeFile fetches the bytes and Parse cuts them into blocks_ and fills
 * sections_. WriteString then replaces one line's text or has AppendLine add a line, and
 * UpdateFile joins the blocks in order and saves them. The index holds vector positions, not
 * pointers, so a line that stands before an indexed one in its block must not be removed or moved.
 */
#include "netfile/ini_file.h"

#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "atomicfile/atomic_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII only: the result must not depend on the locale.
std::string LowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The name of a section header line ("[name]", blanks allowed around it), or false.
bool SectionName(std::string_view text, std::string_view& name) {
    text = Trim(text);
    if (text.empty() || text.front() != '[') return false;
    text.remove_prefix(1);
    // Without a closing bracket, find gives npos and the name runs to the end of the line: "[net"
    // opens section "net". Text after the first "]" is ignored.
    name = Trim(text.substr(0, text.find(']')));
    return true;
}

// Whole content of a file. Returns false with errno set when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::string& content) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; the
    // check below then accepts regular files only.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    content.clear();
    // The size only saves reallocations. The loop reads until read returns 0, so a file that grows
    // meanwhile is still read to its end.
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, which Load needs to tell a missing file from an
            // unreadable one.
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return true;
}

}  // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

void IniFile::FailWrite() const { throw std::runtime_error("Unable to write to " + fileName_); }

void IniFile::Load() {
    if (loaded_) return;
    loaded_ = true;
    // Block 0 must exist even for a missing or empty file, since Parse and WriteString call
    // blocks_.back().
    blocks_.assign(1, {});
    std::string content;
    if (ReadWholeFile(fileName_, content))
        Parse(content);
    else if (errno != ENOENT)
        unreadable_ = true;  // something is there but cannot be read: reads see nothing, writes fail
}

void IniFile::StartEmpty() {
    // Marking the text as loaded keeps a later Load from bringing the old content back, and
    // clearing unreadable_ lets WriteString work again after a failed read.
    loaded_ = true;
    unreadable_ = false;
    newline_ = "\n";
    blocks_.assign(1, {});
    sections_.clear();
}

void IniFile::Parse(const std::string& content) {
    bool newlineFound = false;
    Section* section = nullptr;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t stop = content.find('\n', start);
        Line line;
        if (stop == std::string::npos) {
            line.text = content.substr(start);
            start = content.size();
        } else {
            line.text = content.substr(start, stop - start);
            line.end.assign(1, '\n');
            start = stop + 1;
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = "\r\n";
            }
            // The first line end found becomes the one for added lines: after "a\r\nb\n", new
            // lines end with "\r\n" while both old ones keep their own.
            if (!newlineFound) {
                newline_ = line.end;
                newlineFound = true;
            }
        }
        std::string_view text = line.text;
        // The mark is skipped only in the view used for matching; line.text keeps it, so saving
        // writes it back.
        if (blocks_.size() == 1 && blocks_[0].lines.empty() && text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
            text.remove_prefix(ByteOrderMark.size());

        std::string_view name;
        if (SectionName(text, name)) {
            blocks_.emplace_back();
            // A repeated section gets a block of its own, but try_emplace returns the existing
            // entry, so its keys join the first one's index and new keys go to the first block.
            // The pointer stays valid as sections_ grows, because unordered_map does not move its
            // elements.
            section = &sections_.try_emplace(LowerAscii(name), Section{blocks_.size() - 1, {}}).first->second;
        } else if (section != nullptr) {
            const std::size_t equals = text.find('=');
            const std::string_view key = Trim(text.substr(0, equals));
            // The line is not stored yet, so lines.size() is the index it is about to get. For a
            // duplicate key try_emplace changes nothing and the first one stands.
            if (equals != std::string_view::npos && !key.empty() && key.front() != ';')
                section->keys.try_emplace(LowerAscii(key), Place{blocks_.size() - 1, blocks_.back().lines.size()});
        }
        // This has to come last: text, name and key are views into line.text, which the move
        // empties.
        blocks_.back().lines.push_back(std::move(line));
    }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) {
    Load();
    const auto foundSection = sections_.find(LowerAscii(Trim(section)));
    if (foundSection == sections_.end()) return std::string(defaultValue);
    const auto foundKey = foundSection->second.keys.find(LowerAscii(Trim(key)));
    if (foundKey == foundSection->second.keys.end()) return std::string(defaultValue);
    const std::string& text = blocks_[foundKey->second.block].lines[foundKey->second.line].text;
    // Lines are indexed only if they contain "=", so find always succeeds here.
    return text.substr(text.find('=') + 1);
}

// Adds a line after the last line of the block that is not blank, so that the blank lines
// separating it from the next section stay at its end. Returns the line's index.
std::size_t IniFile::AppendLine(std::size_t block, std::string text) {
    Block& target = blocks_[block];
    if (!target.tailSplit) {
        target.tailSplit = true;
        std::size_t keep = target.lines.size();
        // Stops at 1 to keep the header. For a header, "a=1" and two blank lines, keep goes from 4
        // to 2, the blanks move to tail and the new line gets index 2. Indexed lines are never
        // blank, so their positions still hold.
        while (keep > 1 && Trim(target.lines[keep - 1].text).empty())
            --keep;
        target.tail.assign(std::make_move_iterator(target.lines.begin() + static_cast<std::ptrdiff_t>(keep)),
                           std::make_move_iterator(target.lines.end()));
        target.lines.resize(keep);
        // Without this, a key added after an unterminated last line would run on in that same
        // line.
        if (!target.lines.empty() && target.lines.back().end.empty()) target.lines.back().end = newline_;
    }
    target.lines.push_back(Line{std::move(text), newline_});
    return target.lines.size() - 1;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // All checks come before any change, so a refused write leaves the text as it was.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || Trim(section) != section || key.empty() || Trim(key) != key ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        FailWrite();
    Load();
    if (unreadable_) FailWrite();
    changed_ = true;

    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);

    auto foundSection = sections_.find(LowerAscii(section));
    if (foundSection == sections_.end()) {
        // The new section goes to the end of the file, after its last line.
        Block& last = blocks_.back();
        // The block's last line is in tail once blank lines have been split off, otherwise in
        // lines. It needs a line end before a header can follow.
        std::vector<Line>& lastLines = last.tail.empty() ? last.lines : last.tail;
        if (!lastLines.empty() && lastLines.back().end.empty()) lastLines.back().end = newline_;
        blocks_.emplace_back();
        std::string header;
        header.reserve(section.size() + 2);
        header.append("[").append(section).append("]");
        blocks_.back().lines.push_back(Line{std::move(header), newline_});
        foundSection = sections_.try_emplace(LowerAscii(section), Section{blocks_.size() - 1, {}}).first;
    }
    Section& target = foundSection->second;
    std::string lowerKey = LowerAscii(key);
    const auto foundKey = target.keys.find(lowerKey);
    if (foundKey != target.keys.end()) {
        // Only the text is replaced, so the line keeps its own line end. The key takes the
        // caller's spelling: writing "b" with value 2 over "B = 1" gives "b=2".
        blocks_[foundKey->second.block].lines[foundKey->second.line].text = std::move(line);
        return;
    }
    const std::size_t position = AppendLine(target.block, std::move(line));
    target.keys.emplace(std::move(lowerKey), Place{target.block, position});
}

void IniFile::UpdateFile() {
    if (!changed_) return;
    std::size_t size = 0;
    for (const Block& block : blocks_)
        for (const auto* part : {&block.lines, &block.tail})
            for (const Line& line : *part)
                size += line.text.size() + line.end.size();
    std::string content;
    content.reserve(size);
    for (const Block& block : blocks_)
        for (const auto* part : {&block.lines, &block.tail})
            for (const Line& line : *part)
                content.append(line.text).append(line.end);

    try {
        SaveFileAtomically(fileName_, content);
    } catch (const FileSaveError&) {
        FailWrite();
    }
    // Reached only after a successful save, so after a failure the changes stay pending and
    // UpdateFile can be called again.
    changed_ = false;
}
