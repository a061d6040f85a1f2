// The rate-distortion front: of a set of codings of one picture, those that no other coding
// beats, rate against PSNR.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

struct RdPoint {
    double Rate = 0;  // bits per pixel of the file (or any other measure of size)
    double Psnr = 0;  // dB; +infinity for an exact picture
};

// Whether `a` dominates `b`: no more rate, no less PSNR, and strictly better in one of them.
bool Dominates(const RdPoint& a, const RdPoint& b);

// The indices of the points on the front, rate ascending: every point that no other point
// dominates, except that of equal points only the first (in `points`' order) stands for them
// all. Along the front both rate and PSNR rise strictly. Points with a rate or PSNR that is
// NaN, or an infinite rate, take no part; an exact picture's +infinity PSNR does.
std::vector<std::size_t> FrontIndices(std::span<const RdPoint> points);

// The points themselves of FrontIndices, in its order.
std::vector<RdPoint> Front(std::span<const RdPoint> points);
