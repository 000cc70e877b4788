// The module's values as bytes and back, for pickle: every real as its
// 10-byte extended image (so an 80-bit epoch comes back to the bit), counts
// and sizes as 8-byte integers, texts with their length.  The bytes begin
// with a tag of the type and a version; a text of another type, version or
// length is refused with std::invalid_argument.
#pragma once

#include <string>

#include "orbitlib/elements/element_set.h"
#include "python/orbit_session.h"

namespace orbitpy {

// The initial orbit of a fit given as a state (CRS at its epoch).
struct State {
    Mjd epoch = 0.0L;  // UTC
    Vector3 position, velocity;
};

std::string Saved(const ElementSet& value);
std::string Saved(const State& value);
std::string Saved(const TwoLineSet& value);
std::string Saved(const Observations& value);
std::string Saved(const Prediction& value);
std::string Saved(const Comparison& value);
std::string Saved(const orbitlib::EarthOrientation& value);
// The fit with what rebuilds its result: the model, the options, the
// elements, the improved coefficients and the precise model's table.
std::string Saved(const FitOutcome& value);

// The value of bytes made by Saved; T one of the types above.
template <class T>
T Restored(const std::string& bytes);

}  // namespace orbitpy
