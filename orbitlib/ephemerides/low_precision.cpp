// Low-precision geocentric Sun and Moon: the short analytical series the
// force model uses for the radiation pressure and the tides.

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"
#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/sun_moon.h"

namespace orbitlib {

EclipticPosition LowPrecisionSun(Mjd tdb) {
    const Real T = JulianCenturiesFromJ2000(tdb);
    const Real M = TwoPiAsWritten * Frac(0.993133L + 99.997361L * T);
    EclipticPosition sun;
    sun.longitude = TwoPiAsWritten * Frac(M / TwoPiAsWritten + 0.7859453L +
                                       (6893.0L * Sin(M) + 72.0L * Sin(2.0L * M) + 6191.2L * T) /
                                           1296000.0L);
    sun.latitude = 0.0L;
    sun.distance = 1.0001398L + 1e-06L * ((-16707.37L + 42.04L * T) * Cos(M) -
                                          139.57L * Cos(2.0L * M) +
                                          30.76L * Cos(TwoPiAsWritten * Frac(0.8274L + 1236.8531L * T)));
    return sun;
}

EclipticPosition LowPrecisionMoon(Mjd tdb) {
    const Real T = JulianCenturiesFromJ2000(tdb);

    // Mean arguments: L0 in revolutions, the others in radians.
    const Real L0 = Frac(0.606433L + 1336.855225L * T);
    const Real l = TwoPiAsWritten * Frac(0.374897L + 1325.55241L * T);
    const Real lPrime = TwoPiAsWritten * Frac(0.993133L + 99.997361L * T);
    const Real D = TwoPiAsWritten * Frac(0.827361L + 1236.853086L * T);
    const Real F = TwoPiAsWritten * Frac(0.259086L + 1342.227825L * T);

    // Perturbation in longitude, arcseconds.
    const Real dL = 22640.0L * Sin(l) - 4586.0L * Sin(l - 2.0L * D) + 2370.0L * Sin(2.0L * D) +
                    769.0L * Sin(2.0L * l) - 668.0L * Sin(lPrime) - 412.0L * Sin(2.0L * F) -
                    212.0L * Sin(2.0L * l - 2.0L * D) - 206.0L * Sin(l + lPrime - 2.0L * D) +
                    192.0L * Sin(l + 2.0L * D) - 165.0L * Sin(lPrime - 2.0L * D) -
                    125.0L * Sin(D) - 110.0L * Sin(l + lPrime) + 148.0L * Sin(l - lPrime) -
                    55.0L * Sin(2.0L * F - 2.0L * D);

    // Argument of latitude corrected, and the latitude perturbation (arcseconds).
    const Real S = F + (dL + 412.0L * Sin(2.0L * F) + 541.0L * Sin(lPrime)) * ArcsecondToRadian;
    const Real h = F - 2.0L * D;
    const Real N = -526.0L * Sin(h) + 44.0L * Sin(l + h) - 31.0L * Sin(h - l) -
                   23.0L * Sin(lPrime + h) + 11.0L * Sin(h - lPrime) - 25.0L * Sin(F - 2.0L * l) +
                   21.0L * Sin(F - l);

    EclipticPosition moon;
    moon.longitude = TwoPiAsWritten * Frac(L0 + dL / 1296000.0L);
    moon.latitude = (18520.0L * Sin(S) + N) * ArcsecondToRadian;

    // Horizontal parallax, arcseconds.
    const Real p = 3422.7L + 28.233869L * Cos(2.0L * D) + 3.08589L * Cos(2.0L * D + l) +
                   186.539296L * Cos(l) + 34.311569L * Cos(2.0L * D - l) +
                   1.916735L * Cos(2.0L * D - lPrime) - 0.977818L * Cos(D) +
                   10.165933L * Cos(2.0L * l) - 0.949147L * Cos(l + lPrime) +
                   1.443617L * Cos(l + lPrime - 2.0L * D);
    moon.distance = ParallaxEarthRadius / (p * ParallaxFactor);
    return moon;
}

}  // namespace orbitlib
