// A decoder's values as a compressed file stores them, at each precision. The values are in
// file order: for each layer after the first, for each neuron, its bias, then its weights from
// neuron 0, 1, ... of the layer below.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/coding_choices.h"

// The values exactly as a file at `precision` gives them back: what the decoder computes
// with, so what the encoder must compute with too. F64 keeps them; F32 and F16 round each
// to nearest; Q8 takes per neuron the scale max|weight| / 127 and the bias in single
// precision and each weight as round(weight / scale) in -127..127 times the scale (weights
// that are not finite numbers count as 0). `layers` must describe `values`.
std::vector<double> RoundedToStored(std::span<const double> values, const std::vector<int>& layers,
                                    WeightPrecision precision);

// Bytes the values of networks of these layers take at `precision`; -1 when that passes `limit`.
std::int64_t StoredValueBytes(const std::vector<int>& layers, WeightPrecision precision, std::int64_t limit);

// Appends the values at `precision` (rounding them as RoundedToStored does).
void WriteStoredValues(std::vector<std::uint8_t>& out, std::span<const double> values, const std::vector<int>& layers,
                       WeightPrecision precision);

// Reads values of these layers from exactly StoredValueBytes bytes.
std::vector<double> ReadStoredValues(std::span<const std::uint8_t> bytes, const std::vector<int>& layers,
                                     WeightPrecision precision);
