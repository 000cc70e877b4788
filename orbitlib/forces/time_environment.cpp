#include "orbitlib/forces/time_environment.h"

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/conventional_tides.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"

namespace orbitlib {

TimeEnvironment ComputeTimeEnvironment(Mjd utc) {
    TimeEnvironment environment;
    environment.utc = utc;
    // What the terms share is formed once: TT and TDB, the precession from
    // J2000 to the date, the mean obliquity with its cosine and sine, and
    // the Delaunay arguments (the same bits as each term forming its own).
    const EpochQuantities q = EpochQuantitiesOf(utc);
    // Earth rotation with UT1 = UTC; no polar motion in the force model.
    const TerrestrialRotation rotation = CrsToTrsMatrix(utc, 0.0L, q);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.tides =
        TidalCorrections(environment.tdb, environment.toTerrestrial, q.precession, q.cosObliquity, q.sinObliquity);
    environment.toMeanJ2000 = Transpose(q.precession);
    environment.moon =
        MoonPosition(environment.tdb, environment.toMeanJ2000, q.arguments, q.cosObliquity, q.sinObliquity);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000, q.cosObliquity, q.sinObliquity);
    environment.radiationSun = RadiationPressureSunPosition(environment.tdb, environment.toMeanJ2000);
    return environment;
}

TimeEnvironment ComputePreciseEnvironment(Mjd utc, const EarthOrientation& orientation,
                                          const DegreeTwoLoveNumbers& k) {
    TimeEnvironment environment;
    environment.utc = utc;
    const OrientationValues pole = EarthOrientationAt(orientation, utc);
    // As in the classic environment, what the terms share is formed once;
    // and one nutation serves PN and the sidereal time.
    const EpochQuantities q = EpochQuantitiesOf(utc);
    const TerrestrialRotation rotation = CrsToTrsMatrixWithPole(utc, pole.xp, pole.yp, pole.ut1MinusUtc, q);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.toMeanJ2000 = Transpose(q.precession);
    environment.moon =
        MoonPosition(environment.tdb, environment.toMeanJ2000, q.arguments, q.cosObliquity, q.sinObliquity);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000, q.cosObliquity, q.sinObliquity);
    environment.tides = ConventionalTides(MatrixTimesVector(environment.toTerrestrial, environment.moon.position),
                                          MatrixTimesVector(environment.toTerrestrial, environment.sun.position),
                                          k);
    environment.radiationSun = RadiationPressureSunPosition(environment.tdb, environment.toMeanJ2000);
    return environment;
}

}  // namespace orbitlib
