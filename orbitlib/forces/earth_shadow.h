// Placeholder until the shadow terms are merged.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

Real SunlitFraction(const Vector3& position, const Vector3& sun);
Real PenumbraMargin(const Vector3& position, const Vector3& sun);
Real UmbraMargin(const Vector3& position, const Vector3& sun);

}  // namespace orbitlib
