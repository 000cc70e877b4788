#include "orbitlib/forces/conventional_tides.h"

namespace orbitlib {

TidalIncrements ConventionalTides(const Vector3&, const Vector3&) { return {}; }

}  // namespace orbitlib
