// The principal components of a picture's blocks (closed form, from the blocks' covariance)
// and a range of levels for each component's coefficient: the linear baseline's fit, which
// both its coder and the networks' start from it use.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/kavo_network.h"

struct PcaBasis {
    int Code = 0;    // components, zero past the block's size
    int Values = 0;  // values of a block
    std::vector<double> Mean;        // per block value
    std::vector<double> Components;  // Code rows of Values, unit length, largest variance first
    std::vector<double> Low;         // per component: the coefficient of level 0
    std::vector<double> Step;        // per component: between two levels (0: codes nothing)

    // Component q's coefficient of `block` (entries past it read 0), about the mean.
    double Coefficient(int q, const KAVO_DATA& block) const;
};

// Fits `codeSize` components to `count` blocks of `values` values each, block b written by
// fill(b, block), and a range of `levels` levels to each component's coefficients: the one
// of a few clippings of the coefficients' spread that quantizes them with the least squared
// error.
PcaBasis FitPcaBasis(std::int64_t count, const std::function<void(std::int64_t, KAVO_DATA&)>& fill, int values,
                     int codeSize, int levels);
