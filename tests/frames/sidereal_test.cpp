#include "orbitlib/core/constants.h"
#include "orbitlib/frames/sidereal.h"

#include <cmath>

#include "orbitlib/frames/nutation_series.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/time_scales.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// The IAU 1982 GMST in seconds for Tu Julian centuries of UT1 from J2000.0,
// written with the published coefficients, in radians reduced to [0, 2 pi).
Real Gmst1982(Real tu, Real secondsAfter) {
    const Real seconds = 24110.54841L + 8640184.812866L * tu + 0.093104L * tu * tu - 6.2e-6L * tu * tu * tu;
    Real theta = std::fmod((seconds + secondsAfter) * TwoPi / 86400.0L, TwoPi);
    if (theta < 0.0L) theta += TwoPi;
    return theta;
}

}  // namespace

// 0 h UT1 of 2000-01-01 is the published GMST at 0 h with Tu = -0.5/36525;
// the radian coefficients carry 16 digits (1.753368559233266, 628.33...),
// so they agree to ~1e-15 rad.
TEST(Gmst, AtZeroHours) {
    EXPECT_VVD(Gmst(51544.0L, 0.0L), Gmst1982(-0.5L / 36525.0L, 0.0L), 1e-15L, "GMST at 0 h UT1");
}

// 12 h UT1 of 2000-01-01.  Evaluated at the instant itself the polynomial
// plus the UT1 seconds since 0 h is the GMST (Tu = 0 here, so 24110.54841 s
// + 43200 s); the operation instead advances the 0 h value by r pi, the
// first-order form, which differs by the neglected second-order term
// 0.093104 s (0.5/36525)^2 ~ 2e-11 s ~ 1.3e-15 rad.
TEST(Gmst, AtTwelveHours) {
    EXPECT_VVD(Gmst(51544.5L, 0.0L), Gmst1982(0.0L, 43200.0L), 1e-14L, "GMST at 12 h UT1");
    const Real tu0 = -0.5L / 36525.0L;
    const Real r = 1.002737909350795L + (5.900575455674703e-11L - 5.893984333409384e-15L * tu0) * tu0;
    const Real expected = std::fmod(Gmst1982(tu0, 0.0L) + r * Pi, TwoPi);
    EXPECT_VVD(Gmst(51544.5L, 0.0L), expected, 1e-15L, "0 h value plus r pi");
}

TEST(Gmst, DutOfOneDayIsTheNextDayAndRangeIsOneTurn) {
    for (const Mjd t : {51544.3L, 47892.75L, 60123.125L, 40000.6L}) {
        EXPECT_EQ(Gmst(t, 86400.0L), Gmst(t + 1.0L, 0.0L)) << "dut = +86400 s is the next day, t = " << orbittest::Show(t);
        EXPECT_VVD(Gmst(t, 43200.0L), Gmst(t + 0.5L, 0.0L), 1e-15L, "dut = half a day");
    }
    // Before and after J2000 (theta0 negative before it), at all hours.
    for (int k = 0; k < 400; ++k) {
        const Mjd t = 44000.0L + 97.37L * k;
        const Real g = Gmst(t, 0.37L);
        EXPECT_GE(g, 0.0L);
        EXPECT_LT(g, TwoPi);
    }
}

// GAST - GMST is the equation of the equinoxes dpsi cos eps0 at TT, bounded
// by the sum of the longitude amplitudes of the series times cos eps0
// (about 17.4" in 1990-2030; the theoretical bound here is slightly larger).
TEST(Gast, EquationOfTheEquinoxes) {
    for (int k = 0; k < 200; ++k) {
        const Mjd t = 47892.0L + 73.13L * k;
        const Mjd tt = UtcToTt(t);
        const Real eq = Nutation(tt).longitude * std::cos(MeanObliquity(tt));
        EXPECT_VVD(Gast(t, 0.2L) - Gmst(t, 0.2L), eq, 1e-17L, "GAST = GMST + dpsi cos eps0 at TT");
        const Real T = (tt - J2000) / 36525.0L;
        Real bound = 0.0L;
        for (const NutationTerm& term : NutationSeries) bound += std::fabs(term.A) + std::fabs(term.APrime * T);
        bound *= ArcsecondToRadian * std::cos(MeanObliquity(tt));
        EXPECT_LE(std::fabs(eq), bound);
    }
}

// Just after GMST passes 0, the negative equation of the equinoxes of 2000
// (about -14" cos eps0) makes GAST slightly negative: it is not reduced
// again, and the Earth-rotation matrix is R3 of it, unaffected by the wrap.
TEST(Gast, NotReducedAgainNearTheWrap) {
    const Mjd t0 = 51544.0L;
    const Real rate = TwoPi * 1.002737909350795L;  // radians of GMST per day
    const Mjd t = t0 + (TwoPi - Gmst(t0, 0.0L) + 3e-5L) / rate;
    ASSERT_LT(Gmst(t, 0.0L), 6e-5L);
    const Real gast = Gast(t, 0.0L);
    EXPECT_LT(gast, 0.0L);
    const Matrix3 r = EarthRotationMatrix(t, 0.0L);
    EXPECT_EQ(r, RotationMatrix(3, gast));
    const Matrix3 wrapped = RotationMatrix(3, gast + TwoPi);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_VVD(r(i, j), wrapped(i, j), 1e-18L, "R3 is 2 pi periodic");
}
