/*
 * Pins down which bytes an INI file holds after writes and which values it gives back. A test puts
 * content into the temporary folder, builds an IniFile on the path, queues changes with
 * WriteString and calls UpdateFile, the step that brings them to disk; the result is then read raw
 * with ReadFile or through ReadString. Tables of cases drive the edit, read and failure tests, and
 * SCOPED_TRACE names the case that fails. The remaining tests cover failing saves, file
 * permissions, symbolic links and an update with nothing to save.
 */
#include "netfile/ini_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/netfile/temp_folder.h"

namespace {

using KeyValue = std::pair<std::string, std::string>;

class IniFileTest : public TempFolderTest {};

TEST_F(IniFileTest, NewFileHoldsTheSectionAndTheKeysInWriteOrder) {
    const std::vector<KeyValue> writes = {
        {"Name", "KavoFce - test environment;2;2"}, {"Type", ""}, {"Network", "2-1"},   {"Neuron0-0", "0.25"},
        {"A key", "a value with  blanks "},         {"x", "="},   {"Name", "replaced"},
    };
    const std::string path = PathOf("new.ini");
    IniFile ini(path);
    for (const auto& [key, value] : writes)
        ini.WriteString("NEURON NETWORK", key, value);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing may reach the file before UpdateFile";
    ini.UpdateFile();

    // Each key once, where it was first written, with the value it was last given.
    std::vector<KeyValue> expected;
    // Seven writes leave six lines: the last write finds Name already at the front and only
    // changes its value to "replaced", so the order stays that of the first writes.
    for (const auto& [key, value] : writes) {
        bool replaced = false;
        for (auto& line : expected)
            if (line.first == key) line.second = value, replaced = true;
        if (!replaced) expected.emplace_back(key, value);
    }
    std::string expectedText = "[NEURON NETWORK]\n";
    // The pair "x" and "=" gives the line "x==", so the reading below succeeds only if a line is
    // split at its first equals sign.
    for (const auto& [key, value] : expected)
        expectedText += key + "=" + value + "\n";
    EXPECT_EQ(ReadFile(path), expectedText);

    // A second object has to take the values from the disk, so nothing still held in memory by the
    // first one can satisfy the check.
    IniFile again(path);
    // The default "?" is none of the values, which keeps the empty Type apart from a key that is
    // not found.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(again.ReadString("NEURON NETWORK", key, "?"), value) << key;
}

// One edit: the writes are applied in order to a file holding the text before, and the whole file
// must then equal the text after.
struct EditCase {
    const char* what;
    std::string before;
    std::vector<std::pair<std::string, KeyValue>> writes;  // section, key, value
    std::string after;
};

TEST_F(IniFileTest, WritingIntoAFileChangesOnlyTheKeysWritten) {
    // In the second case C and D follow A=1 in the order written, the two blank lines stay in
    // front of [T], and E, whose section has no closing blank lines, becomes the last line of the
    // file.
    const std::vector<EditCase> cases = {
        {"present key replaced in place, everything else kept",
         "; comment\n\n[Other]\nName=other\n\n[S]\nName=old\n  odd line without equals\nType=t\n",
         {{"S", {"Name", "new"}}},
         "; comment\n\n[Other]\nName=other\n\n[S]\nName=new\n  odd line without equals\nType=t\n"},
        {"new key at the end of its section, before the blank lines closing it",
         "[S]\nA=1\n\n\n[T]\nB=2\n",
         {{"S", {"C", "3"}}, {"S", {"D", "4"}}, {"T", {"E", "5"}}},
         "[S]\nA=1\nC=3\nD=4\n\n\n[T]\nB=2\nE=5\n"},
        {"key matched without regard to case and blanks, rewritten in the caller's spelling",
         "[s]\n  NAME = old \nOther=x\n",
         {{"S", {"Name", "new"}}},
         "[s]\nName=new\nOther=x\n"},
        {"new section appended, a last line without line end gets one",
         "[Other]\nA=1",
         {{"S", {"B", "2"}}},
         "[Other]\nA=1\n[S]\nB=2\n"},
        {"Windows line ends kept and used for new lines",
         "[S]\r\nA=1\r\nB=2\r\n",
         {{"S", {"A", "9"}}, {"S", {"C", "3"}}},
         "[S]\r\nA=9\r\nB=2\r\nC=3\r\n"},
        {"first of two equal keys replaced, the second left",
         "[S]\nA=1\nA=2\n",
         {{"S", {"A", "3"}}},
         "[S]\nA=3\nA=2\n"},
        {"section that appears twice: its keys are found in both parts, new keys go to the first",
         "[S]\nA=1\n[T]\nX=0\n[S]\nB=2\n",
         {{"S", {"B", "20"}}, {"S", {"C", "3"}}},
         "[S]\nA=1\nC=3\n[T]\nX=0\n[S]\nB=20\n"},
        {"byte order mark kept, the section behind it found",
         "\xEF\xBB\xBF[S]\nA=1\n",
         {{"S", {"A", "2"}}},
         "\xEF\xBB\xBF[S]\nA=2\n"},
        {"comment lines are never keys; lines before the first section are not in it",
         "A=0\n[S]\n;A=1\n",
         {{"S", {"A", "2"}}},
         "A=0\n[S]\n;A=1\nA=2\n"},
        {"empty file", "", {{"S", {"A", "1"}}}, "[S]\nA=1\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so the content must be written before the IniFile is built on
        // it; otherwise the object would work from the previous case's text.
        const std::string path = PathOf("edit.ini");
        WriteFile(path, c.before);
        IniFile ini(path);
        for (const auto& [section, keyValue] : c.writes)
            ini.WriteString(section, keyValue.first, keyValue.second);
        // A single update after all the writes also checks that several changes, even to different
        // sections, are placed correctly together.
        ini.UpdateFile();
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

// One lookup in a file with the given content; expected is either the stored value or the test's
// default.
struct ReadCase {
    const char* what;
    std::string content;
    std::string section;
    std::string key;
    std::string expected;
};

TEST_F(IniFileTest, ReadingFindsTheValueOrGivesTheDefault) {
    // This text occurs in none of the contents, so getting it back can only mean that the key was
    // not found.
    const std::string def = "<default>";
    // The binary content is given with its length of 10, because it begins with a zero byte and a
    // plain C string would end right there.
    const std::vector<ReadCase> cases = {
        {"plain", "[S]\nA=1\n", "S", "A", "1"},
        {"value exactly as written, blanks and further = included", "[S]\nA= x = y \n", "S", "A", " x = y "},
        {"empty value is not the default", "[S]\nA=\n", "S", "A", ""},
        {"Windows line end not part of the value", "[S]\r\nA=1\r\nB=2\r\n", "S", "A", "1"},
        {"last line without line end", "[S]\nA=1", "S", "A", "1"},
        {"names matched without regard to case", "[neuron network]\nnEtWoRk=2-1\n", "NEURON NETWORK", "Network", "2-1"},
        {"blanks around the header and the key", "  [ S ]  \n\t A \t=1\n", "S", "A", "1"},
        {"first of two equal keys", "[S]\nA=1\nA=2\n", "S", "A", "1"},
        {"key of the second part of a repeated section", "[S]\nA=1\n[T]\n[S]\nB=2\n", "S", "B", "2"},
        {"byte order mark", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "1"},
        {"missing key", "[S]\nA=1\n", "S", "B", def},
        {"key of another section", "[T]\nA=1\n[S]\n", "S", "A", def},
        {"missing section", "[T]\nA=1\n", "S", "A", def},
        {"key before any section", "A=1\n[S]\n", "S", "A", def},
        {"comment line", "[S]\n;A=1\n", "S", ";A", def},
        {"binary content", std::string("\0\xff[S\x01\n=\n\xfe\n", 10), "S", "A", def},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("read.ini");
        WriteFile(path, c.content);
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString(c.section, c.key, def), c.expected);
    }
}

TEST_F(IniFileTest, WhatCannotBeReadGivesTheDefault) {
    std::filesystem::create_directory(PathOf("folder.ini"));
    for (const std::string& path : {PathOf("missing.ini"), PathOf("no-folder/x.ini"), PathOf("folder.ini")}) {
        SCOPED_TRACE(path);
        // No exception is expected here: a missing file, a missing folder and a folder under the
        // file's name must all behave like a file without keys.
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString("S", "A", "dflt"), "dflt");
    }
}

TEST_F(IniFileTest, AFailedSaveThrowsAndLeavesTheOldStateAsItWas) {
    std::filesystem::create_directory(PathOf("folder.ini"));
    const std::string existing = PathOf("existing.ini");
    const std::string oldContent = "[S]\nA=1\nB=2\n";
    WriteFile(existing, oldContent);

    // A save that must fail. The write given here comes second, after a valid one, so the case
    // also shows that the valid key does not reach the file on its own.
    struct FailCase {
        const char* what;
        std::string path;
        KeyValue write;
    };
    const std::vector<FailCase> cases = {
        {"folder that does not exist", PathOf("no-folder/x.ini"), {"A", "1"}},
        {"folder in place of the file", PathOf("folder.ini"), {"A", "1"}},
        {"line break in a value", existing, {"A", "one\ntwo=3"}},
        {"carriage return in a value", existing, {"B", "x\ry"}},
        {"= in a key", existing, {"A=B", "1"}},
        {"empty key", existing, {"", "1"}},
        {"key that would read as a section", existing, {"[S]", "1"}},
    };
    // Counted once the folder and the existing file are in place, as the number each failed save
    // has to leave behind.
    const std::size_t entriesBefore = EntryCount();
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(c.path);
        // Both the writes and the update stand inside the try, so the error may come from either;
        // ADD_FAILURE is reached only when none of them throws.
        try {
            ini.WriteString("S", "Name", "first");
            ini.WriteString("S", c.write.first, c.write.second);
            ini.UpdateFile();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The same message, with the path as the caller gave it, is required for an unusable
            // key or value as for an unusable path.
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + c.path);
        }
        EXPECT_EQ(ReadFile(existing), oldContent);
        EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder.ini")));
        // The folder is looked into as well, since the entry count of the folder above would not
        // show a file left inside it.
        EXPECT_TRUE(std::filesystem::is_empty(PathOf("folder.ini")));
        EXPECT_EQ(EntryCount(), entriesBefore) << "a temporary file was left behind";
    }
}

TEST_F(IniFileTest, AFileThatCannotBeReplacedAtTheEndLeavesNoTemporaryFile) {
    // The name is free when the file is read, and taken by a folder when the new content
    // is put in its place.
    const std::string path = PathOf("late.ini");
    IniFile ini(path);
    ini.WriteString("S", "A", "1");
    std::filesystem::create_directory(path);
    // Building the object and writing the key have already succeeded, so the error has to come
    // from the update itself.
    EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(path));
    // The one entry is the folder that took the name.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(IniFileTest, SaveKeepsPermissionsAndSymbolicLinks) {
    const std::string target = PathOf("target.ini");
    WriteFile(target, "[S]\nA=1\n");
    // A new file gets 0644 under the common umask of 022, so a save that creates a fresh file
    // without carrying the mode over would show in the check at the end.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = PathOf("link.ini");
    std::filesystem::create_symlink(target, link);

    IniFile ini(link);
    ini.WriteString("S", "A", "2");
    ini.UpdateFile();

    // Renaming a new file over the link's own name would turn the link into a plain file and leave
    // the target with A=1; this check and the next catch both.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[S]\nA=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask keeps the permission bits together with set-user, set-group and sticky, and drops
    // the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, NothingWrittenLeavesTheFileAlone) {
    const std::string path = PathOf("never.ini");
    IniFile ini(path);
    // Reading a key that is not there must not count as a change, or the update below would create
    // the file.
    EXPECT_EQ(ini.ReadString("S", "A", ""), "");
    ini.UpdateFile();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
