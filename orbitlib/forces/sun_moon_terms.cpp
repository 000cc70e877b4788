// The time-dependent halves of the third-body and radiation-pressure terms:
// where the Moon and the Sun are, from the ephemeris series.
#include <cmath>

#include "orbitlib/ephemerides/sun_moon.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/point_masses.h"

namespace orbitlib {
namespace {

ThirdBody MakeThirdBody(Real gm, const Vector3& s) {
    const Real ss = s.e[0] * s.e[0] + s.e[1] * s.e[1] + s.e[2] * s.e[2];
    ThirdBody body;
    body.position = s;
    body.indirect = gm / (ss * std::sqrt(ss));
    return body;
}

}  // namespace

ThirdBody MoonPosition(Mjd tdb, const Matrix3& toMeanJ2000) {
    const Real eps = MeanObliquity(tdb);
    return MoonPosition(tdb, toMeanJ2000, FundamentalArguments(tdb), std::cos(eps), std::sin(eps));
}

ThirdBody MoonPosition(Mjd tdb, const Matrix3& toMeanJ2000, const FundamentalArgumentSet& arguments,
                       Real cosObliquity, Real sinObliquity) {
    const EclipticPosition moon = LunarSeries(tdb, arguments);
    const Vector3 meanOfDate =
        EclipticToEquatorial(cosObliquity, sinObliquity, moon.longitude, moon.latitude, moon.distance);
    return MakeThirdBody(MoonGM, MatrixTimesVector(toMeanJ2000, meanOfDate));
}

ThirdBody SunPosition(Mjd tdb, const Matrix3& toMeanJ2000) {
    const Real eps = MeanObliquity(tdb);
    return SunPosition(tdb, toMeanJ2000, std::cos(eps), std::sin(eps));
}

ThirdBody SunPosition(Mjd tdb, const Matrix3& toMeanJ2000, Real cosObliquity, Real sinObliquity) {
    const EclipticPosition sun = SolarSeries(tdb);
    const Real distance = sun.distance * AstronomicalUnit;
    const Vector3 meanOfDate = EclipticToEquatorial(cosObliquity, sinObliquity, sun.longitude, sun.latitude, distance);
    return MakeThirdBody(SunGM, MatrixTimesVector(toMeanJ2000, meanOfDate));
}

void MoonAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                      Vector3& acceleration) {
    ThirdBodyAcceleration(MoonGM, MoonPosition(tdb, toMeanJ2000), position, acceleration);
}

void SunAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                     Vector3& acceleration) {
    ThirdBodyAcceleration(SunGM, SunPosition(tdb, toMeanJ2000), position, acceleration);
}

Vector3 RadiationPressureSunPosition(Mjd tdb, const Matrix3& toMeanJ2000) {
    const Mjd earlierTdb = tdb - SunLightTime;
    const EclipticPosition sun = LowPrecisionSun(earlierTdb);
    const Real distance = sun.distance * AstronomicalUnit;
    const Vector3 meanOfDate = EclipticToEquatorial(earlierTdb, sun.longitude, sun.latitude, distance);
    // The matrix of tdb, deliberately not recomputed for the earlier moment.
    return MatrixTimesVector(toMeanJ2000, meanOfDate);
}

void RadiationPressureAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                                   Real reflectionCoefficient, Vector3& acceleration) {
    RadiationPressureAt(RadiationPressureSunPosition(tdb, toMeanJ2000), reflectionCoefficient,
                        position, acceleration);
}

}  // namespace orbitlib
