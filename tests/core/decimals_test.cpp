#include "orbitlib/core/decimals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using orbitlib::Real;
using orbitlib::RoundToDecimals;

namespace {

// The programs write xyz.tmp with Fixed / Field (snprintf "%*.*Lf", Field
// with one more blank in front) and read it with ParseReal (the blanks and
// tabs stripped, then strtold of the whole rest).  The width adds only
// blanks, so the read-back of Fixed then ParseReal is strtold of snprintf
// "%.*Lf"; the io library is not linked here, so the oracle makes that text
// itself.
Real TextReadBack(Real x, int decimals) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) return std::strtold(buffer, nullptr);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*Lf", decimals, x);
    return std::strtold(text.c_str(), nullptr);
}

// Bit-for-bit equality of two extended reals (the sign of 0 counts).
bool SameBits(Real a, Real b) {
    // Sign, exponent and significand are the first 10 bytes; the rest is
    // padding.
    return std::memcmp(&a, &b, 10) == 0;
}

// RoundToDecimals against the read-back of the text, both shown in
// hexadecimal when they differ.
::testing::AssertionResult MatchesText(Real x, int decimals) {
    const Real got = RoundToDecimals(x, decimals);
    const Real want = TextReadBack(x, decimals);
    if (SameBits(got, want)) return ::testing::AssertionSuccess();
    char text[200];
    std::snprintf(text, sizeof text, "x %La (%.25Lg) with %d decimals: got %La, the text reads back %La", x, x,
                  decimals, got, want);
    return ::testing::AssertionFailure() << text;
}

// Uniform in [a, b) with a 64-bit random fraction.
Real Uniform(std::mt19937_64& random, Real a, Real b) {
    return a + (b - a) * std::ldexp(static_cast<Real>(random()), -64);
}

}  // namespace

TEST(RoundToDecimals, HandPickedCases) {
    struct Case {
        Real x;
        int decimals;
        Real expected;  // as the compiler reads the literal, an oracle apart from strtold
        const char* why;
    };
    const Case cases[] = {
        // Exact ties are odd multiples of 2^-(decimals + 1).
        {0.5L, 0, 0.0L, "tie at 0 decimals goes to the even 0"},
        {1.5L, 0, 2.0L, "tie goes up to the even 2"},
        {2.5L, 0, 2.0L, "tie goes down to the even 2"},
        {-0.5L, 0, -0.0L, "negative tie to the even 0 keeps its sign"},
        {0.0078125L, 6, 0.007812L, "tie 2^-7 at 6 decimals, down to the even 2"},
        {0.0234375L, 6, 0.023438L, "tie 3 2^-7 at 6 decimals, up to the even 8"},
        {-0.0234375L, 6, -0.023438L, "negative tie at 6 decimals"},
        {-41234.0078125L, 6, -41234.007812L, "negative position, tie"},
        {0.00390625L, 7, 0.0039062L, "tie 2^-8 at 7 decimals, down"},
        {0.01171875L, 7, 0.0117188L, "tie 3 2^-8 at 7 decimals, up"},
        {-0.01171875L, 7, -0.0117188L, "negative UT1 - UTC, tie"},
        {56231.00048828125L, 10, 56231.0004882812L, "epoch tie 2^-11 at 10 decimals, down"},
        {56231.00146484375L, 10, 56231.0014648438L, "epoch tie 3 2^-11 at 10 decimals, up"},
        // Epochs of whole seconds.
        {56231.0L + 86384.0L / 86400.0L, 10, 56231.9998148148L, "23:59:44 of MJD 56231"},
        {56231.9998148148148148148L, 10, 56231.9998148148L, "the same epoch as a literal"},
        {56231.99999999999L, 10, 56232.0L, "rounds up into the next day"},
        {60000.5L, 10, 60000.5L, "exact epoch stays"},
        // Rounding to zero.
        {-4e-7L, 6, -0.0L, "negative rounding to 0 gives -0"},
        {-4.76837158203125e-7L, 6, -0.0L, "-2^-21, below the half"},
        {4e-7L, 6, 0.0L, "positive rounding to 0 gives +0"},
        {-0.0L, 6, -0.0L, "-0 stays -0"},
        {0.0L, 6, 0.0L, "+0 stays +0"},
        {-LDBL_TRUE_MIN, 18, -0.0L, "smallest subnormal"},
        {LDBL_MIN, 18, 0.0L, "smallest normal"},
        // Carries and plain values.
        {0.99999999L, 6, 1.0L, "carry into the integer part"},
        {-9.99999999L, 6, -10.0L, "carry into a new digit"},
        {0.1L, 18, 0.1L, "0.1 written with 18 decimals reads back as 0.1"},
        {123.456789123L, 0, 123.0L, "no decimals"},
        {-6371.0087654321L, 6, -6371.008765L, "position"},
        {0.2345678912L, 6, 0.234568L, "pole coordinate"},
        {-0.31234567891L, 7, -0.3123457L, "UT1 - UTC"},
        // Large values, both sides of N = 2^63.
        {4611686018427387903.5L, 0, 4611686018427387904.0L, "tie at 2^62 - 1/2, to the even 2^62"},
        {9223372036854775807.0L, 0, 9223372036854775807.0L, "N = 2^63 - 1, the largest of the integer method"},
        {9223372036854775808.0L, 0, 9223372036854775808.0L, "N = 2^63, through the text"},
        {999999999999.9999995L, 6, 1000000000000.0L, "position of 1e12 km with 6 decimals"},
        {12345678901234.5678L, 6, 12345678901234.5678L, "N above 2^63 at 6 decimals"},
        {LDBL_MAX, 6, LDBL_MAX, "largest finite value"},
        {-LDBL_MAX, 0, -LDBL_MAX, "most negative finite value"},
        // Decimals beyond the integer method.
        {0.1L, 19, 0.1L, "19 decimals through the text"},
        {1e-30L, 40, 1e-30L, "40 decimals through the text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(MatchesText(c.x, c.decimals));
        EXPECT_TRUE(SameBits(RoundToDecimals(c.x, c.decimals), c.expected));
    }
}

TEST(RoundToDecimals, NotFiniteStays) {
    EXPECT_EQ(RoundToDecimals(INFINITY, 6), INFINITY);
    EXPECT_EQ(RoundToDecimals(-INFINITY, 10), -INFINITY);
    EXPECT_TRUE(std::isnan(RoundToDecimals(NAN, 7)));
}

// The fields of xyz.tmp with their decimals, random values in their
// ranges, two million at each count of decimals.
TEST(RoundToDecimals, RandomFieldValues) {
    std::mt19937_64 random(20240611);
    constexpr long Count = 2000000;
    long checked = 0;
    // Epochs, 10 decimals: a whole second of a day from MJD 40000 to 80000
    // with noise below a microsecond, and epochs anywhere in those days.
    for (long i = 0; i < Count; ++i) {
        const Real day = static_cast<Real>(40000 + random() % 40000);
        const Real second = static_cast<Real>(random() % 86400);
        const Real noise = Uniform(random, -1e-6L, 1e-6L) / 86400.0L;
        const Real epoch = i % 2 == 0 ? day + second / 86400.0L + noise : Uniform(random, 40000.0L, 80000.0L);
        ASSERT_TRUE(MatchesText(epoch, 10));
        ++checked;
    }
    struct Field {
        Real limit;
        int decimals;
        long count;
    };
    const Field fields[] = {
        {50000.0L, 6, Count / 2},  // positions, km
        {1.0L, 6, Count / 2},      // pole coordinates, arcseconds
        {1.0L, 7, Count},          // UT1 - UTC, seconds
    };
    for (const Field& field : fields)
        for (long i = 0; i < field.count; ++i) {
            ASSERT_TRUE(MatchesText(Uniform(random, -field.limit, field.limit), field.decimals));
            ++checked;
        }
    EXPECT_EQ(checked, 3 * Count);
}

// Exact ties: j 2^-(decimals + 1) with j odd has decimals + 1 decimals, the
// last a 5.  Around the epochs, positions, pole and UT1 - UTC at their
// decimals, and at every count of decimals of the integer method with j up
// to where N reaches 2^63.
TEST(RoundToDecimals, ExactTies) {
    std::mt19937_64 random(7);
    struct Range {
        Real low, high;
        int decimals;
    };
    const Range ranges[] = {{40000.0L, 80000.0L, 10}, {-50000.0L, 50000.0L, 6}, {-1.0L, 1.0L, 6}, {-1.0L, 1.0L, 7}};
    for (const Range& range : ranges)
        for (int i = 0; i < 100000; ++i) {
            const Real scale = std::ldexp(1.0L, range.decimals + 1);
            const Real j = 2.0L * std::floor(Uniform(random, range.low, range.high) * scale / 2.0L) + 1.0L;
            ASSERT_TRUE(MatchesText(j / scale, range.decimals));
        }
    for (int decimals = 0; decimals <= orbitlib::MaxIntegerDecimals; ++decimals) {
        // N = j 5^decimals / 2 stays below 2^63 for j below 2^bits.
        int maxBits = 63;
        while (std::ldexp(std::pow(5.0L, static_cast<Real>(decimals)), maxBits) > std::ldexp(1.0L, 64)) --maxBits;
        for (int i = 0; i < 20000; ++i) {
            const int bits = 1 + static_cast<int>(random() % static_cast<std::uint64_t>(maxBits));
            const std::uint64_t j = (random() >> (64 - bits)) | 1;
            const Real x = std::ldexp(static_cast<Real>(j), -(decimals + 1));
            ASSERT_TRUE(MatchesText((random() & 1) ? -x : x, decimals));
        }
    }
}

// Every magnitude of N from below 1 to beyond 2^63 (where the text takes
// over) at every count of decimals of the integer method, with either sign:
// the quotient N / 10^decimals matches strtold's rounding across the range.
TEST(RoundToDecimals, EveryMagnitude) {
    std::mt19937_64 random(99);
    for (int decimals = 0; decimals <= orbitlib::MaxIntegerDecimals; ++decimals)
        for (int i = 0; i < 25000; ++i) {
            const Real scaled = std::ldexp(Uniform(random, 1.0L, 2.0L), static_cast<int>(random() % 70) - 4);
            const Real x = scaled / std::pow(10.0L, static_cast<Real>(decimals));
            ASSERT_TRUE(MatchesText((random() & 1) ? -x : x, decimals));
        }
}
