#include "compare/rate_front.h"

#include <algorithm>
#include <cmath>
#include <numeric>

bool Dominates(const RdPoint& a, const RdPoint& b) {
    return a.Rate <= b.Rate && a.Psnr >= b.Psnr && (a.Rate < b.Rate || a.Psnr > b.Psnr);
}

std::vector<std::size_t> FrontIndices(std::span<const RdPoint> points) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::isfinite(points[i].Rate) && !std::isnan(points[i].Psnr)) order.push_back(i);
    // Rate ascending; of equal rates the best PSNR first; of equal points the first given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (points[a].Rate != points[b].Rate) return points[a].Rate < points[b].Rate;
        return points[a].Psnr > points[b].Psnr;
    });
    // A point is on the front when it beats the PSNR of every point of lower (or equal) rate
    // before it in that order.
    std::vector<std::size_t> front;
    for (const std::size_t i : order)
        if (front.empty() || points[i].Psnr > points[front.back()].Psnr) front.push_back(i);
    return front;
}

std::vector<RdPoint> Front(std::span<const RdPoint> points) {
    std::vector<RdPoint> front;
    for (const std::size_t i : FrontIndices(points))
        front.push_back(points[i]);
    return front;
}
