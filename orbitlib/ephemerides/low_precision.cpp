// Low-precision geocentric Sun and Moon: the short analytical series the
// force model uses for the radiation pressure and the tides.

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/sun_moon.h"

namespace orbitlib {

/*
**  L o w P r e c i s i o n S u n
**
**  Geocentric ecliptic coordinates of the Sun from a short series in the
**  Earth's mean anomaly (accuracy about one arcminute in longitude).
**
**  Given:
**     t        Mjd     epoch, TDB
**
**  Returned (function value):
**     longitude        radians, ecliptic and mean equinox of date, in
**                      [0, 2 pi) after J2000.0; before J2000.0 the fraction
**                      of a negative number is negative, so it may be a
**                      negative equivalent angle
**     latitude         radians, exactly 0
**     distance         AU
**
**  Notes:
**     T = (t - 51544.5) / 36525.  The mean anomaly M = 2 pi Frac(0.993133 +
**     99.997361 T); the equation of the centre 6893" sin M + 72" sin 2M and
**     the precession 6191.2" T are added to the mean longitude.  The
**     distance includes the leading lunar term 30.76e-06 AU cos D.
**
**  Reference:
**     Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
**     Springer (the "mini" Sun).
*/
EclipticPosition LowPrecisionSun(Mjd t) {
    const Real T = JulianCenturiesFromJ2000(t);
    const Real M = TwoPiAsWritten * Frac(0.993133L + 99.997361L * T);
    EclipticPosition sun;
    sun.longitude = TwoPiAsWritten * Frac(M / TwoPiAsWritten + 0.7859453L +
                                       (6893.0L * std::sin(M) + 72.0L * std::sin(2.0L * M) + 6191.2L * T) /
                                           1296000.0L);
    sun.latitude = 0.0L;
    sun.distance = 1.0001398L + 1e-06L * ((-16707.37L + 42.04L * T) * std::cos(M) -
                                          139.57L * std::cos(2.0L * M) +
                                          30.76L * std::cos(TwoPiAsWritten * Frac(0.8274L + 1236.8531L * T)));
    return sun;
}

/*
**  L o w P r e c i s i o n M o o n
**
**  Geocentric ecliptic coordinates of the Moon from the leading terms of
**  the lunar theory (accuracy a few arcminutes, some hundred km).
**
**  Given:
**     t        Mjd     epoch, TDB
**
**  Returned (function value):
**     longitude        radians, ecliptic and mean equinox of date, in
**                      [0, 2 pi) after J2000.0 (may be a negative
**                      equivalent angle before J2000.0)
**     latitude         radians
**     distance         km
**
**  Notes:
**     The terms of each sum are added in the order written below.  The
**     distance is the Earth's radius 6378.14 km divided by the horizontal
**     parallax p (arcseconds) times 4.847910175243851e-06: that factor, a
**     little below the radians-per-arcsecond value, stands in for the sine
**     of the parallax.
**
**  Reference:
**     Montenbruck, O., Pfleger, T., Astronomy on the Personal Computer,
**     Springer (the "mini" Moon); the parallax terms from Brown's theory.
*/
EclipticPosition LowPrecisionMoon(Mjd t) {
    const Real T = JulianCenturiesFromJ2000(t);

    // Mean arguments: L0 in revolutions, the others in radians.
    const Real L0 = Frac(0.606433L + 1336.855225L * T);
    const Real l = TwoPiAsWritten * Frac(0.374897L + 1325.55241L * T);
    const Real lPrime = TwoPiAsWritten * Frac(0.993133L + 99.997361L * T);
    const Real D = TwoPiAsWritten * Frac(0.827361L + 1236.853086L * T);
    const Real F = TwoPiAsWritten * Frac(0.259086L + 1342.227825L * T);

    // Perturbation in longitude, arcseconds.
    const Real dL = 22640.0L * std::sin(l) - 4586.0L * std::sin(l - 2.0L * D) + 2370.0L * std::sin(2.0L * D) +
                    769.0L * std::sin(2.0L * l) - 668.0L * std::sin(lPrime) - 412.0L * std::sin(2.0L * F) -
                    212.0L * std::sin(2.0L * l - 2.0L * D) - 206.0L * std::sin(l + lPrime - 2.0L * D) +
                    192.0L * std::sin(l + 2.0L * D) - 165.0L * std::sin(lPrime - 2.0L * D) -
                    125.0L * std::sin(D) - 110.0L * std::sin(l + lPrime) + 148.0L * std::sin(l - lPrime) -
                    55.0L * std::sin(2.0L * F - 2.0L * D);

    // Argument of latitude corrected, and the latitude perturbation (arcseconds).
    const Real S = F + (dL + 412.0L * std::sin(2.0L * F) + 541.0L * std::sin(lPrime)) * ArcsecondToRadian;
    const Real h = F - 2.0L * D;
    const Real N = -526.0L * std::sin(h) + 44.0L * std::sin(l + h) - 31.0L * std::sin(h - l) -
                   23.0L * std::sin(lPrime + h) + 11.0L * std::sin(h - lPrime) - 25.0L * std::sin(F - 2.0L * l) +
                   21.0L * std::sin(F - l);

    EclipticPosition moon;
    moon.longitude = TwoPiAsWritten * Frac(L0 + dL / 1296000.0L);
    moon.latitude = (18520.0L * std::sin(S) + N) * ArcsecondToRadian;

    // Horizontal parallax, arcseconds.
    const Real p = 3422.7L + 28.233869L * std::cos(2.0L * D) + 3.08589L * std::cos(2.0L * D + l) +
                   186.539296L * std::cos(l) + 34.311569L * std::cos(2.0L * D - l) +
                   1.916735L * std::cos(2.0L * D - lPrime) - 0.977818L * std::cos(D) +
                   10.165933L * std::cos(2.0L * l) - 0.949147L * std::cos(l + lPrime) +
                   1.443617L * std::cos(l + lPrime - 2.0L * D);
    moon.distance = ParallaxEarthRadius / (p * ParallaxFactor);
    return moon;
}

}  // namespace orbitlib
