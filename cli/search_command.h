// kavobitmap search: the settings search on one picture (compare/search.h), described as
// JSON or as text: every trial, the front, the best trial at each target rate with the
// encode command that makes its file again and the reference codecs at its size, and the
// front's Bjøntegaard deltas against each codec.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "compare/search.h"

// Runs the search and describes it: "picture", "width", "height", "seed", "budget_seconds",
// "jobs", "seconds", "strategy", "trials" (each: bracket, round, block, net, bits, levels,
// learning, coder, weights, search, lambda, cycles, seed, bytes, bpp, psnr, ssim, seconds),
// "front" (indices of trials), "targets" (each: bpp, trial (null when no trial is that
// small), command, and the codecs at the trial's size), "bjontegaard". With `bestFolder`,
// each target's best trial's file is written there under the name its command gives (the
// target's "file"), to compare with what the command writes.
nlohmann::ordered_json SearchCommand(const std::string& picture, const SearchSetup& setup,
                                     const std::optional<std::string>& bestFolder = std::nullopt);

// The same as text: the trials and the front as CSV tables, then the targets and the deltas.
std::string SearchText(const nlohmann::ordered_json& search);

// The shell command that writes a trial's file again (names quoted for a POSIX shell).
std::string EncodeCommandLine(const std::string& picture, const std::string& output, const CoderSetup& setup);
