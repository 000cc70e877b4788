// The lunar series in the Delaunay arguments and the conversions from
// ecliptic coordinates of date to rectangular equatorial coordinates.

#include <cmath>
#include <iterator>

#include "orbitlib/core/constants.h"
#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/series_tables.h"
#include "orbitlib/ephemerides/sun_moon.h"

namespace orbitlib {

namespace {

// The argument d D + m l' + n l + f F of one term, accumulated in that order.
Real TermArgument(const LunarSeriesTerm& term, const FundamentalArgumentSet& a) {
    return term.d * a.D + term.lPrime * a.lPrime + term.l * a.l + term.f * a.F;
}

}  // namespace

/*
**  L o n g P e r i o d C o r r e c t i o n s
**
**  The long-period corrections of the Delaunay arguments used by the lunar
**  series: seven sines of slowly varying arguments (the planetary and
**  long-period lunar inequalities) with coefficients in arcseconds.
**
**  Given:
**     t          Mjd                     epoch, TDB
**     arguments  FundamentalArgumentSet  L, l, l', F, D, radians
**
**  Returned (function value):
**     the five arguments with their corrections added, radians
**
**  Notes:
**     S_k = sin(phase_k + rate_k T), T = (t - 51544.5) / 36525.  The
**     correction of an argument is the sum over k = 1 ... 7 of its
**     coefficient times S_k, in that order, converted from arcseconds with
**     4.84813681109536e-06 and then added.
**
**  Reference:
**     Brown's lunar theory as truncated in Montenbruck, O., Pfleger, T.,
**     Astronomy on the Personal Computer, Springer.
*/
FundamentalArgumentSet LongPeriodCorrections(Mjd t, FundamentalArgumentSet arguments) {
    const Real T = JulianCenturiesFromJ2000(t);
    Real S[std::size(LongPeriodArguments)];
    for (std::size_t k = 0; k < std::size(LongPeriodArguments); ++k)
        S[k] = std::sin(LongPeriodArguments[k].phase + LongPeriodArguments[k].rate * T);

    const auto correction = [&S](const LongPeriodCorrectionRow& row) {
        Real sum = 0.0L;
        for (std::size_t k = 0; k < std::size(row.s); ++k) sum += row.s[k] * S[k];
        return sum * ArcsecondToRadian;
    };
    arguments.L += correction(LongPeriodCorrectionRows[0]);
    arguments.l += correction(LongPeriodCorrectionRows[1]);
    arguments.lPrime += correction(LongPeriodCorrectionRows[2]);
    arguments.F += correction(LongPeriodCorrectionRows[3]);
    arguments.D += correction(LongPeriodCorrectionRows[4]);
    return arguments;
}

/*
**  L u n a r S e r i e s
**
**  Geocentric ecliptic coordinates of the Moon from the series in longitude
**  (71 terms), latitude (45 terms) and horizontal parallax (37 terms).
**
**  Given:
**     t        Mjd     epoch, TDB
**
**  Returned (function value):
**     longitude        radians, ecliptic and mean equinox of date; it is
**                      the mean longitude plus the perturbations and is not
**                      reduced again, so it may lie slightly outside
**                      [0, 2 pi) (and is negative before J2000.0)
**     latitude         radians
**     distance         km
**
**  Notes:
**     1) The Delaunay arguments come from FundamentalArguments (reduced by
**        whole turns), corrected by LongPeriodCorrections.
**     2) Each series is summed from zero over its table in table order.
**     3) The distance is 6378.14 km / ((3422.7" + parallax terms) times
**        4.847910175243851e-06), the factor standing in for the sine of
**        the parallax.
**
**  Reference:
**     Brown's lunar theory (Improved Lunar Ephemeris), truncated as in
**     Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
**     Springer.
*/
EclipticPosition LunarSeries(Mjd t) {
    const FundamentalArgumentSet a = LongPeriodCorrections(t, FundamentalArguments(t));

    Real sumP = 0.0L;
    for (const LunarSeriesTerm& term : LunarParallaxTerms) sumP += term.coefficient * std::cos(TermArgument(term, a));
    Real sumL = 0.0L;
    for (const LunarSeriesTerm& term : LunarLongitudeTerms) sumL += term.coefficient * std::sin(TermArgument(term, a));
    Real sumB = 0.0L;
    for (const LunarSeriesTerm& term : LunarLatitudeTerms) sumB += term.coefficient * std::sin(TermArgument(term, a));

    EclipticPosition moon;
    moon.longitude = a.L + ArcsecondToRadian * sumL;
    moon.latitude = ArcsecondToRadian * sumB;
    moon.distance = ParallaxEarthRadius / ((LunarParallaxConstant + sumP) * ParallaxFactor);
    return moon;
}

/*
**  E c l i p t i c T o E q u a t o r i a l
**
**  Rectangular coordinates from ecliptic longitude, latitude and distance,
**  rotating by the mean obliquity of the date.
**
**  Given:
**     t          Mjd    epoch of the ecliptic and equator, TDB
**     longitude  Real   radians, ecliptic and mean equinox of t
**     latitude   Real   radians
**     r          Real   distance, any unit
**
**  Returned (function value):
**     Vector3           mean equator and equinox of t, in the unit of r
**
**  Notes:
**     x = r cos b cos l, y = r (cos b sin l cos e - sin b sin e),
**     z = r (cos b sin l sin e + sin b cos e), e = MeanObliquity(t)
**     (IAU 1976).
*/
Vector3 EclipticToEquatorial(Mjd t, Real longitude, Real latitude, Real r) {
    const Real eps = MeanObliquity(t);
    const Real cb = std::cos(latitude);
    const Real sb = std::sin(latitude);
    const Real cl = std::cos(longitude);
    const Real sl = std::sin(longitude);
    const Real ce = std::cos(eps);
    const Real se = std::sin(eps);
    return {r * cb * cl, r * (cb * sl * ce - sb * se), r * (cb * sl * se + sb * ce)};
}

/*
**  E c l i p t i c T o C r s
**
**  Rectangular coordinates in the CRS (mean equator and equinox of J2000.0)
**  from ecliptic coordinates of date.
**
**  Given:
**     t          Mjd    epoch of the ecliptic and equinox, TDB
**     longitude  Real   radians, ecliptic and mean equinox of t
**     latitude   Real   radians
**     r          Real   distance, any unit
**
**  Returned (function value):
**     Vector3           CRS, in the unit of r
**
**  Notes:
**     v = EclipticToEquatorial(t, ...), P = PrecessionMatrix(51544.5, t)
**     (IAU 1976); the result is P^T v, element i accumulated from zero as
**     P(1, i) v1 + P(2, i) v2 + P(3, i) v3.
*/
Vector3 EclipticToCrs(Mjd t, Real longitude, Real latitude, Real r) {
    const Vector3 v = EclipticToEquatorial(t, longitude, latitude, r);
    const Matrix3 P = PrecessionMatrix(J2000, t);
    Vector3 result;
    for (int i = 1; i <= 3; ++i) {
        Real sum = 0.0L;
        for (int j = 1; j <= 3; ++j) sum += P(j, i) * v(j);
        result(i) = sum;
    }
    return result;
}

}  // namespace orbitlib
