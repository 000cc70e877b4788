// Placeholder until the tide terms are merged.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/tides.h"

namespace orbitlib {

TidalIncrements ConventionalTides(const Vector3& moonTerrestrial, const Vector3& sunTerrestrial);

}  // namespace orbitlib
