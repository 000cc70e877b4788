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
//   epoch0   Mjd    epoch of the starting mean equator and equinox
//   epoch    Mjd    epoch of the final mean equator and equinox
//                   (any time scale, the same for both, used as given: the
//                   theory's time is TDB; the force model, the Sun and Moon
//                   and the rotation to the terrestrial frame pass J2000.0
//                   and a TDB epoch, the true-of-date frame of an element
//                   set J2000.0 and its UTC epoch)
// Returned:
//   zeta, theta, z (arcseconds): the Euler angles of the precession from
//   the mean equator and equinox of epoch0 to those of epoch.
//
// With T the Julian centuries from J2000.0 to epoch0 and tau those from
// epoch0 to epoch:
//   zeta  = (2306.2181 + 1.39656 T - 0.000139 T^2) tau
//           + (0.30188 - 0.000344 T) tau^2 + 0.017998 tau^3
//   theta = (2004.3109 - 0.8533 T - 0.000217 T^2) tau
//           - (0.42665 + 0.000217 T) tau^2 - 0.041833 tau^3
//   z     = (2306.2181 + 1.39656 T - 0.000139 T^2) tau
//           + (1.09468 + 0.000066 T) tau^2 + 0.018203 tau^3
//
// Reference: Lieske, J.H. et al., 1977, Astron. Astrophys. 58, 1-16.
PrecessionAngleSet PrecessionAngles(Mjd epoch0, Mjd epoch);

// PrecessionMatrix
// ----------------
// IAU 1976 precession matrix.
//
// Given:
//   epoch0   Mjd    epoch of the starting mean equator and equinox
//   epoch    Mjd    epoch of the final mean equator and equinox
//                   (any time scale, the same for both, used as given: see
//                   PrecessionAngles)
// Returned:
//   (value)  Matrix3  P = R3(-z) R2(theta) R3(-zeta): the coordinates of a
//            vector on the mean equator and equinox of epoch0 -> those on
//            the mean equator and equinox of epoch
//
// The product is formed as R2(theta) R3(-zeta) first, then R3(-z) times it.
Matrix3 PrecessionMatrix(Mjd epoch0, Mjd epoch);

// MeanObliquity
// -------------
// IAU 1976 mean obliquity of the ecliptic.
//
// Given:
//   epoch    Mjd    epoch, any time scale, used as given: TT for the
//                   equation of the equinoxes, TDB for the rotation to the
//                   terrestrial frame and the Sun and Moon, the UTC epoch
//                   of an element set for its true-of-date frame
// Returned:
//   (value)  Real   eps0 = 84381.448" - 46.815" T - 0.00059" T^2
//                   + 0.001813" T^3, in radians; T in Julian centuries
//                   from J2000.0 on the scale of epoch
//
// Reference: Lieske, J.H. et al., 1977, Astron. Astrophys. 58, 1-16.
Real MeanObliquity(Mjd epoch);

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
//   epoch    Mjd    epoch, any time scale, used as given: TDB for the
//                   rotation to the terrestrial frame, the force model and
//                   the Sun and Moon, TT for the equation of the equinoxes
//                   (through Nutation), the UTC epoch of an element set for
//                   its true-of-date frame
// Returned (radians, each reduced by whole turns, a negative value
// staying negative):
//   L        Moon's mean longitude (F + Omega)
//   l        Moon's mean anomaly
//   lPrime   Sun's mean anomaly
//   F        Moon's argument of latitude
//   D        Moon's mean elongation from the Sun
//
// Each is a cubic in T (Julian centuries from J2000.0 on the scale of epoch)
// in degrees, after the expressions of the IAU 1980 theory of nutation.
FundamentalArgumentSet FundamentalArguments(Mjd epoch);

struct NutationAngles {
    Real longitude = 0.0L;  // delta psi, radians
    Real obliquity = 0.0L;  // delta epsilon, radians
};

// Nutation
// --------
// IAU 1980 nutation in longitude and obliquity.
//
// Given:
//   epoch    Mjd    epoch, any time scale, used as given: TT for the
//                   equation of the equinoxes, TDB for the rotation to the
//                   terrestrial frame, the UTC epoch of an element set for
//                   its true-of-date frame
// Returned:
//   longitude  Real  delta psi (radians)
//   obliquity  Real  delta epsilon (radians)
//
// The 106 terms are summed in full in their published order, the argument
// of each being m_Omega Omega + m_l l + m_l' l' + m_F F + m_D D with
// Omega = L - F.  Its cosine and sine are the product of those of the
// multiples m Omega, m l, ... (complex numbers of unit size), the multiples
// formed from one sine and cosine of each argument: five sines and cosines
// in place of 106, within 1e-22 rad of the sum of the terms' own sines and
// cosines (some 1e-18 of the angles; test
// Nutation.MultipleAnglesAgreeWithTheTermByTermSum).
//
// Reference: Seidelmann, P.K., 1982, Celest. Mech. 27, 79-106.
NutationAngles Nutation(Mjd epoch);
// The same with the Delaunay arguments given: arguments =
// FundamentalArguments(epoch), on the scale of epoch, computed once by a
// caller that needs them for other terms too (the bits are those of
// Nutation(epoch)).
NutationAngles Nutation(Mjd epoch, const FundamentalArgumentSet& arguments);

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
