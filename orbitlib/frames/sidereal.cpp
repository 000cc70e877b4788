#include "orbitlib/frames/sidereal.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/frames/truncation.h"

namespace orbitlib {

namespace {


// IAU 1982 GMST at 0 h UT1 (24110.54841 s, 8640184.812866 s, 0.093104 s,
// -6.2e-6 s) in radians.
inline constexpr long double Gmst0Constant = 1.753368559233266L;
inline constexpr long double Gmst0T = 628.3319706888409L;
inline constexpr long double Gmst0T2 = 6.770713944903336e-06L;
inline constexpr long double Gmst0T3 = -4.508767234318685e-10L;
// Ratio of sidereal to universal time, its derivative.
inline constexpr long double SiderealRatio = 1.002737909350795L;
inline constexpr long double SiderealRatioT = 5.900575455674703e-11L;
inline constexpr long double SiderealRatioT2 = -5.893984333409384e-15L;
// One turn as the day fraction is scaled.
inline constexpr long double DayFractionToRadian = TwoPiAsWritten;

}  // namespace

/*
**  Gmst: Greenwich mean sidereal time, IAU 1982.
**
**  Given:
**     t        Mjd    epoch, UTC
**     dut      Real   UT1 - UTC (s)
**
**  Returned:
**     (value)  Real   GMST (radians), in [0, 2 pi)
**
**  UT1 = t + dut/86400 is split into its date d (truncated toward zero) and
**  the fraction f; GMST = theta0(Tu) + r(Tu) f 2 pi with theta0 the GMST at
**  0 h UT1 and r the ratio of sidereal to universal time, Tu the Julian
**  centuries of UT1 from J2000.0 to the date d.  The turn count is truncated
**  toward zero to 16 bits, and a negative remainder gets one turn added.
**
**  Reference: Aoki, S. et al., 1982, Astron. Astrophys. 105, 359-361.
*/
Real Gmst(Mjd t, Real dut) {
    const Mjd u = t + dut / SecondsPerDay;
    const Real d = TruncateToInt32(u);
    const Real f = u - d;
    const Real tu = (d - J2000) / DaysPerJulianCentury;
    const Real theta0 = Gmst0Constant + (Gmst0T + (Gmst0T2 + Gmst0T3 * tu) * tu) * tu;
    const Real r = SiderealRatio + (SiderealRatioT + SiderealRatioT2 * tu) * tu;
    Real theta = theta0 + r * f * DayFractionToRadian;
    const Real n = TruncateToInt16(theta / TwoPi);
    theta = theta - n * TwoPi;
    if (theta < 0.0L) theta += TwoPi;
    return theta;
}

/*
**  Gast: Greenwich apparent sidereal time.
**
**  Given:
**     t        Mjd    epoch, UTC
**     dut      Real   UT1 - UTC (s)
**
**  Returned:
**     (value)  Real   GAST = GMST + delta psi cos eps0 (radians), not reduced
**                     again: it may lie slightly outside [0, 2 pi)
**
**  The nutation in longitude and the mean obliquity are evaluated at TT.
*/
Real Gast(Mjd t, Real dut) {
    const Mjd tt = UtcToTt(t);
    const Real eps0 = MeanObliquity(tt);
    const NutationAngles n = Nutation(tt);
    return Gmst(t, dut) + n.longitude * std::cos(eps0);
}

/*
**  EarthRotationMatrix: rotation by the apparent sidereal time.
**
**  Given:
**     t        Mjd    epoch, UTC
**     dut      Real   UT1 - UTC (s)
**
**  Returned:
**     (value)  Matrix3  R3(GAST): true equator and equinox of date ->
**              terrestrial axes without polar motion
*/
Matrix3 EarthRotationMatrix(Mjd t, Real dut) { return RotationMatrix(3, Gast(t, dut)); }

}  // namespace orbitlib
