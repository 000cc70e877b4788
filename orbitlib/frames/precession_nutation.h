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

// PrecessionAngles
// ----------------
// IAU 1976 precession angles.
//
// Given:
//   t0       Mjd    epoch of the starting mean equator and equinox
//   t        Mjd    epoch of the final mean equator and equinox
//                   (both on the scale the caller chose, normally TDB)
// Returned:
//   zeta, theta, z (arcseconds): the Euler angles of the precession from
//   the mean equator and equinox of t0 to those of t.
//
// With T the Julian centuries from J2000.0 to t0 and tau those from t0 to t:
//   zeta  = (2306.2181 + 1.39656 T - 0.000139 T^2) tau
//           + (0.30188 - 0.000344 T) tau^2 + 0.017998 tau^3
//   theta = (2004.3109 - 0.8533 T - 0.000217 T^2) tau
//           - (0.42665 + 0.000217 T) tau^2 - 0.041833 tau^3
//   z     = (2306.2181 + 1.39656 T - 0.000139 T^2) tau
//           + (1.09468 + 0.000066 T) tau^2 + 0.018203 tau^3
//
// Reference: Lieske, J.H. et al., 1977, Astron. Astrophys. 58, 1-16.
PrecessionAngleSet PrecessionAngles(Mjd t0, Mjd t);

// PrecessionMatrix
// ----------------
// IAU 1976 precession matrix.
//
// Given:
//   t0       Mjd    epoch of the starting mean equator and equinox
//   t        Mjd    epoch of the final mean equator and equinox
// Returned:
//   (value)  Matrix3  P = R3(-z) R2(theta) R3(-zeta): the coordinates of a
//            vector on the mean equator and equinox of t0 -> those on the
//            mean equator and equinox of t
//
// The product is formed as R2(theta) R3(-zeta) first, then R3(-z) times it.
Matrix3 PrecessionMatrix(Mjd t0, Mjd t);

// MeanObliquity
// -------------
// IAU 1976 mean obliquity of the ecliptic.
//
// Given:
//   t        Mjd    epoch (the caller's scale, normally TT or TDB)
// Returned:
//   (value)  Real   eps0 = 84381.448" - 46.815" T - 0.00059" T^2
//                   + 0.001813" T^3, in radians; T in Julian centuries
//                   from J2000.0
//
// Reference: Lieske, J.H. et al., 1977, Astron. Astrophys. 58, 1-16.
Real MeanObliquity(Mjd t);

// Delaunay arguments in radians, each reduced by whole turns.
struct FundamentalArgumentSet {
    Real L = 0.0L;       // Moon's mean longitude (F + Omega)
    Real l = 0.0L;       // Moon's mean anomaly
    Real lPrime = 0.0L;  // Sun's mean anomaly
    Real F = 0.0L;       // Moon's argument of latitude
    Real D = 0.0L;       // Moon's mean elongation from the Sun
};

// FundamentalArguments
// --------------------
// The Delaunay arguments of the IAU 1980 nutation.
//
// Given:
//   t        Mjd    epoch (the caller's scale, normally TT or TDB)
// Returned (radians, each reduced by whole turns, a negative value
// staying negative):
//   L        Moon's mean longitude (F + Omega)
//   l        Moon's mean anomaly
//   lPrime   Sun's mean anomaly
//   F        Moon's argument of latitude
//   D        Moon's mean elongation from the Sun
//
// Each is a cubic in T (Julian centuries from J2000.0) in degrees, after the
// expressions of the IAU 1980 theory of nutation.
FundamentalArgumentSet FundamentalArguments(Mjd t);

struct NutationAngles {
    Real longitude = 0.0L;  // delta psi, radians
    Real obliquity = 0.0L;  // delta epsilon, radians
};

// Nutation
// --------
// IAU 1980 nutation in longitude and obliquity.
//
// Given:
//   t        Mjd    epoch (the caller's scale: TT for the equation of the
//                   equinoxes, TDB for the precession-nutation matrix)
// Returned:
//   longitude  Real  delta psi (radians)
//   obliquity  Real  delta epsilon (radians)
//
// The 106 terms are summed in full in their published order, each argument
// accumulated as m_Omega Omega + m_l l + m_l' l' + m_F F + m_D D with
// Omega = L - F.
//
// Reference: Seidelmann, P.K., 1982, Celest. Mech. 27, 79-106.
NutationAngles Nutation(Mjd t);
// The same with the Delaunay arguments given: arguments =
// FundamentalArguments(t), computed once by a caller that needs them for
// other terms too (the bits are those of Nutation(t)).
NutationAngles Nutation(Mjd t, const FundamentalArgumentSet& arguments);

// NutationMatrix
// --------------
// The nutation matrix.
//
// Given:
//   dpsi     Real   nutation in longitude (radians)
//   deps     Real   nutation in obliquity (radians)
//   eps0     Real   mean obliquity of date (radians)
// Returned:
//   (value)  Matrix3  N = R1(-(eps0 + deps)) R3(-dpsi) R1(eps0): mean
//            equator and equinox of date -> true equator and equinox of date
//
// The product is formed as R3(-dpsi) R1(eps0) first, then
// R1(-(eps0 + deps)) times it.
Matrix3 NutationMatrix(Real dpsi, Real deps, Real eps0);

}  // namespace orbitlib
