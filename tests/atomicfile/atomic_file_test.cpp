// Saving a file whole: every case under both ways of making the new file (unnamed where the
// file system allows it, and the named temporary file used elsewhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "atomicfile/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Saves files into a folder of the test's own and then looks at the disk to see what happened.
// Save hands the way of making the new file, taken from the test parameter, to SaveFileAtomically;
// Read, Mode and Names then inspect the result without the code under test. A leftover temporary
// file shows up as an extra name in the list from Names. SetUp empties and creates the folder
// before a test, and TearDown removes it.
class AtomicFile : public testing::TestWithParam<TemporaryFile> {
protected:
    void SetUp() override {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id keeps test programs that run at once apart, and the hash keeps the tests
        // of one process apart. The test name is hashed because a parameterized name contains a
        // slash, which would add a folder level.
        Folder = fs::temp_directory_path() /
                 ("kavo-atomicfile-" + std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::string>{}(test)));
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override {
        // A test may have taken the write permission from the folder and ended early; without it
        // remove_all could not delete what is inside.
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Folder);
    }

    void Save(const fs::path& path, const Bytes& bytes) const { SaveFileAtomically(path.string(), bytes, GetParam()); }

    static Bytes Read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        // Stream buffer iterators skip no white space, so zero bytes and line ends come through
        // unchanged. A file that cannot be opened gives an empty vector.
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static unsigned Mode(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640. stat
        // follows links, so a link would give the mode of its target.
        return status.st_mode & 07777;
    }
    // Every name in the folder and below it, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Folder))
            names.push_back(entry.path().lexically_relative(Folder).string());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
};

// A new file gets what the umask lets a new file have; one that was there keeps its mode
// (also one a new file would not get), and a link stays a link to the file it named.
TEST_P(AtomicFile, SavedFileHoldsTheBytesWithTheRightModeAndNothingElseIsLeft) {
    const struct {
        const char* Name;
        unsigned ExistingMode;  // 0: no file there before
        bool ThroughLink;
        Bytes Content;
        unsigned ExpectedMode;
    } cases[] = {
        {"new file", 0, false, {0x89, 'K', 0, 255, 10, 13}, 0640},
        {"new empty file", 0, false, {}, 0640},
        {"over a longer file", 0604, false, {1, 2, 3}, 0604},
        {"over a file others may write", 0666, false, Bytes(70000, 7), 0666},
        {"through a symbolic link", 0600, true, {4, 5}, 0600},
    };
    // A fixed umask makes the mode of a new file predictable: 0666 without 027 is 0640. The
    // existing modes 0604 and 0666 would lose bits under it, so they show that the old mode is
    // kept. The umask belongs to the whole process and is put back after the loop.
    const mode_t umaskBefore = ::umask(027);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        const fs::path file = Folder / "a.kvb";
        fs::path saved = file;
        if (c.ExistingMode != 0) {
            // 5000 bytes are more than the three saved over them, so a tail left from the old file
            // would show in Read.
            std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
            fs::permissions(file, static_cast<fs::perms>(c.ExistingMode));
        }
        if (c.ThroughLink) {
            saved = Folder / "link.kvb";
            // The link's target is relative and resolves beside the link itself.
            fs::create_symlink("a.kvb", saved);
        }
        Save(saved, c.Content);
        // The checks read the file and not the link, which shows that the save reached the target.
        EXPECT_EQ(Read(file), c.Content);
        EXPECT_EQ(Mode(file), c.ExpectedMode);
        EXPECT_EQ(fs::is_symlink(saved), c.ThroughLink);
        const std::vector<std::string> expected =
            c.ThroughLink ? std::vector<std::string>{"a.kvb", "link.kvb"} : std::vector<std::string>{"a.kvb"};
        EXPECT_EQ(Names(), expected);
    }
    ::umask(umaskBefore);
}

TEST_P(AtomicFile, TextIsSavedAsItsBytes) {
    SaveFileAtomically((Folder / "t.csv").string(), std::string_view("a,b\n1,\"x\"\n"));
    EXPECT_EQ(Read(Folder / "t.csv"), (Bytes{'a', ',', 'b', '\n', '1', ',', '"', 'x', '"', '\n'}));
}

// Each failure names the file and its reason, and leaves the folder as it was: an existing
// file keeps its bytes, and no temporary file stays behind.
TEST_P(AtomicFile, AFailedSaveChangesNothing) {
    const fs::path kept = Folder / "kept.kvb";
    const Bytes before = {9, 8, 7};
    Save(kept, before);
    fs::create_directories(Folder / "taken.kvb" / "inside");
    const struct {
        const char* Name;
        fs::path Path;
        std::string Reason;
    } cases[] = {
        {"a folder in the file's place", Folder / "taken.kvb", "na jeho místě je složka"},
        {"a folder that does not exist", Folder / "missing" / "c.kvb", "složka neexistuje"},
        {"a file in the place of a folder", kept / "c.kvb", "cesta vede přes soubor, který není složkou"},
        {"the folder itself", Folder / "taken.kvb" / "..", "na jeho místě je složka"},
        {"no name", fs::path(), "chybí název souboru"},
    };
    const std::vector<std::string> namesBefore = Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            Save(c.Path, {1});
            // This records the failure and goes on, so the folder is still checked below.
            ADD_FAILURE() << "saved without an error";
        } catch (const FileSaveError& error) {
            EXPECT_EQ(error.Reason(), c.Reason);
            EXPECT_EQ(std::string(error.what()), "Soubor „" + c.Path.string() + "“ nelze uložit: " + c.Reason + ".");
        }
        EXPECT_EQ(Names(), namesBefore);
        EXPECT_EQ(Read(kept), before);
    }
}

TEST_P(AtomicFile, AFolderThatCannotBeWrittenToKeepsItsFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
    const fs::path kept = Folder / "kept.kvb";
    Save(kept, {1, 2});
    // The folder can still be listed and its file opened, but no name can be added or replaced.
    // The mode of the file itself is untouched, so writing over it in place would show in its
    // bytes.
    fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        Save(kept, {3});
        ADD_FAILURE() << "saved without an error";
    } catch (const FileSaveError& error) {
        EXPECT_EQ(error.Reason(), "do složky nelze zapisovat (chybí oprávnění)");
    }
    fs::permissions(Folder, fs::perms::owner_all);
    EXPECT_EQ(Read(kept), (Bytes{1, 2}));
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.kvb"});
}

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFile, testing::Values(TemporaryFile::Unnamed, TemporaryFile::Named),
                         [](const testing::TestParamInfo<TemporaryFile>& info) {
                             return info.param == TemporaryFile::Unnamed ? "Unnamed" : "Named";
                         });

}  // namespace
