// What the views of the destination paint in place of the rebuilt picture: the difference
// from the source and the error of each block. Both leave the pictures as they are.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <vector>

#include "coder/picture.h"

// Difference view amplification: |source - rebuilt| x 4 per channel, clamped to 255, so
// that the small differences a good coder leaves can be seen.
constexpr int DifferenceGain = 4;

// The difference of the pixels of `area` (inside both pictures, of equal size) as an image
// of the area's size.
QImage DifferenceImage(const Picture& source, const Picture& rebuilt, QRect area);

// The error of every block of a picture in block order (rows of blocks top to bottom), as
// the block view colours them: the mean of |source - rebuilt| over the 8-bit channels of
// the block's pixels inside the picture, in percent of 255. Edge blocks count only their
// pixels inside. No blocks for a block side below 1 or pictures of different sizes.
struct BlockErrors {
    int Width = 0;  // of the pictures
    int Height = 0;
    int BlockX = 0;
    int BlockY = 0;
    int Across = 0;
    int Down = 0;
    std::vector<double> Percent;
    double Largest = 0;

    // The block under pixel (x, y), or -1 outside the picture.
    int BlockAt(int x, int y) const;
};
BlockErrors MeasureBlockErrors(const Picture& source, const Picture& rebuilt, int blockX, int blockY);

// The mean of the SSIM map over the pixels of `block` (inside both pictures, of equal size).
// Only the block and the 5 pixels around it that the 11 x 11 window reaches are measured, so
// the values are those of the whole picture's map at a small part of its cost.
double BlockSsim(const Picture& source, const Picture& rebuilt, QRect block);

// The colour scale of the block view: 0 dark blue through green to yellow at 1 (values
// outside 0..1 are taken as 0 or 1).
QColor ErrorColour(double fraction);

// The block view of `area`: every pixel the colour of its block's error against the
// largest block error.
QImage BlockErrorImage(const BlockErrors& errors, QRect area);

// The block view's legend: the colour scale from 0 (left) to the largest block error (right).
QImage ErrorLegend(int width, int height);
