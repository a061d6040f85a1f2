// Writing a file through a temporary file and a rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "codec/compressed_file.h"

namespace {

namespace fs = std::filesystem;

class AtomicWrite : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at once in separate folders; a
        // leftover with the same name is removed first.
        Folder = fs::temp_directory_path() / ("kavo-atomic-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
};

TEST_F(AtomicWrite, NewFileHoldsTheBytesAndNothingElseIsLeft) {
    // Zero, 255 and both line-end bytes are included, so a text conversion or a stop at the zero
    // would show.
    const std::vector<std::uint8_t> bytes = {0x89, 'K', 0, 255, 10, 13};
    WriteFileAtomically((Folder / "a.kvb").string(), bytes);
    EXPECT_EQ(Read(Folder / "a.kvb"), bytes);
    EXPECT_EQ(Names(), std::vector<std::string>{"a.kvb"});
}

// A new file gets what the process's umask lets a new file have, not the temporary file's
// owner-only permissions.
TEST_F(AtomicWrite, NewFileFollowsTheUmask) {
    // The umask belongs to the whole process, so it is put back right after the write, before an
    // assertion can leave the test.
    const mode_t before = ::umask(027);
    WriteFileAtomically((Folder / "d.kvb").string(), std::vector<std::uint8_t>{4});
    ::umask(before);
    struct stat status {};
    ASSERT_EQ(::stat((Folder / "d.kvb").c_str(), &status), 0);
    // 0666 without the bits of 027 is 0640; the mask 0777 drops the file type from st_mode.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(AtomicWrite, ReplacesALongerFileWholeAndKeepsItsPermissions) {
    const fs::path path = Folder / "b.kvb";
    // Going from 5000 bytes to 3, a write over the old file without truncation would leave 4997
    // old bytes behind.
    WriteFileAtomically(path.string(), std::vector<std::uint8_t>(5000, 7));
    // 0640 differs from a temporary file's owner-only 0600, so the later check tells whether the
    // replaced file's mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::vector<std::uint8_t> shorter = {1, 2, 3};
    WriteFileAtomically(path.string(), shorter);
    EXPECT_EQ(Read(path), shorter);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"b.kvb"});
}

TEST_F(AtomicWrite, FailureThrowsAndLeavesWhatWasThere) {
    // A folder in the way: the rename cannot replace it.
    fs::create_directories(Folder / "taken.kvb" / "inside");
    EXPECT_THROW(WriteFileAtomically((Folder / "taken.kvb").string(), std::vector<std::uint8_t>{1}),
                 std::runtime_error);
    // The folder in the way must keep its contents, and the names show that no temporary file
    // stays behind after the failure.
    EXPECT_TRUE(fs::exists(Folder / "taken.kvb" / "inside"));
    EXPECT_EQ(Names(), std::vector<std::string>{"taken.kvb"});
    // A folder that does not exist.
    try {
        WriteFileAtomically((Folder / "missing" / "c.kvb").string(), std::vector<std::uint8_t>{1});
        // ADD_FAILURE records the failure without throwing, so the handler below sees only what
        // the write threw.
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("nelze uložit"), std::string::npos) << error.what();
    }
    // The failed write must not have created the missing folder either.
    EXPECT_EQ(Names(), std::vector<std::string>{"taken.kvb"});
}

}  // namespace
