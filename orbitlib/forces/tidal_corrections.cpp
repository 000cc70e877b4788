#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/ephemerides/sun_moon.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/tides.h"

namespace orbitlib {

TidalIncrements TidalCorrections(Mjd tdb, const Matrix3& toTerrestrial) {
    const Real eps = MeanObliquity(tdb);
    return TidalCorrections(tdb, toTerrestrial, PrecessionMatrix(J2000, tdb), std::cos(eps), std::sin(eps));
}

TidalIncrements TidalCorrections(Mjd tdb, const Matrix3& toTerrestrial, const Matrix3& precession,
                                 Real cosObliquity, Real sinObliquity) {
    TidalIncrements increments;
    increments.DeltaC[0] = std::sqrt(5.0L) * PermanentTideC20;

    // The tide-raising bodies come from the low-precision series.
    const EclipticPosition moon = LowPrecisionMoon(tdb);
    const Vector3 moonCrs =
        EclipticToCrs(precession, cosObliquity, sinObliquity, moon.longitude, moon.latitude, moon.distance);
    AddBodyTide(MatrixTimesVector(toTerrestrial, moonCrs), MoonEarthMassRatio, increments);

    const EclipticPosition sun = LowPrecisionSun(tdb);
    const Real sunDistance = sun.distance * AstronomicalUnit;
    const Vector3 sunCrs = EclipticToCrs(precession, cosObliquity, sinObliquity, sun.longitude, sun.latitude,
                                         sunDistance);
    AddBodyTide(MatrixTimesVector(toTerrestrial, sunCrs), SunEarthMassRatio, increments);
    return increments;
}

}  // namespace orbitlib
