// Sine and cosine of the extended type with the argument reduced here, by
// multiples of pi/2 held in three parts, before the library's sine and
// cosine see it: the library then works on |r| <= pi/4, where it needs no
// reduction of its own (its general reduction, for any argument beyond
// pi/4, costs more than the sine itself).  Same values as std::sin and
// std::cos to within one unit in the last place (most arguments give the
// same bits).
#pragma once

#include "orbitlib/core/types.h"

namespace orbitlib {

// An argument reduced by a multiple k of pi/2: x = k pi/2 + (high + low) to
// within some 5e-44 |k| rad (below 1e-37 rad up to LargestReducedArgument),
// |high| <= pi/4 (a hair beyond at the quadrant's edge), |low| <= half an
// ulp of high; quadrant = k modulo 4 (0..3).
struct ReducedAngle {
    Real high = 0.0L;
    Real low = 0.0L;
    int quadrant = 0;
};

// The largest |x| that ReduceAngle reduces (about 1.6e6 rad); beyond it,
// and for an x that is not finite, the functions below fall back to the
// library's own reduction.
inline constexpr Real LargestReducedArgument = 1048576.0L * 1.5707963267948966L;

// ReduceAngle: x by multiples of pi/2 (|x| <= LargestReducedArgument).
ReducedAngle ReduceAngle(Real x);

// Sine, cosine, and both, of x radians.
Real Sin(Real x);
Real Cos(Real x);
struct SineCosine {
    Real sin = 0.0L;
    Real cos = 1.0L;
};
SineCosine SinCos(Real x);

// The sine and cosine of a + b from those of a and b (the addition theorem:
// a product of complex numbers of unit size).
inline SineCosine AngleSum(const SineCosine& a, const SineCosine& b) {
    return {a.sin * b.cos + a.cos * b.sin, a.cos * b.cos - a.sin * b.sin};
}

// LargestMultiplier
// -----------------
// The largest |k| among the multipliers of a series' terms, for the N of
// AngleMultiples: multipliers(term) gives one term's multipliers (an array
// of ints).  Usable in constant expressions.
template <class Terms, class Multipliers>
constexpr int LargestMultiplier(const Terms& terms, Multipliers multipliers) {
    int largest = 0;
    for (const auto& term : terms)
        for (const int k : multipliers(term)) {
            const int size = k < 0 ? -k : k;
            if (size > largest) largest = size;
        }
    return largest;
}

// AngleMultiples<N>
// -----------------
// The sine and cosine of k x for k = -N .. N, from one sine and cosine of x
// by the addition theorem, each within some |k| units in the last place of
// the sine and cosine of k x itself.  A series whose terms' arguments are
// whole multiples of a few arguments takes each term's sine and cosine as
// the AngleSum of one multiple of each argument, in place of a sine and a
// cosine of the term's own argument.
template <int N>
class AngleMultiples {
public:
    explicit AngleMultiples(Real x) {
        const SineCosine once = SinCos(x);
        value_[N] = SineCosine{};
        SineCosine multiple = once;
        for (int k = 1; k <= N; ++k) {
            value_[N + k] = multiple;
            value_[N - k] = SineCosine{-multiple.sin, multiple.cos};
            if (k < N) multiple = AngleSum(multiple, once);
        }
    }
    // k in -N .. N.
    const SineCosine& operator[](int k) const { return value_[N + k]; }

private:
    SineCosine value_[2 * N + 1];
};

}  // namespace orbitlib
