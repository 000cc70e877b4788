// The time-only part of an evaluation of the equations of motion: what
// depends on the moment alone (the rotation to the terrestrial frame, the
// tides, the Moon and the Sun), computed once per instant and shared by every
// evaluation at that instant, and the functions that compute it.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/conventional_tides.h"
#include "orbitlib/forces/point_masses.h"
#include "orbitlib/forces/tides.h"
#include "orbitlib/frames/earth_orientation.h"

namespace orbitlib {

// Everything an evaluation of the force model needs that depends only on the
// moment, not on the satellite nor on the parameters of the force terms; so
// one environment may serve any number of propagations at the same instant.
struct TimeEnvironment {
    Mjd utc = 0.0L;          // the epoch of the evaluation, UTC
    Mjd tdb = 0.0L;          // the dynamical time of the evaluation, TDB
    Matrix3 toTerrestrial;   // CRS -> TRS: classic R3(GAST) PN(TDB), UT1 = UTC, no polar
                             // motion; precise W R3(GAST) PN(TDB) of the epoch's xp, yp, UT1 - UTC
    Matrix3 toCelestial;     // TRS -> CRS: transpose of toTerrestrial
    TidalIncrements tides;   // degree-2 solid-tide increments (classic TidalCorrections,
                             // precise ConventionalTides)
    Matrix3 toMeanJ2000;     // mean equator and equinox of date -> CRS
    ThirdBody moon;          // lunar series, km, CRS
    ThirdBody sun;           // solar series, km, CRS
    Vector3 radiationSun;    // low-precision Sun one light time earlier, km, CRS

    friend constexpr bool operator==(const TimeEnvironment&, const TimeEnvironment&) = default;
};

// The parts of a TimeEnvironment, as bits: what a force term reads of it
// and what an environment function fills.
enum EnvironmentPart : unsigned {
    TerrestrialRotationPart = 1u << 0,  // toTerrestrial, toCelestial
    TidesPart = 1u << 1,                // tides
    MeanJ2000Part = 1u << 2,            // toMeanJ2000
    MoonPart = 1u << 3,                 // moon
    SunPart = 1u << 4,                  // sun
    RadiationSunPart = 1u << 5,         // radiationSun
};
inline constexpr unsigned AllEnvironmentParts =
    TerrestrialRotationPart | TidesPart | MeanJ2000Part | MoonPart | SunPart | RadiationSunPart;

// ComputeTimeEnvironment
// ----------------------
// The classic model's environment of the epoch utc (UTC), computed from
// scratch: the CRS -> TRS rotation of the epoch (UT1 = UTC, no polar
// motion) and its transpose, the classic tidal increments, the rotation of
// the mean equator and equinox of date to the CRS, the Moon and the Sun of
// the series and the low-precision Sun one light time earlier of the
// radiation pressure, in the CRS; the environment's utc is the epoch as
// given, its tdb the TDB of it at which the rotations and the series were
// evaluated.
TimeEnvironment ComputeTimeEnvironment(Mjd utc);

// ComputePreciseEnvironment
// -------------------------
// The precise model's environment of the epoch utc (UTC), computed from
// scratch: as ComputeTimeEnvironment, but the CRS -> TRS rotation holds the
// pole coordinates and UT1 - UTC of the table at utc (EarthOrientationAt)
// and the tidal increments are the conventional ones of the series Moon and
// Sun in that terrestrial frame, with the Love numbers k (the precise
// model's PerOrderLoveNumbers, the extended one's NominalLoveNumbers); one
// nutation, at TDB, serves PN and the equation of the equinoxes of GAST (the
// classic rotation takes the latter at TT); utc and tdb as there.
TimeEnvironment ComputePreciseEnvironment(Mjd utc, const EarthOrientation& orientation,
                                          const DegreeTwoLoveNumbers& k = PerOrderLoveNumbers);

}  // namespace orbitlib
