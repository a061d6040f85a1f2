/*
 * Gives each test a folder of its own under the system's temporary one: SetUp makes it before the
 * test body, and TearDown removes it with all it holds. Run and RunInTemp start the same program,
 * KAVO_CLI, and differ only in the working folder.
 */
#include "cli_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string SharedPicture(const std::string& name) { return std::string(KAVO_PICTURES_DIR) + "/" + name; }

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void CliTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavobitmap-cli-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and holds the real path
    // only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
}

void CliTest::TearDown() {
    // With an error code, remove_all reports a failed removal there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

ProgramRun CliTest::Run(const std::vector<std::string>& arguments) const { return RunProgram(KAVO_CLI, arguments); }

ProgramRun CliTest::RunInTemp(const std::vector<std::string>& arguments) const {
    return RunProgram(KAVO_CLI, arguments, folder_);
}

std::vector<std::string> CliTest::TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename());
    return names;
}
