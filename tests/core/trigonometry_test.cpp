// The sine and cosine of reduced arguments against the library's own, which
// reduces every argument beyond pi/4 exactly (Payne-Hanek): the same values
// to within one unit in the last place over the ranges of the series'
// arguments and far beyond, the same bits at and below pi/4 and where the
// reduction hands back to the library.
#include <cmath>
#include <limits>
#include <random>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// |value - reference| in units of the last place of the reference.
Real Ulps(Real value, Real reference) {
    const Real magnitude = std::fabs(reference);
    const Real ulp = std::nextafter(magnitude, std::numeric_limits<Real>::infinity()) - magnitude;
    return std::fabs(value - reference) / ulp;
}

struct Range {
    Real low;
    Real high;
    const char* what;
};
const Range Ranges[] = {
    {0.78L, 1.0L, "just beyond pi/4"},
    {1.0L, 10.0L, "a turn and more: sidereal angle, ecliptic longitudes"},
    {10.0L, 100.0L, "the series' combined arguments"},
    {100.0L, 1e4L, "long multiples"},
    {1e4L, LargestReducedArgument, "up to the largest reduced"},
};

}  // namespace

TEST(Trigonometry, WithinAnUlpOfTheExactlyReducedLibraryValues) {
    std::mt19937_64 random(20121101);
    for (const Range& range : Ranges) {
        std::uniform_real_distribution<Real> magnitude(range.low, range.high);
        const int count = 20000;
        int sameSine = 0;
        int sameCosine = 0;
        Real worst = 0.0L;
        for (int i = 0; i < count; ++i) {
            const Real x = (i % 2 == 0 ? 1.0L : -1.0L) * magnitude(random);
            const Real s = std::sin(x), c = std::cos(x);
            const SineCosine both = SinCos(x);
            worst = std::fmax(worst, std::fmax(std::fmax(Ulps(Sin(x), s), Ulps(Cos(x), c)),
                                               std::fmax(Ulps(both.sin, s), Ulps(both.cos, c))));
            if (Sin(x) == s) ++sameSine;
            if (Cos(x) == c) ++sameCosine;
        }
        EXPECT_LE(worst, 1.0L) << range.what;
        // Most give the very bits (some 65 % just beyond pi/4, 87 % beyond
        // a radian): the two differ only in how the last bits of the
        // reduced angle enter the rounding.
        EXPECT_GE(sameSine, count * 6 / 10) << range.what;
        EXPECT_GE(sameCosine, count * 6 / 10) << range.what;
    }
}

// Next to a multiple of pi/2 the reduced angle is tiny and every bit of it
// comes from the parts of pi/2 beyond the first: the sine (or cosine) there
// must still be right in its last place.
TEST(Trigonometry, NextToMultiplesOfHalfPi) {
    for (const long k : {1L, 2L, 3L, 4L, 7L, 100L, 12345L, 654321L, 1000000L}) {
        const Real x = static_cast<Real>(k) * HalfPi;
        for (const Real y : {std::nextafter(x, 0.0L), x, std::nextafter(x, 1e9L)}) {
            EXPECT_LE(Ulps(Sin(y), std::sin(y)), 1.0L) << "k = " << k;
            EXPECT_LE(Ulps(Cos(y), std::cos(y)), 1.0L) << "k = " << k;
            EXPECT_LE(Ulps(Sin(-y), std::sin(-y)), 1.0L) << "k = " << k;
        }
    }
}

TEST(Trigonometry, SameBitsWhereTheLibraryReducesOrNeedsNoReduction) {
    const Real inf = std::numeric_limits<Real>::infinity();
    for (const Real x : {0.0L, -0.0L, 1e-30L, 0.5L, -0.785L, 0.785398163397448309L, 2.0L * LargestReducedArgument,
                         -1e7L, 1e300L, 1e4000L}) {
        EXPECT_EQ(Sin(x), std::sin(x)) << x;
        EXPECT_EQ(Cos(x), std::cos(x)) << x;
        EXPECT_EQ(SinCos(x).sin, std::sin(x)) << x;
        EXPECT_EQ(SinCos(x).cos, std::cos(x)) << x;
    }
    for (const Real x : {inf, -inf, std::numeric_limits<Real>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(Sin(x)));
        EXPECT_TRUE(std::isnan(Cos(x)));
        EXPECT_TRUE(std::isnan(SinCos(x).sin));
    }
}

// The reduced angle itself: x = quadrant pi/2 + high + low with |high| at
// most a hair beyond pi/4 and low below half an ulp of high; the quadrant
// modulo 4, negative multiples included.
TEST(Trigonometry, ReducedAngleAndQuadrant) {
    struct Case {
        Real x;
        int quadrant;
    };
    for (const Case& c : {Case{1.0L, 1}, Case{3.0L, 2}, Case{4.5L, 3}, Case{6.3L, 0}, Case{-1.0L, 3},
                          Case{-3.0L, 2}, Case{-4.5L, 1}, Case{100.0L, 0}, Case{1000.0L, 1}}) {
        const ReducedAngle r = ReduceAngle(c.x);
        EXPECT_EQ(r.quadrant, c.quadrant) << c.x;
        EXPECT_LE(std::fabs(r.high), Pi / 4.0L + 1e-15L) << c.x;
        EXPECT_LE(std::fabs(r.low), 0.5L * (std::nextafter(std::fabs(r.high), 1.0L) - std::fabs(r.high))) << c.x;
        // Back to x (the sum rounds to x's last place).
        const long k = std::lround((c.x - r.high) / HalfPi);
        EXPECT_EQ(((k % 4) + 4) % 4, c.quadrant);
        EXPECT_VVD(static_cast<Real>(k) * HalfPi + r.high, c.x, 4.0L * std::fabs(c.x) * 1.1e-19L, "x");
    }
}

// The multiples of an angle by the addition theorem against the sine and
// cosine of k x itself: within 2|k| + 1 units of 1 (the size of the pair)
// in the last place for k = -8 .. 8, over arguments of every quadrant and
// of a few turns; the sum of two multiples is the multiple of their sum.
TEST(Trigonometry, AngleMultiplesAgreeWithTheSineAndCosineOfTheMultiple) {
    std::mt19937_64 random(20270103);
    std::uniform_real_distribution<double> angle(-20.0, 20.0);
    const Real unit = std::numeric_limits<Real>::epsilon();  // an ulp just above 1
    for (int i = 0; i < 2000; ++i) {
        const Real x = angle(random);
        const AngleMultiples<8> multiples(x);
        for (int k = -8; k <= 8; ++k) {
            const SineCosine direct = SinCos(k * x);
            const Real bound = (2 * (k < 0 ? -k : k) + 1) * unit;
            ASSERT_LE(std::fabs(multiples[k].sin - direct.sin), bound) << "x " << static_cast<double>(x) << " k " << k;
            ASSERT_LE(std::fabs(multiples[k].cos - direct.cos), bound) << "x " << static_cast<double>(x) << " k " << k;
        }
        const SineCosine sum = AngleSum(multiples[3], multiples[-5]);
        EXPECT_LE(std::fabs(sum.sin - multiples[-2].sin), 16 * unit);
        EXPECT_LE(std::fabs(sum.cos - multiples[-2].cos), 16 * unit);
    }
    const AngleMultiples<2> zero(0.0L);
    EXPECT_EQ(zero[0].sin, 0.0L);
    EXPECT_EQ(zero[0].cos, 1.0L);
    EXPECT_EQ(zero[-2].sin, 0.0L);
}
