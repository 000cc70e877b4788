#include "orbitlib/core/trigonometry.h"

#include <cmath>

namespace orbitlib {
namespace {

// pi/2 = HalfPi1 + HalfPi2 + HalfPi3 to about 1.8e-44: the first two parts
// have 40 significant bits, so their products with a quadrant count below
// 2^24 are exact; the third holds the next 64 bits.
constexpr Real HalfPi1 = 0xc90fdaa221p-39L;
constexpr Real HalfPi2 = 0xd18469898cp-80L;
constexpr Real HalfPi3 = 0xc51701b839a25205p-144L;
constexpr Real TwoOverPi = 0xa2f9836e4e44152ap-64L;

// Beyond pi/4 the argument needs a reduction.
constexpr Real QuarterPi = 0.785398163397448309615660845819875721L;

// The library's sine and cosine of a reduced angle high + low: low is
// below half an ulp of high, so it enters through the first term of the
// Taylor series, cos and sin of high to a few bits (|high| <= pi/4:
// 1 - h^2/2 + h^4/24 to 1.6 %, h (1 - h^2/6) to 0.3 %).
Real SinOfReduced(Real high, Real low) {
    const Real h2 = high * high;
    return std::sin(high) + low * (1.0L - h2 * (0.5L - h2 * (1.0L / 24.0L)));
}
Real CosOfReduced(Real high, Real low) {
    const Real h2 = high * high;
    return std::cos(high) - low * (high * (1.0L - h2 * (1.0L / 6.0L)));
}

bool Reducible(Real x) { return std::fabs(x) <= LargestReducedArgument; }  // false for NaN

}  // namespace

ReducedAngle ReduceAngle(Real x) {
    ReducedAngle reduced;
    const Real k = std::rint(x * TwoOverPi);
    // x - k HalfPi1 is exact (k HalfPi1 is exact and within a factor 2 of x
    // for k != 0); so is k HalfPi2, and the difference is split into its
    // rounded value and its exact error (two-sum).
    const Real a = x - k * HalfPi1;
    const Real b = -(k * HalfPi2);
    const Real s = a + b;
    const Real bb = s - a;
    const Real error = (a - (s - bb)) + (b - bb);
    const Real tail = error - k * HalfPi3;
    reduced.high = s + tail;
    reduced.low = tail - (reduced.high - s);
    // k is whole: its conversion in the current rounding (no change of the
    // control word, as a truncating conversion needs).
    const long long quadrant = std::llrint(k);
    reduced.quadrant = static_cast<int>(quadrant & 3);
    return reduced;
}

Real Sin(Real x) {
    if (std::fabs(x) <= QuarterPi || !Reducible(x)) return std::sin(x);
    const ReducedAngle r = ReduceAngle(x);
    switch (r.quadrant) {
        case 0: return SinOfReduced(r.high, r.low);
        case 1: return CosOfReduced(r.high, r.low);
        case 2: return -SinOfReduced(r.high, r.low);
        default: return -CosOfReduced(r.high, r.low);
    }
}

Real Cos(Real x) {
    if (std::fabs(x) <= QuarterPi || !Reducible(x)) return std::cos(x);
    const ReducedAngle r = ReduceAngle(x);
    switch (r.quadrant) {
        case 0: return CosOfReduced(r.high, r.low);
        case 1: return -SinOfReduced(r.high, r.low);
        case 2: return -CosOfReduced(r.high, r.low);
        default: return SinOfReduced(r.high, r.low);
    }
}

SineCosine SinCos(Real x) {
    if (std::fabs(x) <= QuarterPi || !Reducible(x)) return {std::sin(x), std::cos(x)};
    const ReducedAngle r = ReduceAngle(x);
    // Both of high, and the first-order term of low with the other.
    const Real s0 = std::sin(r.high);
    const Real c0 = std::cos(r.high);
    const Real s = s0 + r.low * c0;
    const Real c = c0 - r.low * s0;
    switch (r.quadrant) {
        case 0: return {s, c};
        case 1: return {c, -s};
        case 2: return {-s, -c};
        default: return {-c, s};
    }
}

}  // namespace orbitlib
