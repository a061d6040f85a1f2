// A fixture for tests that run kavobitmap: a fresh temporary folder, the program's path,
// and the shared pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_program.h"

using Bytes = std::vector<std::uint8_t>;

std::string SharedPicture(const std::string& name);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ProgramRun Run(const std::vector<std::string>& arguments) const;
    // Runs the program with the temporary folder as its working folder.
    ProgramRun RunInTemp(const std::vector<std::string>& arguments) const;
    std::string Temp(const std::string& name) const { return folder_ + "/" + name; }
    // The names in the temporary folder.
    std::vector<std::string> TempFiles() const;

private:
    std::string folder_;
};
