// Coefficient tables of the lunar series (longitude, latitude, parallax) and
// of the solar perturbation series, with the long-period corrections of the
// Delaunay arguments.  Each table is held row by row in its published order;
// the series are summed in this order.
#pragma once

#include <iterator>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// One term of a lunar series: the argument d D + lPrime l' + l l + f F, with
// D the mean elongation, l' the Sun's mean anomaly, l the Moon's mean
// anomaly and F the Moon's argument of latitude, and its coefficient in
// arcseconds.
struct LunarSeriesTerm {
    int d;
    int lPrime;
    int l;
    int f;
    Real coefficient;  // arcseconds
};

// Ecliptic longitude: sine terms (Brown's lunar theory, truncated).
inline constexpr LunarSeriesTerm LunarLongitudeTerms[] = {
    {  4,   0,   0,   0, 13.9L},
    {  2,   0,   0,   0, 2369.92L},
    {  4,   0,   1,   0, 1.98L},
    {  2,   0,   1,   0, 191.96L},
    { -2,   0,   1,   0, -4586.47L},
    { -4,   0,   1,   0, -38.43L},
    {  2,   1,   0,   0, -24.42L},
    {  0,   1,   0,   0, -668.15L},
    { -2,   1,   0,   0, -165.15L},
    { -4,   1,   0,   0, -1.88L},
    {  1,   0,   0,   0, -125.15L},
    {  2,   0,   2,   0, 14.38L},
    {  0,   0,   2,   0, 769.02L},
    { -2,   0,   2,   0, -211.66L},
    { -4,   0,   2,   0, -30.77L},
    {  2,   1,   1,   0, -2.92L},
    {  0,   1,   1,   0, -109.67L},
    { -2,   1,   1,   0, -205.96L},
    { -4,   1,   1,   0, -4.39L},
    {  2,  -1,   1,   0, 14.57L},
    {  0,  -1,   1,   0, 147.69L},
    { -2,  -1,   1,   0, 28.47L},
    {  0,   2,   0,   0, -7.49L},
    { -2,   2,   0,   0, -8.09L},
    {  2,   0,   0,   2, -5.74L},
    {  0,   0,   0,   2, -411.6L},
    { -2,   0,   0,   2, -55.17L},
    {  1,   0,   1,   0, -8.46L},
    { -1,   0,   1,   0, 18.61L},
    { -3,   0,   1,   0, 3.21L},
    {  1,   1,   0,   0, 18.02L},
    { -1,   1,   0,   0, 0.56L},
    {  0,   0,   3,   0, 36.12L},
    { -2,   0,   3,   0, -13.19L},
    {  0,   1,   2,   0, -7.65L},
    {  0,  -1,   2,   0, 9.7L},
    { -2,  -1,   2,   0, -2.49L},
    {  2,   0,   1,   2, -0.99L},
    {  0,   0,   1,   2, -45.1L},
    {  2,   0,   1,  -2, -6.38L},
    {  0,   0,   1,  -2, 39.53L},
    { -1,   0,   2,   0, 1.75L},
    {  0,   0,   1,   0, 22639.5L},
    { -6,   0,   2,   0, -0.57L},
    { -4,  -1,   1,   0, 0.64L},
    {  2,   0,   3,   0, 1.06L},
    { -4,   0,   3,   0, -1.19L},
    { -2,   1,   2,   0, -8.63L},
    { -4,   1,   2,   0, -2.74L},
    {  2,  -1,   2,   0, 1.18L},
    {  0,   2,   1,   0, -1.17L},
    { -2,   2,   1,   0, -7.41L},
    {  2,  -2,   1,   0, 0.76L},
    {  0,  -2,   1,   0, 2.58L},
    { -2,  -2,   1,   0, 2.53L},
    { -2,   0,   1,  -2, 9.37L},
    { -2,   1,   0,   2, -2.15L},
    {  2,   1,   0,  -2, -1.44L},
    {  1,   0,   2,   0, -0.59L},
    { -3,   0,   2,   0, 1.22L},
    {  1,   1,   1,   0, 1.27L},
    { -1,  -1,   1,   0, -1.09L},
    { -1,   0,   0,   2, 0.58L},
    {  0,   0,   4,   0, 1.94L},
    { -2,   0,   4,   0, -0.95L},
    {  0,   1,   3,   0, -0.55L},
    {  0,  -1,   3,   0, 0.67L},
    {  0,   0,   2,   2, -4.0L},
    { -2,   0,   2,   2, 0.56L},
    {  0,   0,   2,  -2, -1.3L},
    { -2,   0,   2,  -2, 0.54L},
};
static_assert(std::size(LunarLongitudeTerms) == 71, "the longitude series has 71 terms");

// Ecliptic latitude: sine terms.
inline constexpr LunarSeriesTerm LunarLatitudeTerms[] = {
    {  2,   0,   0,   1, 117.26L},
    {  0,   0,   0,   1, 18461.35L},
    { -2,   0,   0,   1, -623.66L},
    { -4,   0,   0,   1, -3.67L},
    {  2,   0,   1,   1, 15.12L},
    { -2,   0,   1,   1, -166.58L},
    { -4,   0,   1,   1, -6.58L},
    {  4,   0,  -1,   1, 3.0L},
    {  2,   0,  -1,   1, 199.49L},
    {  0,   0,  -1,   1, -999.69L},
    { -2,   0,  -1,   1, -33.36L},
    {  0,   1,   0,   1, -6.48L},
    { -2,   1,   0,   1, -29.65L},
    {  2,  -1,   0,   1, 7.98L},
    {  0,  -1,   0,   1, 4.86L},
    {  1,   0,   0,   1, -5.38L},
    { -1,   0,   0,   1, 4.81L},
    { -2,   0,   2,   1, -15.57L},
    {  0,   0,  -2,   1, -31.76L},
    {  0,   1,   1,   1, -5.33L},
    {  2,  -1,  -1,   1, 8.89L},
    {  0,  -1,   1,   1, 6.75L},
    {  0,   1,  -1,   1, -5.65L},
    {  0,   0,   1,   3, -1.02L},
    {  4,   0,   0,   1, 1.19L},
    {  0,   0,   1,   1, 1010.16L},
    {  2,   1,   0,   1, -1.26L},
    { -2,  -1,   0,   1, 12.12L},
    {  0,   0,   0,   3, -6.29L},
    { -2,   0,   0,   3, -2.18L},
    {  2,   0,   2,   1, 1.51L},
    {  0,   0,   2,   1, 61.91L},
    {  4,   0,  -2,   1, 2.41L},
    {  2,   0,  -2,   1, -1.62L},
    { -2,   0,  -2,   1, -2.14L},
    { -2,   1,   1,   1, -7.45L},
    {  0,  -1,  -1,   1, 5.08L},
    {  2,  -1,   1,   1, 1.13L},
    {  2,   1,  -1,   1, -1.32L},
    { -2,   1,  -1,   1, -1.77L},
    { -2,   2,   0,   1, -1.09L},
    {  0,   0,  -1,   3, -2.79L},
    {  0,   0,   3,   1, 3.98L},
    { -2,   0,   3,   1, -1.51L},
    {  0,   0,  -3,   1, -1.58L},
};
static_assert(std::size(LunarLatitudeTerms) == 45, "the latitude series has 45 terms");

// Horizontal parallax: cosine terms added to the constant below.
inline constexpr Real LunarParallaxConstant = 3422.7L;  // arcseconds
inline constexpr LunarSeriesTerm LunarParallaxTerms[] = {
    {  4,   0,   0,   0, 0.260968L},
    {  2,   0,   0,   0, 28.233869L},
    {  4,   0,   1,   0, 0.043566L},
    {  2,   0,   1,   0, 3.08589L},
    {  0,   0,   1,   0, 186.539296L},
    { -2,   0,   1,   0, 34.311569L},
    { -4,   0,   1,   0, 0.60071L},
    {  2,   1,   0,   0, -0.300334L},
    {  0,   1,   0,   0, -0.399822L},
    { -2,   1,   0,   0, 1.916735L},
    { -4,   1,   0,   0, 0.034671L},
    {  1,   0,   0,   0, -0.977818L},
    {  2,   0,   2,   0, 0.282799L},
    {  0,   0,   2,   0, 10.165933L},
    { -2,   0,   2,   0, -0.304041L},
    { -4,   0,   2,   0, 0.372337L},
    {  0,   1,   1,   0, -0.949147L},
    { -2,   1,   1,   0, 1.443617L},
    { -4,   1,   1,   0, 0.067283L},
    {  2,  -1,   1,   0, 0.229935L},
    {  0,  -1,   1,   0, 1.152852L},
    { -2,  -1,   1,   0, -0.225821L},
    {  0,   2,   0,   0, -0.008639L},
    { -2,   2,   0,   0, 0.091646L},
    {  0,   0,   0,   2, -0.012103L},
    { -2,   0,   0,   2, -0.105291L},
    {  1,   0,   1,   0, -0.109456L},
    { -1,   0,   1,   0, 0.011715L},
    { -3,   0,   1,   0, -0.038258L},
    {  1,   1,   0,   0, 0.149444L},
    { -2,   0,   3,   0, -0.118714L},
    {  2,   0,   1,  -2, -0.047853L},
    {  0,   0,   1,  -2, -0.708093L},
    {  2,   1,   1,   0, -0.048117L},
    {  0,   0,   3,   0, 0.621546L},
    {  0,   1,   2,   0, -0.103337L},
    { -2,   0,   1,   2, -0.083228L},
};
static_assert(std::size(LunarParallaxTerms) == 37, "the parallax series has 37 terms");

// The seven long-period arguments S_k = sin(phase + rate T), T in Julian
// centuries of TDB from J2000.0, radians.
struct LongPeriodArgument {
    Real phase;  // radians
    Real rate;   // radians per Julian century
};
inline constexpr LongPeriodArgument LongPeriodArguments[] = {
    {1.24614L, 0.35255L},
    {1.75106L, 0.28325L},
    {1.05727L, -2.31868L},
    {2.1824L, -33.7571L},
    {0.65961L, -33.79719L},
    {2.68173L, -2.62983L},
    {0.9389L, -33.77281L},
};
static_assert(std::size(LongPeriodArguments) == 7, "seven long-period arguments");

// Coefficients (arcseconds) of S1 ... S7 in the correction of one Delaunay
// argument; rows in the order L, l, l', F, D.
struct LongPeriodCorrectionRow {
    Real s[7];
};
inline constexpr LongPeriodCorrectionRow LongPeriodCorrectionRows[] = {
    {{0.84L, 0.31L, 14.27L, 7.26L, 0.28L, 0.24L, 0.0L}},
    {{2.94L, 0.31L, 14.27L, 9.34L, 1.12L, 0.83L, 0.0L}},
    {{-6.4L, 0.0L, 0.0L, 0.0L, 0.0L, -1.89L, 0.0L}},
    {{0.21L, 0.31L, 14.27L, -88.7L, -15.3L, 0.24L, -1.86L}},
    {{7.24L, 0.31L, 14.27L, 7.26L, 0.28L, 2.13L, 0.0L}},
};
static_assert(std::size(LongPeriodCorrectionRows) == 5, "one correction per Delaunay argument");

// One term of the solar perturbation series: the argument
// m M + v V + ma Ma + j J + s S in the mean anomalies of the Earth's orbit,
// Venus, Mars, Jupiter and Saturn, a power of T (0, 1 or 2) and the cosine
// and sine coefficients in longitude (arcseconds), distance (1e-06 AU) and
// latitude (arcseconds).  Newcomb's theory of the Sun, truncated.
struct SolarPerturbationTerm {
    int m;
    int v;
    int ma;
    int j;
    int s;
    int power;
    Real longitudeCos;  // arcseconds
    Real longitudeSin;  // arcseconds
    Real distanceCos;   // 1e-06 AU
    Real distanceSin;   // 1e-06 AU
    Real latitudeCos;   // arcseconds
    Real latitudeSin;   // arcseconds
};

inline constexpr SolarPerturbationTerm SolarPerturbationTerms[] = {
    {  1,   0,   0,   0,   0, 0, -0.22L, 6892.76L, -16707.37L, -0.54L, 0.0L, 0.0L},
    {  1,   0,   0,   0,   0, 1, -0.06L, -17.35L, 42.04L, -0.15L, 0.0L, 0.0L},
    {  1,   0,   0,   0,   0, 2, -0.01L, -0.05L, 0.13L, -0.02L, 0.0L, 0.0L},
    {  2,   0,   0,   0,   0, 0, 0.0L, 71.98L, -139.57L, 0.0L, 0.0L, 0.0L},
    {  2,   0,   0,   0,   0, 1, 0.0L, -0.36L, 0.7L, 0.0L, 0.0L, 0.0L},
    {  3,   0,   0,   0,   0, 0, 0.0L, 1.04L, -1.75L, 0.0L, 0.0L, 0.0L},
    {  0,  -1,   0,   0,   0, 0, 0.03L, -0.07L, -0.16L, -0.07L, 0.02L, -0.02L},
    {  1,  -1,   0,   0,   0, 0, 2.35L, -4.23L, -4.75L, -2.64L, 0.0L, 0.0L},
    {  1,  -2,   0,   0,   0, 0, -0.1L, 0.06L, 0.12L, 0.2L, 0.02L, 0.0L},
    {  2,  -1,   0,   0,   0, 0, -0.06L, -0.03L, 0.2L, -0.01L, 0.01L, -0.09L},
    {  2,  -2,   0,   0,   0, 0, -4.7L, 2.9L, 8.28L, 13.42L, 0.01L, -0.01L},
    {  3,  -2,   0,   0,   0, 0, 1.8L, -1.74L, -1.44L, -1.57L, 0.04L, -0.06L},
    {  3,  -3,   0,   0,   0, 0, -0.67L, 0.03L, 0.11L, 2.43L, 0.01L, 0.0L},
    {  4,  -2,   0,   0,   0, 0, 0.03L, -0.03L, 0.1L, 0.09L, 0.01L, -0.01L},
    {  4,  -3,   0,   0,   0, 0, 1.51L, -0.4L, -0.88L, -3.36L, 0.18L, -0.1L},
    {  4,  -4,   0,   0,   0, 0, -0.19L, -0.09L, -0.38L, 0.77L, 0.0L, 0.0L},
    {  5,  -3,   0,   0,   0, 0, 0.76L, -0.68L, 0.3L, 0.37L, 0.01L, 0.0L},
    {  5,  -4,   0,   0,   0, 0, -0.14L, -0.04L, -0.11L, 0.43L, -0.03L, 0.0L},
    {  5,  -5,   0,   0,   0, 0, -0.05L, -0.07L, -0.31L, 0.21L, 0.0L, 0.0L},
    {  6,  -4,   0,   0,   0, 0, 0.15L, -0.04L, -0.06L, -0.21L, 0.01L, 0.0L},
    {  6,  -5,   0,   0,   0, 0, -0.03L, -0.03L, -0.09L, 0.09L, -0.01L, 0.0L},
    {  6,  -6,   0,   0,   0, 0, 0.0L, -0.04L, -0.18L, 0.02L, 0.0L, 0.0L},
    {  7,  -5,   0,   0,   0, 0, -0.12L, -0.03L, -0.08L, 0.31L, -0.02L, -0.01L},
    {  1,   0,  -1,   0,   0, 0, -0.22L, 0.17L, -0.21L, -0.27L, 0.0L, 0.0L},
    {  1,   0,  -2,   0,   0, 0, -1.66L, 0.62L, 0.16L, 0.28L, 0.0L, 0.0L},
    {  2,   0,  -2,   0,   0, 0, 1.96L, 0.57L, -1.32L, 4.55L, 0.0L, 0.01L},
    {  2,   0,  -3,   0,   0, 0, 0.4L, 0.15L, -0.17L, 0.46L, 0.0L, 0.0L},
    {  2,   0,  -4,   0,   0, 0, 0.53L, 0.26L, 0.09L, -0.22L, 0.0L, 0.0L},
    {  3,   0,  -3,   0,   0, 0, 0.05L, 0.12L, -0.35L, 0.15L, 0.0L, 0.0L},
    {  3,   0,  -4,   0,   0, 0, -0.13L, -0.48L, 1.06L, -0.29L, 0.01L, 0.0L},
    {  3,   0,  -5,   0,   0, 0, -0.04L, -0.2L, 0.2L, -0.04L, 0.0L, 0.0L},
    {  4,   0,  -4,   0,   0, 0, 0.0L, -0.03L, 0.1L, 0.04L, 0.0L, 0.0L},
    {  4,   0,  -5,   0,   0, 0, 0.05L, -0.07L, 0.2L, 0.14L, 0.0L, 0.0L},
    {  4,   0,  -6,   0,   0, 0, -0.1L, 0.11L, -0.23L, -0.22L, 0.0L, 0.0L},
    {  5,   0,  -7,   0,   0, 0, -0.05L, 0.0L, 0.01L, -0.14L, 0.0L, 0.0L},
    {  5,   0,  -8,   0,   0, 0, 0.05L, 0.01L, -0.02L, 0.1L, 0.0L, 0.0L},
    { -1,   0,   0,  -1,   0, 0, 0.01L, 0.07L, 0.18L, -0.02L, 0.0L, -0.02L},
    {  0,   0,   0,  -1,   0, 0, -0.31L, 2.58L, 0.52L, 0.34L, 0.02L, 0.0L},
    {  1,   0,   0,  -1,   0, 0, -7.21L, -0.06L, 0.13L, -16.27L, 0.0L, -0.02L},
    {  1,   0,   0,  -2,   0, 0, -0.54L, -1.52L, 3.09L, -1.12L, 0.01L, -0.17L},
    {  1,   0,   0,  -3,   0, 0, -0.03L, -0.21L, 0.38L, -0.06L, 0.0L, -0.02L},
    {  2,   0,   0,  -1,   0, 0, -0.16L, 0.05L, -0.18L, -0.31L, 0.01L, 0.0L},
    {  2,   0,   0,  -2,   0, 0, 0.14L, -2.73L, 9.23L, 0.48L, 0.0L, 0.0L},
    {  2,   0,   0,  -3,   0, 0, 0.07L, -0.55L, 1.83L, 0.25L, 0.01L, 0.0L},
    {  2,   0,   0,  -4,   0, 0, 0.02L, -0.08L, 0.25L, 0.06L, 0.0L, 0.0L},
    {  3,   0,   0,  -2,   0, 0, 0.01L, -0.07L, 0.16L, 0.04L, 0.0L, 0.0L},
    {  3,   0,   0,  -3,   0, 0, -0.16L, -0.03L, 0.08L, -0.64L, 0.0L, 0.0L},
    {  3,   0,   0,  -4,   0, 0, -0.04L, -0.01L, 0.03L, -0.17L, 0.0L, 0.0L},
    {  0,   0,   0,   0,  -1, 0, 0.0L, 0.32L, 0.01L, 0.0L, 0.0L, 0.0L},
    {  1,   0,   0,   0,  -1, 0, -0.08L, -0.41L, 0.97L, -0.18L, 0.0L, -0.01L},
    {  1,   0,   0,   0,  -2, 0, 0.04L, 0.1L, -0.23L, 0.1L, 0.0L, 0.0L},
    {  2,   0,   0,   0,  -2, 0, 0.04L, 0.1L, -0.35L, 0.13L, 0.0L, 0.0L},
};
static_assert(std::size(SolarPerturbationTerms) == 52, "the solar perturbation series has 52 terms");

}  // namespace orbitlib
