// Constants of the program's exponential, shared by its scalar and vector forms.
#pragma once

namespace KavoExpConstants {

// ln 2 in two parts: Ln2Hi has its low 32 bits zero, so k x Ln2Hi is exact for |k| < 2^20.
constexpr double Ln2Hi = 0x1.62e42feep-1;
constexpr double Ln2Lo = 0x1.a39ef35793c76p-33;
constexpr double InvLn2 = 0x1.71547652b82fep+0;

// e^r = 1 + r + r c / (2 - c) with c = r - r^2 (P1 + r^2 (P2 + ...)), a minimax fit on
// |r| <= ln2 / 2 (the one of the freely distributable fdlibm library).
constexpr double P1 = 0x1.555555555553ep-3;
constexpr double P2 = -0x1.6c16c16bebd93p-9;
constexpr double P3 = 0x1.1566aaf25de2cp-14;
constexpr double P4 = -0x1.bbd41c5d26bf1p-20;
constexpr double P5 = 0x1.6376972bea4d0p-25;

// Where the logistic function stops computing: below SigmoidLow (and for NaN) it is 0, as
// e^-x would overflow; above SigmoidHigh it is 1, as e^-x is 0 and the formula gives 1.
constexpr double SigmoidLow = -709.78;
constexpr double SigmoidHigh = 746.0;

// Where the exponential stops computing: above ExpHigh, past log(DBL_MAX), it is infinity;
// below ExpLow, under half the smallest subnormal, it is 0.
constexpr double ExpHigh = 709.782712893384;
constexpr double ExpLow = -746.0;

}  // namespace KavoExpConstants
