// IAU 1976 precession and obliquity, the Delaunay arguments and the IAU 1980
// nutation.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

struct PrecessionAngleSet {
    Real zeta = 0.0L;   // arcseconds
    Real theta = 0.0L;  // arcseconds
    Real z = 0.0L;      // arcseconds
};

// IAU 1976 precession angles from the mean equator and equinox of t0 to t.
PrecessionAngleSet PrecessionAngles(Mjd t0, Mjd t);

// P = R3(-z) R2(theta) R3(-zeta): mean-of-t0 coordinates -> mean-of-t.
Matrix3 PrecessionMatrix(Mjd t0, Mjd t);

// IAU 1976 mean obliquity of the ecliptic, radians.
Real MeanObliquity(Mjd t);

// Delaunay arguments in radians, each reduced by whole turns.
struct FundamentalArgumentSet {
    Real L = 0.0L;       // Moon's mean longitude (F + Omega)
    Real l = 0.0L;       // Moon's mean anomaly
    Real lPrime = 0.0L;  // Sun's mean anomaly
    Real F = 0.0L;       // Moon's argument of latitude
    Real D = 0.0L;       // Moon's mean elongation from the Sun
};
FundamentalArgumentSet FundamentalArguments(Mjd t);

struct NutationAngles {
    Real longitude = 0.0L;  // delta psi, radians
    Real obliquity = 0.0L;  // delta epsilon, radians
};
// The 106-term IAU 1980 nutation series.
NutationAngles Nutation(Mjd t);

// N = R1(-(eps0 + deps)) R3(-dpsi) R1(eps0): mean-of-date -> true-of-date.
Matrix3 NutationMatrix(Real dpsi, Real deps, Real eps0);

}  // namespace orbitlib
