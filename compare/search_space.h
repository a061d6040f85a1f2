// What the settings search may choose: one table entry for each setting of the coder, with
// the values it tries. A new choice of the coder joins the search by a new entry here.
#pragma once

#include <string>
#include <vector>

#include "compare/coder_run.h"

struct SearchDimension {
    const char* Name;                 // as `kavobitmap encode` names the option, without "--"
    std::vector<std::string> Values;  // the texts the search draws from
    // Puts a value into a setup; entries apply in the table's order (the shape after the
    // block, as it is a template over the block's size).
    void (*Apply)(CoderSetup& setup, const std::string& value);
};

// The search space: block width and height 1..9, the network shape as a template over the
// block's X·Y·3 inputs, bits 1..8, the code levels, the learning (designed or recommended,
// the designed rule with linear code and output layers, started from the linear baseline or not),
// the decoder's precision in the file, the code search (off, or on with a few lambdas) and
// the coder (the networks or the linear baseline). Training cycles and seeds are not in the
// table: the search's schedule gives the cycles and draws a seed for every candidate.
const std::vector<SearchDimension>& SearchSpace();

// A shape template made concrete for `inputs` values: fields joined by "-", each "n" (the
// inputs), "Kn", "n/M" or "Kn/M", rounded to the nearest whole number and at least 1; the
// inputs come first. "2n-n/4" for 12 inputs is "12-24-3".
std::string NetFromTemplate(const std::string& shape, int inputs);

// What a setup's file should come to in bits per pixel of a width × height picture, before
// any training: the code bits of every block (before entropy coding) and the decoder's
// weights and biases at the precision the file stores them (the decoding network's, or the
// linear baseline's components and mean), and the file's own bytes around them.
double ExpectedBpp(const CoderSetup& setup, int width, int height);

// Whether training changes what the setup codes: not for the linear baseline, which is
// fitted in closed form, so the search gives it no cycles and does not train it longer.
bool Trains(const CoderSetup& setup);

// "designed", "recommended" or "custom": the learning of a setup as the search's trials name it.
const char* LearningName(const LearningOptions& options);
