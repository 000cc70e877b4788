// Force terms that exist for the tests only: each is a term of its own with
// its own parameter, added to a recipe beside the terms of the models, as a
// new parametrisation would be.
#pragma once

#include <optional>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_terms.h"
#include "orbitlib/forces/model_recipes.h"

namespace orbittest {

// A constant acceleration along the velocity, km/s^2.
inline constexpr orbitlib::ForceParameter AlongTrackParameters[] = {{"AlongTrack", "km/s^2", 1e-10L}};
inline void AlongTrackAcceleration(const orbitlib::TermInput& in, const orbitlib::TermParameters& p,
                                   orbitlib::Vector3& acceleration) {
    const orbitlib::Real speed = orbitlib::Norm(in.velocity);
    if (speed == 0.0L) return;
    for (int k = 1; k <= 3; ++k) acceleration(k) += p.values[0] * (in.velocity(k) / speed);
}
inline constexpr orbitlib::ForceTerm AlongTrackTerm{"constant along-track acceleration", &AlongTrackAcceleration,
                                                    0u, nullptr, AlongTrackParameters};

// The classic model with the along-track term after its own.
inline constexpr orbitlib::ModelRecipe ClassicWithAlongTrack =
    orbitlib::MakeRecipe("classic and along-track", orbitlib::ClassicEnvironment,
                         {&orbitlib::GravityTerm, &orbitlib::MoonTerm, &orbitlib::SunTerm,
                          &orbitlib::RadiationPressureTerm, &AlongTrackTerm});

// A term whose parameter is bound to an instant: a constant acceleration
// along the CRS x axis from the epoch of its parameter on, so a kink there
// (its step boundary).
inline void FromEpochAcceleration(const orbitlib::TermInput& in, const orbitlib::TermParameters& p,
                                  orbitlib::Vector3& acceleration) {
    if (!(in.environment.utc < *p.list[0].epoch)) acceleration(1) += p.values[0];
}
inline std::optional<orbitlib::Real> FromEpochBoundary(const orbitlib::TermStep& step,
                                                       const orbitlib::TermParameters& p) {
    const orbitlib::Real s = (*p.list[0].epoch - step.t0) * 86400.0L;
    if (s < orbitlib::MinimumBoundaryOffset || s > step.h - orbitlib::MinimumBoundaryOffset) return std::nullopt;
    return s;
}
inline constexpr orbitlib::Mjd EarlyEpoch = 56232.0L + 200.0L / 86400.0L;  // UTC
inline constexpr orbitlib::Mjd LateEpoch = 56232.0L + 450.0L / 86400.0L;   // UTC
inline constexpr orbitlib::ForceParameter EarlyParameters[] = {
    {"Early", "km/s^2", 1e-10L, 0.0L, nullptr, EarlyEpoch}};
inline constexpr orbitlib::ForceParameter LateParameters[] = {{"Late", "km/s^2", 1e-10L, 0.0L, nullptr, LateEpoch}};
inline constexpr orbitlib::ForceTerm EarlyTerm{"push from the early epoch", &FromEpochAcceleration, 0u,
                                               &FromEpochBoundary, EarlyParameters};
inline constexpr orbitlib::ForceTerm LateTerm{"push from the late epoch", &FromEpochAcceleration, 0u,
                                              &FromEpochBoundary, LateParameters};

}  // namespace orbittest
