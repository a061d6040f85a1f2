// The four commands of kavobitmap. Each reads its inputs whole and checks them before it
// writes anything; a bad input throws (std::runtime_error and kin) with a Czech message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "compare/sweep.h"

// Trains on the picture as the window's build and training click do, then writes the
// compressed file atomically. The progress bar shows the cycles. The linear baseline is
// not trained: the networks are only built, for the code size.
void EncodeCommand(const std::string& picture, const std::string& output, const CoderSetup& setup);

// Decodes a compressed file and writes the picture in the kind its name's ending asks for
// (PNG, BMP, JPEG at `jpegQuality`), atomically.
void DecodeCommand(const std::string& compressed, const std::string& output, int jpegQuality);

// Trains and codes as EncodeCommand does and describes the result: settings, seed, PSNR (null
// for an exact picture), SSIM, error %, estimate and file bytes and bpp, training and coding
// seconds. The keys keep their order, so the object reads as a CSV row too. The settings
// name the coding choices when one is off its default. The linear baseline alone is not
// trained (0 training seconds); `pcaBeside` adds its figures as "pca_..." after the networks'.
nlohmann::ordered_json EvalCommand(const std::string& picture, const CoderSetup& setup, bool pcaBeside = false);

// The sweep table of the picture; without setup.Retrain the networks are trained once with
// setup.Coder (its bits included).
SweepResult SweepCommand(const std::string& picture, const SweepSetup& setup);

// The sweep as JSON: "rows", an array of objects with the CSV's columns, and "bjontegaard",
// the coder's BD-rate (per cent) and BD-PSNR (dB) against each codec (BaselineDeltasJson).
nlohmann::ordered_json SweepJson(const std::vector<SweepRow>& rows);

// {"fit": "pchip", "jpeg": {"bd_rate_percent": …, "bd_psnr_db": …}, "webp": …}: a delta that
// cannot be had is null, with "bd_rate_missing" (or "bd_psnr_missing") giving the reason,
// "too_few_points" or "no_overlap".
nlohmann::ordered_json BaselineDeltasJson(const std::vector<BaselineDelta>& deltas);

// One flat object (nested objects' members in place) as a CSV header line and a value line.
std::string JsonAsCsv(const nlohmann::ordered_json& object);
