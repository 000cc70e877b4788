#include "orbitlib/forces/earth_shadow.h"

namespace orbitlib {

Real SunlitFraction(const Vector3&, const Vector3&) { return 1.0L; }
Real PenumbraMargin(const Vector3&, const Vector3&) { return 1.0L; }
Real UmbraMargin(const Vector3&, const Vector3&) { return 1.0L; }

}  // namespace orbitlib
