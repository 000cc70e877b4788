// The terms of the equations of motion.  Each term is a value that states
// what it adds to the acceleration at a state, given the time-only
// environment and its own parameter values; which parts of the environment
// it reads; whether its force has kinks inside an integration step (step
// boundaries); and the parameters it owns, each with its name, unit,
// finite-difference increment, start value and report group.  A model is a
// list of terms (model_recipes.h); the force model sums them in the order
// of its list, and the fit estimates their parameters after the state.
//
// Positions in km, velocities in km/s, accelerations in km/s^2, all
// geocentric in the frame of integration (mean equator and equinox of
// J2000, "CRS"); epochs UTC.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/body_radiation.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/earth_shadow.h"
#include "orbitlib/forces/empirical_radiation.h"
#include "orbitlib/forces/geopotential.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/point_masses.h"
#include "orbitlib/forces/relativity.h"
#include "orbitlib/forces/time_environment.h"

namespace orbitlib {

// The most force parameters a model holds (the values live in a fixed
// array of this size in the model and in the fit's values).
inline constexpr int MaxForceParameters = 9;

// The values of a model's force parameters by index, in the order of its
// list (ForceModel::ForceParameters); entries beyond the list are 0.
using ForceValues = std::array<Real, MaxForceParameters>;

// How the report shows the parameters of one group: a title above their
// corrections and one above their improved values; either one line per
// parameter headed by its name, or all values of the group on one line.
struct ParameterGroup {
    std::string_view correctionsTitle;
    std::string_view valuesTitle;
    bool namedLines = true;
};

// A parameter of a force term.
struct ForceParameter {
    std::string_view name;
    std::string_view unit;
    // The displacement of the parameter's finite-difference pass, and the
    // unit in which the normal equations count the parameter.
    Real increment = 0.0L;
    // The value the fit starts from.
    Real start = 0.0L;
    // Its group in the report (null: a line of its own, named, untitled).
    const ParameterGroup* group = nullptr;
    // For a parameter bound to an instant (a change of velocity at a stated
    // epoch, say), that epoch, UTC; none for a parameter of the whole arc.
    std::optional<Mjd> epoch{};
};

// A term's evaluation at one state.
struct TermInput {
    const TimeEnvironment& environment;  // of the moment (its utc is the epoch)
    const GravityField& field;           // the model's gravity-field tables
    const Vector3& position;             // km, CRS
    const Vector3& velocity;             // km/s, CRS
};

// A term's own parameters: list[0..n) and their values, n the length of
// the term's list.
struct TermParameters {
    const ForceParameter* list;
    const Real* values;
};

// One integration step in which a term looks for its boundaries.
struct TermStep {
    Mjd t0, t1;                                       // UTC, the ends of the step
    Real h;                                           // s, its length
    const TimeEnvironment& start;                     // the environment at t0
    const TimeEnvironment& end;                       // the environment at t1
    const std::function<Vector3(Real)>& positionAt;   // km, CRS, at offset s in [0, h]
};

// Adds the term's acceleration (km/s^2, CRS) to acceleration.
using TermAcceleration = void (*)(const TermInput& input, const TermParameters& parameters, Vector3& acceleration);

// The first offset s in [MinimumBoundaryOffset, h - MinimumBoundaryOffset]
// of the step at which the term's force has a kink, or nothing.
using TermBoundary = std::optional<Real> (*)(const TermStep& step, const TermParameters& parameters);

// The least distance of a step boundary from either end of its step, s: a
// step of at most twice this length has none.
inline constexpr Real MinimumBoundaryOffset = 1.0L;

struct ForceTerm {
    std::string_view name;
    TermAcceleration acceleration = nullptr;
    unsigned needs = 0;                // EnvironmentPart bits the term reads
    TermBoundary boundary = nullptr;   // null: no kinks within a step
    std::span<const ForceParameter> parameters{};
};

// ---------------------------------------------------------------------------
// The terms of the models.

// The central attraction, then the degree 2..12 field with the tides of
// the environment (classic TidalCorrections or the conventional tides,
// whichever the environment function filled), in the terrestrial frame of
// the environment.
inline void GravityTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    Vector3 central;
    CentralAcceleration(in.position, central);
    acceleration = acceleration + central;
    GeopotentialAcceleration(in.field, in.environment.tides, in.position, in.environment.toTerrestrial,
                             in.environment.toCelestial, acceleration);
}
inline constexpr ForceTerm GravityTerm{"central attraction and geopotential with the tides", &GravityTermAcceleration,
                                       TerrestrialRotationPart | TidesPart};

// The same with the field's recursions in double
// (GeopotentialAccelerationInDouble): the precise model's, whose other
// terms and data are far coarser than the double's rounding of the field.
inline void DoubleFieldGravityTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    Vector3 central;
    CentralAcceleration(in.position, central);
    acceleration = acceleration + central;
    GeopotentialAccelerationInDouble(in.field, in.environment.tides, in.position, in.environment.toTerrestrial,
                                     in.environment.toCelestial, acceleration);
}
inline constexpr ForceTerm DoubleFieldGravityTerm{
    "central attraction and geopotential with the tides, the field in double", &DoubleFieldGravityTermAcceleration,
    TerrestrialRotationPart | TidesPart};

// The Moon as a point mass (direct and indirect parts).
inline void MoonTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    ThirdBodyAcceleration(MoonGM, in.environment.moon, in.position, acceleration);
}
inline constexpr ForceTerm MoonTerm{"Moon", &MoonTermAcceleration, MoonPart};

// The Sun as a point mass (direct and indirect parts).
inline void SunTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    ThirdBodyAcceleration(SunGM, in.environment.sun, in.position, acceleration);
}
inline constexpr ForceTerm SunTerm{"Sun", &SunTermAcceleration, SunPart};

// The relativistic correction of the Earth's attraction (the Schwarzschild
// term, SchwarzschildAcceleration): the state alone.
inline void RelativityTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    acceleration = acceleration + SchwarzschildAcceleration(in.position, in.velocity);
}
inline constexpr ForceTerm RelativityTerm{"relativity (Schwarzschild term)", &RelativityTermAcceleration, 0u};

// The classic radiation pressure: RadiationPressureAt of the environment's
// radiation Sun, always on, of one parameter, the acceleration at one
// astronomical unit.
inline constexpr ParameterGroup ReflectionGroup{" correction  to reflection coefficient", " reflection coefficient",
                                                false};
inline constexpr ForceParameter ReflectionParameters[] = {
    {"ReflectionCoefficient", "km/s^2", 1e-10L, 0.0L, &ReflectionGroup},
};
inline void RadiationPressureTermAcceleration(const TermInput& in, const TermParameters& p, Vector3& acceleration) {
    RadiationPressureAt(in.environment.radiationSun, p.values[0], in.position, acceleration);
}
inline constexpr ForceTerm RadiationPressureTerm{"radiation pressure of one coefficient",
                                                 &RadiationPressureTermAcceleration, RadiationSunPart, nullptr,
                                                 ReflectionParameters};

// The empirical radiation pressure of five coefficients in the Sun-oriented
// frame (EmpiricalRadiationAcceleration), scaled by the fraction of the
// Sun's disc seen past the Earth (SunlitFraction), so with kinks where the
// satellite enters and leaves the penumbra and the umbra
// (FirstShadowCrossing).  Each coefficient is displaced by 1e-10 km/s^2 in
// its pass (some 0.4 km of the position after a day, far above the
// rounding and within the linear range).
inline constexpr ParameterGroup EmpiricalGroup{" corrections to radiation pressure", " radiation pressure", true};
inline constexpr ForceParameter EmpiricalParameters[] = {
    {"D0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup}, {"Y0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"B0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup}, {"Bc", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"Bs", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
};
inline void ShadowedEmpiricalTermAcceleration(const TermInput& in, const TermParameters& p, Vector3& acceleration) {
    const Vector3& sun = in.environment.radiationSun;
    const Real lit = SunlitFraction(in.position, sun);
    if (lit == 0.0L) return;
    const EmpiricalCoefficients c{p.values[0], p.values[1], p.values[2], p.values[3], p.values[4]};
    const Vector3 pressure = EmpiricalRadiationAcceleration(in.position, in.velocity, sun, c);
    for (int k = 1; k <= 3; ++k) acceleration(k) = acceleration(k) + lit * pressure(k);
}
inline std::optional<Real> ShadowedEmpiricalTermBoundary(const TermStep& step, const TermParameters&) {
    return FirstShadowCrossing(step.h, MinimumBoundaryOffset, step.start.radiationSun, step.end.radiationSun,
                               step.positionAt);
}
inline constexpr ForceTerm ShadowedEmpiricalTerm{"empirical radiation pressure in the Earth's shadow",
                                                 &ShadowedEmpiricalTermAcceleration, RadiationSunPart,
                                                 &ShadowedEmpiricalTermBoundary, EmpiricalParameters};

// The extended empirical radiation pressure of nine coefficients
// (ExtendedEmpiricalRadiationAcceleration: D0, D2c, D2s, D4c, D4s along e_D,
// Y0 along e_Y, B0, B1c, B1s along e_B, the periodic terms in u - u_sun),
// in the Earth's shadow as the five-coefficient term; each coefficient is
// displaced by 1e-10 km/s^2 in its pass.
inline constexpr ForceParameter ExtendedEmpiricalParameters[] = {
    {"D0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},  {"D2c", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"D2s", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup}, {"D4c", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"D4s", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup}, {"Y0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"B0", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},  {"B1c", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
    {"B1s", "km/s^2", 1e-10L, 0.0L, &EmpiricalGroup},
};
inline void ShadowedExtendedEmpiricalTermAcceleration(const TermInput& in, const TermParameters& p,
                                                      Vector3& acceleration) {
    const Vector3& sun = in.environment.radiationSun;
    const Real lit = SunlitFraction(in.position, sun);
    if (lit == 0.0L) return;
    const Real* v = p.values;
    const ExtendedEmpiricalCoefficients c{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    const Vector3 pressure = ExtendedEmpiricalRadiationAcceleration(in.position, in.velocity, sun, c);
    for (int k = 1; k <= 3; ++k) acceleration(k) = acceleration(k) + lit * pressure(k);
}
inline constexpr ForceTerm ShadowedExtendedEmpiricalTerm{
    "extended empirical radiation pressure in the Earth's shadow", &ShadowedExtendedEmpiricalTermAcceleration,
    RadiationSunPart, &ShadowedEmpiricalTermBoundary, ExtendedEmpiricalParameters};

// The radiation pressure on a body model (BodyRadiationAcceleration) in the
// Earth's shadow: an a-priori force without parameters, one term per body.
// Its kinks at the shadow's boundaries are those of the empirical term that
// every model holding it holds too, which ends the steps there.
template <const SatelliteBody& Body>
void BodyTermAcceleration(const TermInput& in, const TermParameters&, Vector3& acceleration) {
    const Vector3& sun = in.environment.radiationSun;
    const Real lit = SunlitFraction(in.position, sun);
    if (lit == 0.0L) return;
    const Vector3 pressure = BodyRadiationAcceleration(in.position, in.velocity, sun, Body);
    for (int k = 1; k <= 3; ++k) acceleration(k) = acceleration(k) + lit * pressure(k);
}
inline constexpr ForceTerm GalileoIovBodyTerm{"radiation pressure on the Galileo IOV body in the Earth's shadow",
                                              &BodyTermAcceleration<GalileoIovBody>, RadiationSunPart};
inline constexpr ForceTerm Qzs1BodyTerm{"radiation pressure on the QZS-1 body in the Earth's shadow",
                                        &BodyTermAcceleration<Qzs1Body>, RadiationSunPart};

}  // namespace orbitlib
