#include "orbitlib/forces/body_radiation.h"

#include <cmath>
#include <limits>

#include "orbitlib/forces/constants.h"

namespace orbitlib {
namespace {

Vector3 Unit(const Vector3& a) {
    const Real n = Norm(a);
    return n > 0.0L ? (1.0L / n) * a : Vector3{};
}

// True when a is zero within rounding against the scale s.
bool Negligible(const Vector3& a, Real s) { return !(Norm(a) > 64.0L * std::numeric_limits<Real>::epsilon() * s); }

}  // namespace

BodyAxes NominalAttitude(const Vector3& position, const Vector3& velocity, const Vector3& sun,
                         const SatelliteBody& body) {
    BodyAxes axes;
    const Vector3 toSun = Unit(sun - position);
    const Vector3 normal = Unit(Cross(position, velocity));
    axes.z = -1.0L * Unit(position);
    if (body.law == AttitudeLaw::YawSteeringOrOrbitNormal) {
        const Real beta = std::asin(Dot(Unit(sun), normal));
        axes.orbitNormal = std::fabs(beta) < body.orbitNormalBelowBeta;
    }
    const Vector3 yaw = Cross(axes.z, toSun);
    if (axes.orbitNormal || Negligible(yaw, 1.0L)) {
        axes.y = -1.0L * normal;
        axes.x = Cross(axes.y, axes.z);
        const Vector3 across = toSun - Dot(toSun, axes.y) * axes.y;
        axes.wingNormal = Negligible(across, 1.0L) ? axes.x : Unit(across);
    } else {
        axes.y = Unit(yaw);
        axes.x = Cross(axes.y, axes.z);
        axes.wingNormal = toSun;
    }
    return axes;
}

Vector3 FlatPlateAcceleration(const Vector3& normal, const Vector3& toSun, const SurfaceOptics& surface,
                              Real pressurePerMass) {
    const Real c = Dot(normal, toSun);
    if (!(c > 0.0L) || surface.area == 0.0L) return Vector3{};
    const Real along = 1.0L - surface.specular;
    const Real thermal = surface.reradiates ? surface.absorbed / 3.0L : 0.0L;
    const Real inward = 2.0L * (surface.specular * c + surface.diffuse / 3.0L + thermal);
    const Real k = -pressurePerMass * surface.area * c;
    return (k * along) * toSun + (k * inward) * normal;
}

Vector3 BodyRadiationAcceleration(const Vector3& position, const Vector3& velocity, const Vector3& sun,
                                  const SatelliteBody& body) {
    const BodyAxes axes = NominalAttitude(position, velocity, sun, body);
    const Vector3 d = sun - position;
    const Real distance = Norm(d);
    const Vector3 toSun = (1.0L / distance) * d;
    const Real ratio = AstronomicalUnit / distance;
    // N/m^2 over kg is m/s^2 per m^2 of area; / 1000 for km/s^2.
    const Real k = SolarPressureAtOneAu * ratio * ratio / body.mass / 1000.0L;
    const Vector3 normals[6] = {axes.x, -1.0L * axes.x, axes.y, -1.0L * axes.y, axes.z, -1.0L * axes.z};
    Vector3 a;
    for (int i = 0; i < 6; ++i) a = a + FlatPlateAcceleration(normals[i], toSun, body.faces[static_cast<std::size_t>(i)], k);
    a = a + FlatPlateAcceleration(axes.wingNormal, toSun, body.wingFront, k);
    a = a + FlatPlateAcceleration(-1.0L * axes.wingNormal, toSun, body.wingBack, k);
    return a;
}

const SatelliteBody GalileoIovBody{
    "Galileo IOV",
    700.0L,
    {{
        {1.32L, 0.44L, 0.43L, 0.13L, true},  // +x: the metadata's -X, on the Sun's side
        {1.32L, 0.94L, 0.00L, 0.06L, true},  // -x: the metadata's +X, the clock panel
        {3.00L, 0.69L, 0.15L, 0.16L, true},  // +y
        {3.00L, 0.94L, 0.00L, 0.06L, true},  // -y
        {3.00L, 0.69L, 0.15L, 0.16L, true},  // +z: the Earth face
        {3.00L, 0.94L, 0.00L, 0.06L, true},  // -z
    }},
    {10.82L, 0.92L, 0.08L, 0.00L, false},
    {10.82L, 0.81L, 0.00L, 0.19L, false},
    AttitudeLaw::YawSteering,
    0.0L,
};

// Every surface of the bus alike: reflectivity 0.07 of which 0.47 specular.
const SatelliteBody Qzs1Body{
    "QZS-1",
    1800.0L,
    {{
        {10.10L, 0.93L, 0.0329L, 0.0371L, true},  // +x
        {10.10L, 0.93L, 0.0329L, 0.0371L, true},  // -x
        {10.10L, 0.93L, 0.0329L, 0.0371L, true},  // +y
        {10.10L, 0.93L, 0.0329L, 0.0371L, true},  // -y
        {5.60L, 0.93L, 0.0329L, 0.0371L, true},   // +z: the Earth face
        {5.60L, 0.93L, 0.0329L, 0.0371L, true},   // -z
    }},
    {45.0L, 0.93L, 0.0616L, 0.0084L, false},
    {45.0L, 0.93L, 0.0616L, 0.0084L, false},
    AttitudeLaw::YawSteeringOrOrbitNormal,
    0.349065850398865915L,  // 20 degrees
};

}  // namespace orbitlib
