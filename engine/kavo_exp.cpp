// The program's exponential and the logistic function in their scalar form.
#include "engine/no_contraction.h"  // first: before any arithmetic, also of headers

#include "engine/kavo_kernels.h"

#include "engine/kavo_exp_constants.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

double KavoExpCore(double x) {
    using namespace KavoExpConstants;
    // k = x / ln2 rounded half away from zero; |k| stays below 1100, so k x Ln2Hi is exact.
    const int k = static_cast<int>(x * InvLn2 + std::copysign(0.5, x));
    const double kd = k;
    const double hi = x - kd * Ln2Hi;
    const double lo = kd * Ln2Lo;
    const double r = hi - lo;
    const double t = r * r;
    // The polynomial in t = r^2 by pairs (P1 + t P2) + t^2 ((P3 + t P4) + t^2 P5), which
    // shortens the chain of dependent operations.
    const double t2 = t * t;
    const double c = r - t * ((P1 + t * P2) + t2 * ((P3 + t * P4) + t2 * P5));
    const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    // 2^k in two halves, each a normal number, so that only the last product rounds.
    const int k1 = k >> 1;
    const int k2 = k - k1;
    const double s1 = std::bit_cast<double>(static_cast<std::uint64_t>(k1 + 1023) << 52);
    const double s2 = std::bit_cast<double>(static_cast<std::uint64_t>(k2 + 1023) << 52);
    return y * s1 * s2;
}

double Sigmoid(double x) {
    using namespace KavoExpConstants;
    if (std::isnan(x) || x < SigmoidLow) return 0.0;
    if (x > SigmoidHigh) return 1.0;
    return 1.0 / (KavoExpCore(-x) + 1.0);
}

double KavoExp(double x) {
    using namespace KavoExpConstants;
    if (std::isnan(x)) return x;
    if (x > ExpHigh) return std::numeric_limits<double>::infinity();
    if (x < ExpLow) return 0.0;
    return KavoExpCore(x);
}
