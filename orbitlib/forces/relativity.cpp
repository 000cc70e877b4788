#include "orbitlib/forces/relativity.h"

#include "orbitlib/forces/constants.h"

namespace orbitlib {

Vector3 SchwarzschildAcceleration(const Vector3& position, const Vector3& velocity) {
    const Real r = Norm(position);
    const Real v2 = Dot(velocity, velocity);
    const Real factor = EarthGM / (SpeedOfLight * SpeedOfLight * r * r * r);
    return (factor * (4.0L * EarthGM / r - v2)) * position + (factor * 4.0L * Dot(position, velocity)) * velocity;
}

}  // namespace orbitlib
