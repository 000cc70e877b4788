#include "orbitlib/elements/orbit_checks.h"

#include <cmath>
#include <cstdio>

#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

struct OrbitField {
    Real IntermediateOrbit::*member;
    const char* name;
};

// The fields of the record in their order.
constexpr OrbitField OrbitFields[] = {
    {&IntermediateOrbit::mu, "mu"},
    {&IntermediateOrbit::R, "R"},
    {&IntermediateOrbit::c, "c"},
    {&IntermediateOrbit::sigma, "sigma"},
    {&IntermediateOrbit::h, "h"},
    {&IntermediateOrbit::c2, "c2"},
    {&IntermediateOrbit::c3, "c3"},
    {&IntermediateOrbit::aPrime, "a'"},
    {&IntermediateOrbit::e, "e"},
    {&IntermediateOrbit::sinI, "sin i"},
    {&IntermediateOrbit::cosI, "cos i"},
    {&IntermediateOrbit::eta1, "eta1"},
    {&IntermediateOrbit::eta2, "eta2"},
    {&IntermediateOrbit::epsilon, "epsilon"},
    {&IntermediateOrbit::q1, "q1"},
    {&IntermediateOrbit::q2, "q2"},
    {&IntermediateOrbit::Lambda1, "Lambda1"},
    {&IntermediateOrbit::Lambda2, "Lambda2"},
    {&IntermediateOrbit::rho12, "rho12"},
    {&IntermediateOrbit::q3, "q3"},
    {&IntermediateOrbit::Omega_A, "Omega_A"},
    {&IntermediateOrbit::Omega_1, "Omega_1"},
    {&IntermediateOrbit::Omega_2, "Omega_2"},
    {&IntermediateOrbit::Omega_3, "Omega_3"},
    {&IntermediateOrbit::Omega_4, "Omega_4"},
    {&IntermediateOrbit::beta1, "beta1"},
    {&IntermediateOrbit::beta2, "beta2"},
    {&IntermediateOrbit::Omega_B, "Omega_B"},
    {&IntermediateOrbit::Omega_u1, "Omega_u1"},
    {&IntermediateOrbit::Omega_u2, "Omega_u2"},
    {&IntermediateOrbit::e_K, "e_K"},
    {&IntermediateOrbit::M_B, "M_B"},
    {&IntermediateOrbit::M_1, "M_1"},
    {&IntermediateOrbit::M_2, "M_2"},
    {&IntermediateOrbit::M_A, "M_A"},
    {&IntermediateOrbit::M_u1, "M_u1"},
    {&IntermediateOrbit::M_u2, "M_u2"},
    {&IntermediateOrbit::M_u3, "M_u3"},
    {&IntermediateOrbit::M_u4, "M_u4"},
    {&IntermediateOrbit::k_M, "k_M"},
    {&IntermediateOrbit::n, "n"},
    {&IntermediateOrbit::MDot, "Mdot"},
    {&IntermediateOrbit::omegaDot, "omegadot"},
    {&IntermediateOrbit::OmegaDot, "Omegadot"},
    {&IntermediateOrbit::k_omega, "k_omega"},
    {&IntermediateOrbit::k_Omega, "k_Omega"},
    {&IntermediateOrbit::u2, "u2"},
    {&IntermediateOrbit::u4, "u4"},
    {&IntermediateOrbit::v2, "v2"},
    {&IntermediateOrbit::v4, "v4"},
};
static_assert(sizeof OrbitFields / sizeof OrbitFields[0] == 50, "one row per field of the record");

}  // namespace

std::string ShowReal(Real x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", x);
    return buffer;
}

void RequireFiniteOrbit(const IntermediateOrbit& orbit, const std::string& source) {
    for (const OrbitField& field : OrbitFields) {
        const Real value = orbit.*field.member;
        if (!std::isfinite(value))
            throw OrbitDomainError("intermediate orbit: " + source + " give no orbit (" + field.name +
                                   " = " + ShowReal(value) + ")");
    }
}

}  // namespace orbitlib
