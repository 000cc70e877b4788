// Integrity of the coefficient tables of the lunar and solar series: row
// counts, sample rows against the published values, and position-weighted
// checksums so that a dropped, duplicated or swapped row fails.

#include <gtest/gtest.h>

#include <iterator>

#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/series_tables.h"
#include "tests/support/check.h"

namespace {

using namespace orbitlib;

// Rows are compared to the published decimal values; the stored literals are
// the same long double constants, so agreement is exact.
struct LunarRowCase {
    const char* table;
    const LunarSeriesTerm* rows;
    std::size_t index;  // from 1, as printed
    LunarSeriesTerm expected;
};

TEST(SeriesTables, RowCounts) {
    EXPECT_EQ(std::size(LunarLongitudeTerms), 71u);
    EXPECT_EQ(std::size(LunarLatitudeTerms), 45u);
    EXPECT_EQ(std::size(LunarParallaxTerms), 37u);
    EXPECT_EQ(std::size(SolarPerturbationTerms), 52u);
    EXPECT_EQ(std::size(LongPeriodArguments), 7u);
    EXPECT_EQ(std::size(LongPeriodCorrectionRows), 5u);
}

TEST(SeriesTables, Constants) {
    // The parallax factor is not the radians-per-arcsecond value (that would
    // move the Moon 18 km); 2 pi is the 16-digit value of the series.
    EXPECT_EQ(ParallaxFactor, 4.847910175243851e-06L);
    EXPECT_NE(ParallaxFactor, ArcsecondToRadian);
    EXPECT_EQ(ParallaxEarthRadius, 6378.14L);
    EXPECT_EQ(TwoPiAsWritten, 6.283185307179586L);
    EXPECT_EQ(Frac(2.75L), 0.75L);
    EXPECT_EQ(Frac(-2.75L), -0.75L);
    EXPECT_EQ(Frac(-0.25L), -0.25L);
}

TEST(SeriesTables, LunarSampleRows) {
    const LunarRowCase cases[] = {
        {"longitude", LunarLongitudeTerms, 1, {4, 0, 0, 0, 13.9L}},
        {"longitude", LunarLongitudeTerms, 2, {2, 0, 0, 0, 2369.92L}},
        {"longitude", LunarLongitudeTerms, 5, {-2, 0, 1, 0, -4586.47L}},
        {"longitude", LunarLongitudeTerms, 26, {0, 0, 0, 2, -411.6L}},
        {"longitude", LunarLongitudeTerms, 43, {0, 0, 1, 0, 22639.5L}},
        {"longitude", LunarLongitudeTerms, 56, {-2, 0, 1, -2, 9.37L}},
        {"longitude", LunarLongitudeTerms, 68, {0, 0, 2, 2, -4.0L}},
        {"longitude", LunarLongitudeTerms, 71, {-2, 0, 2, -2, 0.54L}},
        {"latitude", LunarLatitudeTerms, 1, {2, 0, 0, 1, 117.26L}},
        {"latitude", LunarLatitudeTerms, 2, {0, 0, 0, 1, 18461.35L}},
        {"latitude", LunarLatitudeTerms, 10, {0, 0, -1, 1, -999.69L}},
        {"latitude", LunarLatitudeTerms, 24, {0, 0, 1, 3, -1.02L}},
        {"latitude", LunarLatitudeTerms, 26, {0, 0, 1, 1, 1010.16L}},
        {"latitude", LunarLatitudeTerms, 45, {0, 0, -3, 1, -1.58L}},
        {"parallax", LunarParallaxTerms, 1, {4, 0, 0, 0, 0.260968L}},
        {"parallax", LunarParallaxTerms, 5, {0, 0, 1, 0, 186.539296L}},
        {"parallax", LunarParallaxTerms, 23, {0, 2, 0, 0, -0.008639L}},
        {"parallax", LunarParallaxTerms, 33, {0, 0, 1, -2, -0.708093L}},
        {"parallax", LunarParallaxTerms, 37, {-2, 0, 1, 2, -0.083228L}},
    };
    for (const LunarRowCase& c : cases) {
        const LunarSeriesTerm& row = c.rows[c.index - 1];
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.index));
        EXPECT_EQ(row.d, c.expected.d);
        EXPECT_EQ(row.lPrime, c.expected.lPrime);
        EXPECT_EQ(row.l, c.expected.l);
        EXPECT_EQ(row.f, c.expected.f);
        EXPECT_EQ(row.coefficient, c.expected.coefficient);
    }
    EXPECT_EQ(LunarParallaxConstant, 3422.7L);
}

TEST(SeriesTables, SolarSampleRows) {
    struct Case {
        std::size_t index;  // from 1, as printed
        SolarPerturbationTerm expected;
    };
    const Case cases[] = {
        {1, {1, 0, 0, 0, 0, 0, -0.22L, 6892.76L, -16707.37L, -0.54L, 0.0L, 0.0L}},
        {3, {1, 0, 0, 0, 0, 2, -0.01L, -0.05L, 0.13L, -0.02L, 0.0L, 0.0L}},
        {11, {2, -2, 0, 0, 0, 0, -4.7L, 2.9L, 8.28L, 13.42L, 0.01L, -0.01L}},
        {15, {4, -3, 0, 0, 0, 0, 1.51L, -0.4L, -0.88L, -3.36L, 0.18L, -0.1L}},
        {26, {2, 0, -2, 0, 0, 0, 1.96L, 0.57L, -1.32L, 4.55L, 0.0L, 0.01L}},
        {39, {1, 0, 0, -1, 0, 0, -7.21L, -0.06L, 0.13L, -16.27L, 0.0L, -0.02L}},
        {40, {1, 0, 0, -2, 0, 0, -0.54L, -1.52L, 3.09L, -1.12L, 0.01L, -0.17L}},
        {49, {0, 0, 0, 0, -1, 0, 0.0L, 0.32L, 0.01L, 0.0L, 0.0L, 0.0L}},
        {52, {2, 0, 0, 0, -2, 0, 0.04L, 0.1L, -0.35L, 0.13L, 0.0L, 0.0L}},
    };
    for (const Case& c : cases) {
        const SolarPerturbationTerm& row = SolarPerturbationTerms[c.index - 1];
        SCOPED_TRACE("solar row " + std::to_string(c.index));
        EXPECT_EQ(row.m, c.expected.m);
        EXPECT_EQ(row.v, c.expected.v);
        EXPECT_EQ(row.ma, c.expected.ma);
        EXPECT_EQ(row.j, c.expected.j);
        EXPECT_EQ(row.s, c.expected.s);
        EXPECT_EQ(row.power, c.expected.power);
        EXPECT_EQ(row.longitudeCos, c.expected.longitudeCos);
        EXPECT_EQ(row.longitudeSin, c.expected.longitudeSin);
        EXPECT_EQ(row.distanceCos, c.expected.distanceCos);
        EXPECT_EQ(row.distanceSin, c.expected.distanceSin);
        EXPECT_EQ(row.latitudeCos, c.expected.latitudeCos);
        EXPECT_EQ(row.latitudeSin, c.expected.latitudeSin);
    }
}

TEST(SeriesTables, LongPeriodCorrectionRows) {
    // Rows L and F in full, and the arguments of S1 and S7.
    const Real rowL[7] = {0.84L, 0.31L, 14.27L, 7.26L, 0.28L, 0.24L, 0.0L};
    const Real rowF[7] = {0.21L, 0.31L, 14.27L, -88.7L, -15.3L, 0.24L, -1.86L};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(LongPeriodCorrectionRows[0].s[k], rowL[k]) << "L, S" << k + 1;
        EXPECT_EQ(LongPeriodCorrectionRows[3].s[k], rowF[k]) << "F, S" << k + 1;
    }
    EXPECT_EQ(LongPeriodCorrectionRows[2].s[0], -6.4L);
    EXPECT_EQ(LongPeriodCorrectionRows[4].s[5], 2.13L);
    EXPECT_EQ(LongPeriodArguments[0].phase, 1.24614L);
    EXPECT_EQ(LongPeriodArguments[0].rate, 0.35255L);
    EXPECT_EQ(LongPeriodArguments[6].phase, 0.9389L);
    EXPECT_EQ(LongPeriodArguments[6].rate, -33.77281L);
}

// Position-weighted checksums: the sum over rows i (from 1) of i times the
// coefficients (weighted 1, 2, ... by column) and of i times the
// multipliers (weighted 1, 2, ... by column).  The reference values were
// computed once from the published tables, independently of this code; any
// row out of place changes them.
template <std::size_t N>
void LunarChecksums(const LunarSeriesTerm (&rows)[N], Real& coefficients, long& multipliers) {
    coefficients = 0.0L;
    multipliers = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const long w = static_cast<long>(i + 1);
        coefficients += w * rows[i].coefficient;
        multipliers += w * (1 * rows[i].d + 2 * rows[i].lPrime + 3 * rows[i].l + 4 * rows[i].f);
    }
}

TEST(SeriesTables, WeightedChecksums) {
    // The sums of a few hundred terms of two-decimal values: 1e-9 of slack
    // is far below the smallest change a misplaced row makes (0.01).
    Real c = 0.0L;
    long m = 0;
    LunarChecksums(LunarLongitudeTerms, c, m);
    EXPECT_VVD(c, 940746.73L, 1e-9L, "longitude coefficients");
    EXPECT_EQ(m, 10739);
    LunarChecksums(LunarLatitudeTerms, c, m);
    EXPECT_VVD(c, 52588.54L, 1e-9L, "latitude coefficients");
    EXPECT_EQ(m, 5391);
    LunarChecksums(LunarParallaxTerms, c, m);
    EXPECT_VVD(c, 1380.59969L, 1e-9L, "parallax coefficients");
    EXPECT_EQ(m, 2480);

    Real solar = 0.0L;
    long solarMultipliers = 0;
    for (std::size_t i = 0; i < std::size(SolarPerturbationTerms); ++i) {
        const SolarPerturbationTerm& r = SolarPerturbationTerms[i];
        const long w = static_cast<long>(i + 1);
        solar += w * (1 * r.longitudeCos + 2 * r.longitudeSin + 3 * r.distanceCos + 4 * r.distanceSin +
                      5 * r.latitudeCos + 6 * r.latitudeSin);
        solarMultipliers += w * (1 * r.m + 2 * r.v + 3 * r.ma + 4 * r.j + 5 * r.s + 6 * r.power);
    }
    EXPECT_VVD(solar, -37569.27L, 1e-9L, "solar coefficients");
    EXPECT_EQ(solarMultipliers, -9682);
}

}  // namespace
