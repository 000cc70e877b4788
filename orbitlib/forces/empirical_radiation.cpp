#include "orbitlib/forces/empirical_radiation.h"

namespace orbitlib {

SunOrientedFrame SunFrame(const Vector3&, const Vector3&, const Vector3&) { return {}; }
Vector3 EmpiricalRadiationAcceleration(const Vector3&, const Vector3&, const Vector3&, const EmpiricalCoefficients&) {
    return Vector3();
}

}  // namespace orbitlib
