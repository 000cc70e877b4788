#include "orbitlib/core/constants.h"
#include "orbitlib/forces/point_masses.h"

#include <cmath>

#include "orbitlib/forces/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

Real Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

// Dynamical time and mean-of-date matrix of an evaluation at a UTC epoch.
struct Moment {
    Mjd tdb;
    Matrix3 toMeanJ2000;
};
Moment At(Mjd utc) {
    const Mjd tdb = CrsToTrsMatrix(utc, 0.0L).tdb;
    return {tdb, Transpose(PrecessionMatrix(J2000, tdb))};
}

}  // namespace

TEST(PointMasses, CentralTermOverwritesAndPointsToTheGeocentre) {
    const Vector3 r(7000.0L, -1200.0L, 3000.0L);
    Vector3 a(5.0L, 6.0L, 7.0L);
    CentralAcceleration(r, a);
    const Real d = Length(r);
    for (int i = 1; i <= 3; ++i)
        EXPECT_VVD(a(i), -EarthGM * r(i) / (d * d * d), 1e-18L * Length(a), "-GM r / r^3 to a few roundings");
}

TEST(PointMasses, RadiationPressureScaleAndDirection) {
    const Moment moment = At(56232.5L);
    const Vector3 sun = RadiationPressureSunPosition(moment.tdb, moment.toMeanJ2000);
    EXPECT_NEAR(static_cast<double>(Length(sun) / AstronomicalUnit), 0.99, 0.02) << "the Sun about 1 AU away";
    const Vector3 r(26000.0L, 3000.0L, -5000.0L);
    const Vector3 start(1e-3L, 2e-3L, -3e-3L);

    // With coefficient 0 the acceleration is left exactly as it was.
    Vector3 a = start;
    RadiationPressureAcceleration(moment.tdb, r, moment.toMeanJ2000, 0.0L, a);
    EXPECT_EQ(a, start);

    // Away from the Sun, with the inverse square of the Sun-satellite distance.
    const Real coefficient = 5e-11L;
    Vector3 b;
    RadiationPressureAcceleration(moment.tdb, r, moment.toMeanJ2000, coefficient, b);
    const Vector3 away = r - sun;
    const Real distance = Length(away);
    const Real expected = coefficient * (AstronomicalUnit / distance) * (AstronomicalUnit / distance);
    for (int i = 1; i <= 3; ++i)
        EXPECT_VVD(b(i), expected * away(i) / distance, 1e-17L * coefficient, "along Sun -> satellite");

    // Exactly one astronomical unit from the Sun the magnitude is the coefficient.
    Vector3 c;
    RadiationPressureAt(Vector3(-AstronomicalUnit, 0, 0), coefficient, Vector3(0, 0, 0), c);
    EXPECT_VVD(c(1), coefficient, 4e-19L * coefficient, "one AU: the coefficient itself, to a few roundings");
    EXPECT_EQ(c(2), 0.0L);
    EXPECT_EQ(c(3), 0.0L);
}

TEST(PointMasses, ThirdBodiesVanishAtTheGeocentre) {
    const Moment moment = At(56232.5L);
    // Direct and indirect parts are then the same operations on the same
    // numbers, so they cancel exactly.
    Vector3 moon;
    MoonAcceleration(moment.tdb, Vector3(0, 0, 0), moment.toMeanJ2000, moon);
    EXPECT_EQ(moon, Vector3(0, 0, 0));
    Vector3 sun;
    SunAcceleration(moment.tdb, Vector3(0, 0, 0), moment.toMeanJ2000, sun);
    EXPECT_EQ(sun, Vector3(0, 0, 0));
}

TEST(PointMasses, ThirdBodyIsTheDifferenceOfTwoAttractions) {
    const Moment moment = At(56232.5L);
    const Vector3 r(-15000.0L, 21000.0L, 9000.0L);
    struct Body { ThirdBody body; Real gm; Real distanceKm; const char* why; };
    const Body bodies[] = {
        {MoonPosition(moment.tdb, moment.toMeanJ2000), MoonGM, 384400.0L, "Moon"},
        {SunPosition(moment.tdb, moment.toMeanJ2000), SunGM, AstronomicalUnit, "Sun"},
    };
    for (const Body& b : bodies) {
        EXPECT_NEAR(static_cast<double>(Length(b.body.position) / b.distanceKm), 1.0, 0.07) << b.why;
        Vector3 a;
        ThirdBodyAcceleration(b.gm, b.body, r, a);
        const Vector3 d = b.body.position - r;  // satellite -> body
        const Vector3 s = b.body.position;
        const Real ld = Length(d), ls = Length(s);
        for (int i = 1; i <= 3; ++i) {
            const Real expected = b.gm * (d(i) / (ld * ld * ld) - s(i) / (ls * ls * ls));
            // The two parts nearly cancel: compare with the size of one part
            // times a few roundings.
            const Real part = b.gm / (ls * ls);
            EXPECT_VVD(a(i), expected, 1e-17L * part, b.why);
        }
        Vector3 viaTime;
        if (b.gm == MoonGM)
            MoonAcceleration(moment.tdb, r, moment.toMeanJ2000, viaTime);
        else
            SunAcceleration(moment.tdb, r, moment.toMeanJ2000, viaTime);
        EXPECT_EQ(viaTime, a) << b.why << ": one chain whichever way it is called";
    }
}
