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

Real Gmst(Mjd utc, Real dut) {
    // The UTC reading of 86400-s days (through a leap second too), plus UT1 - UTC.
    const Mjd ut1 = UtcAsDays(utc) + dut / SecondsPerDay;
    const Real d = TruncateToInt32(ut1);
    const Real f = ut1 - d;
    const Real tu = (d - J2000) / DaysPerJulianCentury;
    const Real theta0 = Gmst0Constant + (Gmst0T + (Gmst0T2 + Gmst0T3 * tu) * tu) * tu;
    const Real r = SiderealRatio + (SiderealRatioT + SiderealRatioT2 * tu) * tu;
    Real theta = theta0 + r * f * DayFractionToRadian;
    const Real n = TruncateToInt16(theta / TwoPi);
    theta = theta - n * TwoPi;
    if (theta < 0.0L) theta += TwoPi;
    return theta;
}

Real Gast(Mjd utc, Real dut) { return GastAt(utc, UtcToTt(utc), dut); }

Real GastAt(Mjd utc, Mjd tt, Real dut) {
    const Real eps0 = MeanObliquity(tt);
    const NutationAngles n = Nutation(tt);
    return Gmst(utc, dut) + n.longitude * std::cos(eps0);
}

Matrix3 EarthRotationMatrix(Mjd utc, Real dut) { return RotationMatrix(3, Gast(utc, dut)); }

}  // namespace orbitlib
