// Geocentric Sun and Moon: low-precision series, the lunar and solar series,
// and the conversions from ecliptic coordinates of date to rectangular ones.
#pragma once

#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Ecliptic coordinates referred to the mean equinox of date.
struct EclipticPosition {
    Real longitude = 0.0L;  // radians
    Real latitude = 0.0L;   // radians
    Real distance = 0.0L;   // AU for the Sun, km for the Moon
};

// LowPrecisionSun
// ---------------
// Geocentric ecliptic coordinates of the Sun from a short series in the
// Earth's mean anomaly (accuracy about one arcminute in longitude).
//
// Given:
//   tdb      Mjd     epoch, TDB
// Returned (function value):
//   longitude        radians, ecliptic and mean equinox of date, in
//                    [0, 2 pi) after J2000.0; before J2000.0 the fraction
//                    of a negative number is negative, so it may be a
//                    negative equivalent angle
//   latitude         radians, exactly 0
//   distance         AU
//
// Notes:
//   T = (tdb - 51544.5) / 36525.  The mean anomaly M = 2 pi Frac(0.993133 +
//   99.997361 T); the equation of the centre 6893" sin M + 72" sin 2M and
//   the precession 6191.2" T are added to the mean longitude.  The
//   distance includes the leading lunar term 30.76e-06 AU cos D.
//
// Reference:
//   Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
//   Springer (the "mini" Sun).
EclipticPosition LowPrecisionSun(Mjd tdb);   // distance in AU

// LowPrecisionMoon
// ----------------
// Geocentric ecliptic coordinates of the Moon from the leading terms of
// the lunar theory (accuracy a few arcminutes, some hundred km).
//
// Given:
//   tdb      Mjd     epoch, TDB
// Returned (function value):
//   longitude        radians, ecliptic and mean equinox of date, in
//                    [0, 2 pi) after J2000.0 (may be a negative
//                    equivalent angle before J2000.0)
//   latitude         radians
//   distance         km
//
// Notes:
//   The terms of each sum are added in one fixed order (the bits of the
//   result depend on it).  The distance is the Earth's radius 6378.14 km
//   divided by the horizontal parallax p (arcseconds) times
//   4.847910175243851e-06: that factor, a little below the
//   radians-per-arcsecond value, stands in for the sine of the parallax.
//
// Reference:
//   Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
//   Springer (the "mini" Moon); the parallax terms from Brown's theory.
EclipticPosition LowPrecisionMoon(Mjd tdb);  // distance in km

// LunarSeries
// -----------
// Geocentric ecliptic coordinates of the Moon from the series in longitude
// (71 terms), latitude (45 terms) and horizontal parallax (37 terms).
//
// Given:
//   tdb      Mjd     epoch, TDB
// Returned (function value):
//   longitude        radians, ecliptic and mean equinox of date; it is
//                    the mean longitude plus the perturbations and is not
//                    reduced again, so it may lie slightly outside
//                    [0, 2 pi) (and is negative before J2000.0)
//   latitude         radians
//   distance         km
//
// Notes:
//   1) The Delaunay arguments come from FundamentalArguments (reduced by
//      whole turns), corrected by LongPeriodCorrections.
//   2) Each series is summed from zero over its table in table order.
//   3) The distance is 6378.14 km / ((3422.7" + parallax terms) times
//      4.847910175243851e-06), the factor standing in for the sine of
//      the parallax.
//
// Reference:
//   Brown's lunar theory (Improved Lunar Ephemeris), truncated as in
//   Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
//   Springer.
EclipticPosition LunarSeries(Mjd tdb);       // distance in km
// The same with arguments = FundamentalArguments(tdb) given (the same bits).
EclipticPosition LunarSeries(Mjd tdb, const FundamentalArgumentSet& arguments);

// SolarSeries
// -----------
// Geocentric ecliptic coordinates of the Sun: the elliptic motion and the
// planetary perturbations (52 terms), the lunar perturbation and four
// long-period terms.
//
// Given:
//   tdb      Mjd     epoch, TDB
// Returned (function value):
//   longitude        radians, ecliptic and mean equinox of date, in
//                    [0, 2 pi) after J2000.0 (may be a negative
//                    equivalent angle before J2000.0)
//   latitude         radians
//   distance         AU
//
// Notes:
//   1) T = (tdb - 51544.5) / 36525; Frac takes the integer part toward zero.
//   2) The perturbations dL, dB (arcseconds) and dR (1e-06 AU) are summed
//      from zero over the table in table order, each term multiplied by
//      the power of T of its row; then the lunar terms and the
//      long-period terms are added in the order written.
//   3) The coordinates are geometric (no aberration).
//
// Reference:
//   Newcomb's theory of the Sun, truncated as in Montenbruck, O.,
//   Pfleger, T., Astronomy on the Personal Computer, Springer.
EclipticPosition SolarSeries(Mjd tdb);       // distance in AU

// LongPeriodCorrections
// ---------------------
// The long-period corrections of the Delaunay arguments used by the lunar
// series: seven sines of slowly varying arguments (the planetary and
// long-period lunar inequalities) with coefficients in arcseconds.
//
// Given:
//   tdb        Mjd                     epoch, TDB
//   arguments  FundamentalArgumentSet  L, l, l', F, D, radians
// Returned (function value):
//   the five arguments with their corrections added, radians
//
// Notes:
//   S_k = sin(phase_k + rate_k T), T = (tdb - 51544.5) / 36525.  The
//   correction of an argument is the sum over k = 1 ... 7 of its
//   coefficient times S_k, in that order, converted from arcseconds with
//   4.84813681109536e-06 and then added.
//
// Reference:
//   Brown's lunar theory as truncated in Montenbruck, O., Pfleger, T.,
//   Astronomy on the Personal Computer, Springer.
FundamentalArgumentSet LongPeriodCorrections(Mjd tdb, FundamentalArgumentSet arguments);

// EclipticToEquatorial
// --------------------
// Rectangular coordinates from ecliptic longitude, latitude and distance,
// rotating by the mean obliquity of the date.
//
// Given:
//   tdb        Mjd    epoch of the ecliptic and equator, TDB
//   longitude  Real   radians, ecliptic and mean equinox of tdb
//   latitude   Real   radians
//   r          Real   distance, any unit
// Returned (function value):
//   Vector3           mean equator and equinox of tdb, in the unit of r
//
// Notes:
//   x = r cos b cos l, y = r (cos b sin l cos e - sin b sin e),
//   z = r (cos b sin l sin e + sin b cos e), e = MeanObliquity(tdb)
//   (IAU 1976).
Vector3 EclipticToEquatorial(Mjd tdb, Real longitude, Real latitude, Real r);
// The same with the cosine and sine of e = MeanObliquity(tdb) given (the
// same bits).
Vector3 EclipticToEquatorial(Real cosObliquity, Real sinObliquity, Real longitude, Real latitude, Real r);

// EclipticToCrs
// -------------
// Rectangular coordinates in the CRS (mean equator and equinox of J2000.0)
// from ecliptic coordinates of date.
//
// Given:
//   tdb        Mjd    epoch of the ecliptic and equinox, TDB
//   longitude  Real   radians, ecliptic and mean equinox of tdb
//   latitude   Real   radians
//   r          Real   distance, any unit
// Returned (function value):
//   Vector3           CRS, in the unit of r
//
// Notes:
//   v = EclipticToEquatorial(tdb, ...), P = PrecessionMatrix(51544.5, tdb)
//   (IAU 1976); the result is P^T v, element i accumulated from zero as
//   P(1, i) v1 + P(2, i) v2 + P(3, i) v3.
Vector3 EclipticToCrs(Mjd tdb, Real longitude, Real latitude, Real r);
// The same with P = PrecessionMatrix(51544.5, tdb) and the cosine and sine
// of MeanObliquity(tdb) given, all at one TDB epoch (the same bits).
Vector3 EclipticToCrs(const Matrix3& precession, Real cosObliquity, Real sinObliquity, Real longitude,
                      Real latitude, Real r);

}  // namespace orbitlib
