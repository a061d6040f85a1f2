// Structural similarity (SSIM) of two pictures in its standard form: a Gaussian window of
// 11 x 11 pixels with sigma 1.5, K1 = 0.01, K2 = 0.03, L = 255, computed on the luma
// Y = 0.299 R + 0.587 G + 0.114 B of each picture.
//
// Edges: the window is mirrored at the picture's edges (the pixel next to the edge is the
// first one repeated, as scipy's "reflect" filters do), so every pixel has a value in the
// map. The mean leaves out the strip of 5 pixels along each edge, where the window reaches
// outside, as the usual implementations (Wang et al.'s, scikit-image's) do. A picture less
// than 11 pixels wide or high has no pixel with its whole window inside; its mean is then
// taken over every pixel of the mirrored map instead (scikit-image refuses such pictures).
// Pictures without pixels give 1.
//
// Cost: one pass over the rows, the window applied as two 11-tap filters (across, then
// down) over a ring of 11 filtered rows; memory grows with the width only, apart from the
// map when it is asked for.
#pragma once

#include <vector>

#include "coder/picture.h"

struct SsimMap {
    int Width = 0;
    int Height = 0;
    std::vector<double> Values;  // Width * Height, rows top to bottom
    double Mean = 1;             // the picture's SSIM, as Ssim returns it
};

// The mean SSIM of `rebuilt` against `source`. Pictures of different sizes, or whose bytes
// do not match their size, throw std::invalid_argument.
double Ssim(const Picture& source, const Picture& rebuilt);

// The SSIM of every pixel and their mean; throws as Ssim.
SsimMap SsimWithMap(const Picture& source, const Picture& rebuilt);
