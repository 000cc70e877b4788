// The Earth's shadow on a satellite: conical umbra and penumbra, and the
// fraction of the Sun's disc that the satellite sees.  Both bodies are
// spheres (the Earth of radius EarthRadius, the Sun of radius SunRadius);
// the Sun's disc is taken as uniformly bright (no limb darkening), so the
// fraction is the part of the Sun's solid angle that the Earth's disc does
// not cover.  The overlap of the two discs is the exact intersection of two
// circles on the sphere of directions, not its plane approximation (which
// is off by 3e-5 in the fraction at the middle of a navigation satellite's
// penumbra and by 1.3e-4 for a low orbit).  The Earth is a sphere of the
// equatorial radius: its flattening (the polar radius is 21 km shorter)
// would move a shadow boundary that passes over a pole by up to 21 km,
// some 5 s of a navigation satellite's motion.
// Positions in km, geocentric, in any one frame (the CRS in the equations
// of motion); the moment enters through the Sun position the caller passes.
#pragma once

#include <functional>
#include <optional>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Radius of the Sun's photosphere, km.
inline constexpr Real SunRadius = 696000.0L;

// The angles the shadow depends on, seen from the satellite, rad.
struct ShadowGeometry {
    Real sunRadius = 0.0L;    // apparent angular radius of the Sun, asin(SunRadius / |s - r|)
    Real earthRadius = 0.0L;  // apparent angular radius of the Earth, asin(EarthRadius / |r|)
    Real separation = 0.0L;   // angle between the directions to the Sun's and the Earth's centres
};

// ShadowAngles
// ------------
// The apparent radii of the Sun and the Earth and the angle between their
// centres, as seen from the satellite.  The separation is formed as
// atan2(|p x q|, p . q), accurate at every angle.
//
// Given:
//   position  satellite, km, geocentric
//   sun       the Sun, km, geocentric, same frame
// Returned:
//   the three angles, rad (a position at or below the Earth's surface has
//   earthRadius = pi/2)
ShadowGeometry ShadowAngles(const Vector3& position, const Vector3& sun);

// SunlitFraction
// --------------
// The fraction of the Sun's disc visible from the satellite, with a, b, c
// the angles of ShadowAngles (Sun, Earth, separation):
//   c >= a + b          sunlight, 1;
//   c <= b - a          umbra, 0;
//   c <= a - b          annular (the Earth's disc inside the Sun's),
//                       1 - (1 - cos b) / (1 - cos a);
//   otherwise           penumbra, 1 - A / (2 pi (1 - cos a)), A the area
//                       of the lens where the two discs overlap.
// A follows from the Gauss-Bonnet theorem: with alpha and beta the angles
// at the Sun's and the Earth's centre and gamma the angle at a crossing
// point of the two rims in the spherical triangle of sides a, b, c,
//   A = 2 [(pi - gamma) - alpha cos a - beta cos b];
// the angles come from the half-angle formulas, which stay accurate
// at the tangencies where the rims touch.  The fraction is continuous
// across the penumbra and umbra boundaries.
//
// Given:
//   position, sun  as ShadowAngles (km, geocentric)
// Returned:
//   the visible fraction in [0, 1]
Real SunlitFraction(const Vector3& position, const Vector3& sun);

// PenumbraMargin
// --------------
// c - (a + b), rad: positive in full sunlight, zero where the discs touch
// from outside (the satellite on the cone tangent to the Sun and the Earth
// with the apex between them), negative inside the penumbra and the umbra.
// Continuous in the position, for the integrator to end steps at its zeros.
Real PenumbraMargin(const Vector3& position, const Vector3& sun);

// UmbraMargin
// -----------
// c - (b - a), rad: negative inside the umbra, zero where the Sun's disc
// touches the Earth's from inside (the satellite on the cone tangent to
// both bodies with the apex behind the Earth), positive outside.
// Continuous in the position.
Real UmbraMargin(const Vector3& position, const Vector3& sun);

// The spacing of the positions of a step at which FirstShadowCrossing looks
// at the margins, s, and the width to which it narrows a crossing, s.
inline constexpr Real ShadowSampling = 30.0L;
inline constexpr Real ShadowBoundaryTolerance = 1e-4L;

// FirstShadowCrossing
// -------------------
// Where, within an integration step of h seconds, the satellite first
// enters or leaves the penumbra or the umbra: the first offset s in
// [minimumOffset, h) at which PenumbraMargin or UmbraMargin changes sign,
// found on the positions of the step with the Sun taken linearly between
// its places at the two ends; sampled every ShadowSampling seconds from
// minimumOffset and refined by bisection to ShadowBoundaryTolerance.  A
// crossing within minimumOffset of the step's end is left there (nothing).
//
// Given:
//   h              length of the step, s
//   minimumOffset  the earliest offset of a crossing, and its least
//                  distance from the step's end, s
//   sun0, sun1     the Sun at the start and at the end of the step, km,
//                  geocentric, the frame of the positions
//   positionAt     the satellite at offset s of the step, km, geocentric
// Returned:
//   the offset of the first crossing, s, or nothing
std::optional<Real> FirstShadowCrossing(Real h, Real minimumOffset, const Vector3& sun0, const Vector3& sun1,
                                        const std::function<Vector3(Real)>& positionAt);

}  // namespace orbitlib
