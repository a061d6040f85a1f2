// Runs a program with arguments (no shell between) and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int ExitCode = -1;  // -1 when the program did not end normally
    std::string Out;
    std::string Err;
};

// `folder`, when given, is the program's working folder.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder = "");

// Runs the program with standard output and standard error on a new pseudo-terminal and
// returns what it printed there (in Out).
ProgramRun RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments);
