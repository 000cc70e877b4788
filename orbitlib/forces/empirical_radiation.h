// Placeholder until the radiation-pressure terms are merged.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

struct EmpiricalCoefficients {
    Real d0 = 0.0L;
    Real y0 = 0.0L;
    Real b0 = 0.0L;
    Real bc = 0.0L;
    Real bs = 0.0L;
    friend constexpr bool operator==(const EmpiricalCoefficients&, const EmpiricalCoefficients&) = default;
};

struct SunOrientedFrame {
    Vector3 d;
    Vector3 y;
    Vector3 b;
    Real argumentOfLatitude = 0.0L;
};

SunOrientedFrame SunFrame(const Vector3& position, const Vector3& velocity, const Vector3& sun);
Vector3 EmpiricalRadiationAcceleration(const Vector3& position, const Vector3& velocity, const Vector3& sun,
                                       const EmpiricalCoefficients& c);

}  // namespace orbitlib
