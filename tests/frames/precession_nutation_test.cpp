#include "orbitlib/core/constants.h"
#include "orbitlib/frames/precession_nutation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbitlib/frames/nutation_series.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

constexpr Real Degree = Pi / 180.0L;

void ExpectOrthonormal(const Matrix3& m, Real tolerance, const char* why) {
    const Matrix3 p = MatrixProduct(m, Transpose(m));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_VVD(p(i, j), i == j ? 1.0L : 0.0L, tolerance, why);
}

}  // namespace

TEST(Precession, ZeroIntervalIsIdentity) {
    const PrecessionAngleSet a = PrecessionAngles(J2000, J2000);
    EXPECT_EQ(a.zeta, 0.0L);
    EXPECT_EQ(a.theta, 0.0L);
    EXPECT_EQ(a.z, 0.0L);
    EXPECT_EQ(PrecessionMatrix(J2000, J2000), Matrix3::Identity());
}

// Over one Julian century from J2000.0 the angles are the sums of the
// published coefficients (T = 0, tau = 1), exact but for the last bits.
TEST(Precession, OneCenturyGivesTheCoefficientSums) {
    const PrecessionAngleSet a = PrecessionAngles(J2000, J2000 + 36525.0L);
    EXPECT_VVD(a.zeta, 2306.2181L + 0.30188L + 0.017998L, 1e-14L, "zeta after one century");
    EXPECT_VVD(a.theta, 2004.3109L - 0.42665L - 0.041833L, 1e-14L, "theta after one century");
    EXPECT_VVD(a.z, 2306.2181L + 1.09468L + 0.018203L, 1e-14L, "z after one century");
}

// The matrix is R3(-z) R2(theta) R3(-zeta): its first column, the J2000
// equinox on the mean equator and equinox of the later date, is in closed form
// (cz ct cx - sz sx, sz ct cx + cz sx, st cx) with x = zeta, t = theta; the
// old equinox thus gains right ascension (about zeta + z) and declination.
TEST(Precession, MatrixSenseAndOrthonormality) {
    const Mjd t = J2000 + 3652.5L;  // ten years on
    const PrecessionAngleSet a = PrecessionAngles(J2000, t);
    const Matrix3 p = PrecessionMatrix(J2000, t);
    ExpectOrthonormal(p, 1e-18L, "precession matrix is a rotation");
    const Real k = ArcsecondToRadian;
    const Real cx = std::cos(k * a.zeta), sx = std::sin(k * a.zeta);
    const Real ct = std::cos(k * a.theta), st = std::sin(k * a.theta);
    const Real cz = std::cos(k * a.z), sz = std::sin(k * a.z);
    EXPECT_VVD(p(1, 1), cz * ct * cx - sz * sx, 1e-18L, "P(1,1)");
    EXPECT_VVD(p(2, 1), sz * ct * cx + cz * sx, 1e-18L, "P(2,1)");
    EXPECT_VVD(p(3, 1), st * cx, 1e-18L, "P(3,1)");
    EXPECT_GT(p(2, 1), 0.0L);
    EXPECT_GT(p(3, 1), 0.0L);
}

TEST(Obliquity, AtJ2000) {
    EXPECT_EQ(MeanObliquity(J2000), 84381.448L * 4.84813681109536e-06L);
    EXPECT_VVD(MeanObliquity(J2000) / Degree, 23.4392911L, 1e-7L, "about 23.44 deg");
}

// At J2000.0 the arguments are the constants of their polynomials; at other
// epochs the reduction by whole turns keeps the sign of the unreduced value,
// as fmod does (both truncate the turn count toward zero).
TEST(FundamentalArguments, ConstantsAtJ2000AndReductionKeepsSign) {
    const FundamentalArgumentSet a = FundamentalArguments(J2000);
    EXPECT_VVD(a.L, 218.3164325L * 0.017453292519943295L, 1e-18L, "L at J2000");
    EXPECT_VVD(a.l, 134.96298139L * 0.017453292519943295L, 1e-18L, "l at J2000");
    EXPECT_VVD(a.lPrime, 357.52772333L * 0.017453292519943295L, 1e-18L, "l' at J2000");
    EXPECT_VVD(a.F, 93.27191028L * 0.017453292519943295L, 1e-18L, "F at J2000");
    EXPECT_VVD(a.D, 297.85036306L * 0.017453292519943295L, 1e-18L, "D at J2000");

    struct Case { Real T; };
    const Case cases[] = {{-0.5L}, {-0.0137L}, {0.0137L}, {0.31L}, {-3.0L}, {10.0L}};
    for (const auto& c : cases) {
        const Mjd t = J2000 + 36525.0L * c.T;
        const Real T = (t - J2000) / 36525.0L;
        const Real moonL = 218.3164325L + 481267.8812772222L * T - 0.00161167L * T * T + 5.28e-06L * T * T * T;
        const Real sunM = 357.52772333L + 35999.05034L * T - 0.00016028L * T * T - 3.33e-06L * T * T * T;
        const FundamentalArgumentSet b = FundamentalArguments(t);
        // The same polynomial; the reduction by whole turns is exact in both.
        EXPECT_VVD(b.L, std::fmod(moonL, 360.0L) * 0.017453292519943295L, 1e-14L, "L reduced, sign kept");
        EXPECT_VVD(b.lPrime, std::fmod(sunM, 360.0L) * 0.017453292519943295L, 1e-14L, "l' reduced, sign kept");
        EXPECT_EQ(b.L < 0.0L, moonL < 0.0L);
    }
}

// The series' published first term dominates: at J2000.0 Omega is about
// 125 deg and delta psi about -14", delta epsilon about -6".
TEST(Nutation, AtJ2000) {
    const NutationAngles n = Nutation(J2000);
    const Real k = ArcsecondToRadian;
    EXPECT_VVD(n.longitude / k, -13.92L, 0.05L, "delta psi at J2000");
    EXPECT_VVD(n.obliquity / k, -5.77L, 0.05L, "delta epsilon at J2000");
    const FundamentalArgumentSet a = FundamentalArguments(J2000);
    const Real omega = a.L - a.F;
    EXPECT_VVD(omega / Degree, 125.04452222L, 1e-8L, "Omega = L - F");
    // Row 1 alone, -17.1996" sin Omega, is within the sum of all other
    // amplitudes (about 2.3") of the full series.
    EXPECT_VVD(n.longitude / k, -17.1996L * std::sin(omega), 2.3L, "dominated by row 1");
}

// The table holds the published rows that the examples pin (row numbers from 1).
TEST(Nutation, PublishedRows) {
    struct Row { int row; int m[5]; float a, ap, b, bp; };
    const Row rows[] = {
        {1, {1, 0, 0, 0, 0}, -17.1996f, -0.01742f, 9.2025f, 0.00089f},
        {2, {2, 0, 0, 0, 0}, 0.2062f, 0.00002f, -0.0895f, 0.00005f},
        {9, {2, 0, 0, 2, -2}, -1.3187f, -0.00016f, 0.5736f, -0.00031f},
        {10, {0, 0, 1, 0, 0}, 0.1426f, -0.00034f, 0.0054f, -0.00001f},
        {31, {2, 0, 0, 2, 0}, -0.2274f, -0.00002f, 0.0977f, -0.00005f},
        {106, {0, 0, 1, 0, 1}, 0.0001f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        const NutationTerm& t = NutationSeries[r.row - 1];
        EXPECT_EQ(t.omega, r.m[0]) << r.row;
        EXPECT_EQ(t.l, r.m[1]) << r.row;
        EXPECT_EQ(t.lPrime, r.m[2]) << r.row;
        EXPECT_EQ(t.F, r.m[3]) << r.row;
        EXPECT_EQ(t.D, r.m[4]) << r.row;
        EXPECT_EQ(t.A, r.a) << r.row;
        EXPECT_EQ(t.APrime, r.ap) << r.row;
        EXPECT_EQ(t.B, r.b) << r.row;
        EXPECT_EQ(t.BPrime, r.bp) << r.row;
    }
}

// The series is summed with each term's cosine and sine built from those of
// the multiples of the five arguments; against the sine and cosine of each
// term's own argument (the series written out term by term in extended
// precision) both angles agree within 1e-22 rad, some 1e-18 of their size,
// from 1900 to 2100 (the argument's reduction in whole turns included).
TEST(Nutation, MultipleAnglesAgreeWithTheTermByTermSum) {
    Real largest[2] = {0.0L, 0.0L};
    for (Mjd t = J2000 - 36525.0L; t <= J2000 + 36525.0L; t += 7.31L) {
        const FundamentalArgumentSet a = FundamentalArguments(t);
        const Real T = (t - J2000) / 36525.0L;
        const Real omega = a.L - a.F;
        Real dpsi = 0.0L;
        Real deps = 0.0L;
        for (const NutationTerm& term : NutationSeries) {
            const Real theta = term.omega * omega + term.l * a.l + term.lPrime * a.lPrime + term.F * a.F + term.D * a.D;
            dpsi += (term.A + term.APrime * T) * std::sin(theta);
            deps += (term.B + term.BPrime * T) * std::cos(theta);
        }
        const NutationAngles n = Nutation(t, a);
        largest[0] = std::max(largest[0], std::fabs(n.longitude - dpsi * ArcsecondToRadian));
        largest[1] = std::max(largest[1], std::fabs(n.obliquity - deps * ArcsecondToRadian));
        const NutationAngles again = Nutation(t);
        EXPECT_EQ(again.longitude, n.longitude);
        EXPECT_EQ(again.obliquity, n.obliquity);
    }
    EXPECT_LT(largest[0], 1e-22L) << "delta psi";
    EXPECT_LT(largest[1], 1e-22L) << "delta epsilon";
    std::printf("largest differences: dpsi %.3Le, deps %.3Le rad\n", largest[0], largest[1]);
}

TEST(NutationMatrix, IdentityWithoutNutationAndFirstRow) {
    const Real eps0 = MeanObliquity(J2000);
    const Matrix3 n0 = NutationMatrix(0.0L, 0.0L, eps0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_VVD(n0(i, j), i == j ? 1.0L : 0.0L, 1e-18L, "R1(-eps) R3(0) R1(eps) = I to rounding");
    // First row of R1(-(eps0 + deps)) R3(-dpsi) R1(eps0) in closed form.
    const Real dpsi = -6.7e-5L, deps = -2.8e-5L;
    const Matrix3 n = NutationMatrix(dpsi, deps, eps0);
    EXPECT_VVD(n(1, 1), std::cos(dpsi), 1e-18L, "N(1,1) = cos dpsi");
    EXPECT_VVD(n(1, 2), -std::sin(dpsi) * std::cos(eps0), 1e-18L, "N(1,2) = -sin dpsi cos eps0");
    EXPECT_VVD(n(1, 3), -std::sin(dpsi) * std::sin(eps0), 1e-18L, "N(1,3) = -sin dpsi sin eps0");
    ExpectOrthonormal(n, 1e-18L, "nutation matrix is a rotation");
}
