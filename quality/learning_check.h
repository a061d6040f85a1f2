// Whether learning has failed, as a user would see it: the codes barely vary from block to
// block (the coding network gives nearly every block the same code), or the rebuilt picture
// is further from the source than a flat picture of the source's mean colour.
#pragma once

#include <string>

#include "coder/passes.h"
#include "coder/picture.h"

class KAVO_NETWORK;

// The codes barely vary when at every position of the code at least this share of the
// blocks takes that position's most common level...
constexpr double SteadyCodeShare = 0.98;
// ... in a picture with something to code: its flat picture of the mean colour is below
// this PSNR (a nearly flat picture may well be coded by one code).
constexpr double FlatPictureDecibels = 40;

struct LearningCheck {
    double SteadiestShare = 0;  // the smallest share over the positions of blocks on their position's most common level
    double Mse = 0;             // of the rebuilt picture
    double FlatMse = 0;         // of the flat picture of the source's mean colour
    bool CodesBarelyVary = false;
    bool WorseThanFlat = false;

    bool Failed() const { return CodesBarelyVary || WorseThanFlat; }
};

// What has failed, in Czech, as a sentence without a hint what to do ("" when nothing has).
std::string LearningFailureText(const LearningCheck& check);

// Codes every block of `source` with `encoding` as the compression pass does (settings'
// block size, bits and levels) and compares `rebuilt`, the pass's picture, with the source
// and its flat picture. A picture without blocks or pixels never fails.
LearningCheck CheckLearning(const KAVO_NETWORK& encoding, const Picture& source, const Picture& rebuilt,
                            const PassSettings& settings);
