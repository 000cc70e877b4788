#include "orbitlib/forces/empirical_radiation.h"

#include "orbitlib/core/trigonometry.h"

#include <cmath>
#include <limits>

#include "orbitlib/forces/constants.h"

namespace orbitlib {
namespace {

// a / |a|, or the zero vector for a = 0.
Vector3 Unit(const Vector3& a) {
    const Real n = Norm(a);
    return n > 0.0L ? (1.0L / n) * a : Vector3{};
}

// unit(e x w) for a unit vector e, or the zero vector when w is parallel
// to e: the product is compared with |w| scaled by a few units of the last
// place, so that a w along e within rounding counts as parallel.
Vector3 UnitNormal(const Vector3& e, const Vector3& w) {
    const Vector3 p = Cross(e, w);
    const Real n = Norm(p);
    if (n > 64.0L * std::numeric_limits<Real>::epsilon() * Norm(w)) return (1.0L / n) * p;
    return Vector3{};
}

}  // namespace

SunOrientedFrame SunFrame(const Vector3& position, const Vector3& velocity, const Vector3& sun) {
    SunOrientedFrame f;
    f.d = Unit(sun - position);
    // e_Y = unit(e_D x r), with the fallbacks of the header on the Sun line.
    f.y = UnitNormal(f.d, position);
    if (f.y == Vector3{}) f.y = UnitNormal(f.d, velocity);
    if (f.y == Vector3{}) f.y = UnitNormal(f.d, Vector3(0.0L, 0.0L, 1.0L));
    if (f.y == Vector3{}) f.y = UnitNormal(f.d, Vector3(1.0L, 0.0L, 0.0L));
    f.b = Cross(f.d, f.y);

    // Argument of latitude: the node direction n = unit(z x h) and the
    // in-plane direction 90 degrees ahead of it, m = unit(h) x n.
    const Vector3 h = Cross(position, velocity);
    const Vector3 hUnit = Unit(h);
    Vector3 node(-h.e[1], h.e[0], 0.0L);
    const Real nodeNorm = Norm(node);
    node = nodeNorm > 64.0L * std::numeric_limits<Real>::epsilon() * Norm(h)
               ? (1.0L / nodeNorm) * node
               : Vector3(1.0L, 0.0L, 0.0L);
    const Vector3 ahead = Cross(hUnit, node);
    f.argumentOfLatitude = std::atan2(Dot(position, ahead), Dot(position, node));
    return f;
}

Vector3 EmpiricalRadiationAcceleration(const Vector3& position, const Vector3& velocity,
                                       const Vector3& sun, const EmpiricalCoefficients& c) {
    const SunOrientedFrame f = SunFrame(position, velocity, sun);
    const Real ratio = AstronomicalUnit / Norm(sun - position);
    const Real scale = ratio * ratio;
    const SineCosine u = SinCos(f.argumentOfLatitude);
    const Real along = c.b0 + c.bc * u.cos + c.bs * u.sin;
    return (scale * c.d0) * f.d + (scale * c.y0) * f.y + (scale * along) * f.b;
}

Real SunRelativeArgumentOfLatitude(const Vector3& position, const Vector3& velocity, const Vector3& sun) {
    const Vector3 hUnit = Unit(Cross(position, velocity));
    const Vector3 sunUnit = Unit(sun);
    // The Sun direction's part in the plane and the direction 90 degrees
    // ahead of it in the sense of the motion.
    const Vector3 inPlane = sunUnit - Dot(sunUnit, hUnit) * hUnit;
    const Real n = Norm(inPlane);
    if (!(n > 64.0L * std::numeric_limits<Real>::epsilon()))
        return SunFrame(position, velocity, sun).argumentOfLatitude;
    const Vector3 noon = (1.0L / n) * inPlane;
    const Vector3 ahead = Cross(hUnit, noon);
    return std::atan2(Dot(position, ahead), Dot(position, noon));
}

Vector3 ExtendedEmpiricalRadiationAcceleration(const Vector3& position, const Vector3& velocity,
                                               const Vector3& sun, const ExtendedEmpiricalCoefficients& c) {
    const SunOrientedFrame f = SunFrame(position, velocity, sun);
    const Real ratio = AstronomicalUnit / Norm(sun - position);
    const Real scale = ratio * ratio;
    const Real du = SunRelativeArgumentOfLatitude(position, velocity, sun);
    const SineCosine angle = SinCos(du);
    const Real c1 = angle.cos, s1 = angle.sin;
    const Real c2 = c1 * c1 - s1 * s1, s2 = 2.0L * s1 * c1;
    const Real c4 = c2 * c2 - s2 * s2, s4 = 2.0L * s2 * c2;
    const Real toSun = c.d0 + c.d2c * c2 + c.d2s * s2 + c.d4c * c4 + c.d4s * s4;
    const Real along = c.b0 + c.b1c * c1 + c.b1s * s1;
    return (scale * toSun) * f.d + (scale * c.y0) * f.y + (scale * along) * f.b;
}

}  // namespace orbitlib
