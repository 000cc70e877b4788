#include "orbitlib/elements/intermediate_orbit.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "orbitlib/core/constants.h"
#include "orbitlib/elements/orbit_checks.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

// The conversion factors of the orbit theory, as its formulas write them.
inline constexpr long double TwoThirdsAsWritten = 0.6666666666666666L;

// The limits of the eta-motion follow from differences that vanish with
// sin i; below this value rounding swamps them (they lose their digits near
// sin i = 1e-12).  The smallest inclination of the element reader, 0.00025
// degree, has sin i = 4.4e-6.
inline constexpr long double MinimumSinInclination = 1e-9L;

// The passes of InitFromElements and InitFromConstants.  Each makes at
// least its fixed number of passes (four, five), which settle medium-Earth
// orbits of small eccentricity.  The values of the last pass are then
// confirmed by one more: if that pass moves none of them by more than its
// tolerance they stand (with the K, C1, F1 or K, k sigma that the pass
// formed at its start, as after the fixed passes); otherwise its values
// are taken and confirmed in turn.  The extra passes are needed where the
// series parameter k = c / (a'(1 - e^2)) is larger (low and eccentric
// orbits) and, in InitFromConstants, near the equator, where a pass
// shrinks the error of the upper latitude limit only by some |q1| / sin i.
// The maxima are a safety net: an orbit whose passes do not settle within
// them (an eccentricity near 1, with the perigee deep inside the Earth and
// k not small) is refused.
inline constexpr int ElementPasses = 4;   // passes of InitFromElements
inline constexpr int IntegralPasses = 5;  // passes of InitFromConstants
inline constexpr int MaximumElementPasses = 60;
inline constexpr int MaximumIntegralPasses = 2000;
// Tolerance of a confirming pass: relative for a', absolute for the
// dimensionless values.
inline constexpr long double PassTolerance = 1e-16L;
// The latitude limits of InitFromElements are differences that vanish with
// sin i, divided by sin i, so their rounding grows as 1/sin i (about a
// quarter of a unit in the last place of 1, divided by sin i, is seen).  A
// change within this many such units is rounding, not convergence.
inline constexpr long double LatitudeLimitRoundingUnits = 16.0L;

// Whether a pass moved a' by at most PassTolerance relative and each of the
// other values by at most its tolerance.
struct PassChange {
    Real change, tolerance;
};
bool PassSettled(Real aBefore, Real aAfter, std::initializer_list<PassChange> changes) {
    if (!(std::fabs(aAfter - aBefore) <= PassTolerance * std::fabs(aAfter))) return false;
    for (const PassChange& c : changes)
        if (!(std::fabs(c.change) <= c.tolerance)) return false;
    return true;
}

// The copies of the model constants that open every record.
void SetModelConstants(IntermediateOrbit& orbit) {
    orbit.mu = IntermediateOrbitGM;
    orbit.R = IntermediateOrbitRadius;
    orbit.c = CentreDistance;
    orbit.sigma = CentreShift;
}

// The values of the passes settled: `fixed` passes, then confirming passes
// until one is settled (PassSettled of the change it would make, which
// `settled` reports).  The `maximum`-th pass, or a pass whose values are not
// all finite, ends them with the error that `failure` builds from the pass
// number and whether the values were finite.
template <class Values, class Pass, class Settled, class Finite, class Failure>
Values SettlePasses(Values now, int fixed, int maximum, const Pass& pass, const Settled& settled,
                    const Finite& finite, const Failure& failure) {
    for (int passes = 1; passes <= fixed; ++passes) pass(now);
    for (int passes = fixed + 1;; ++passes) {
        Values next = now;
        pass(next);
        if (settled(now, next)) return now;
        const bool stillFinite = finite(next);
        if (passes == maximum || !stillFinite) throw failure(passes, now, next, stillFinite);
        now = next;
    }
}

}  // namespace

void InitFromElements(Real inclination, Real eccentricity, Real meanMotion,
                      IntermediateOrbit& orbit) {
    if (!std::isfinite(inclination) || !std::isfinite(eccentricity) || !std::isfinite(meanMotion))
        throw OrbitDomainError("intermediate orbit: the elements are not finite numbers (i = " +
                               ShowReal(inclination) + " deg, e = " + ShowReal(eccentricity) +
                               ", n = " + ShowReal(meanMotion) + " rev/day)");
    if (!(meanMotion > 0.0L))
        throw OrbitDomainError("intermediate orbit: the mean motion must be positive, n = " +
                               ShowReal(meanMotion) + " rev/day");
    if (!(eccentricity >= 0.0L && eccentricity < 1.0L))
        throw OrbitDomainError(
            "intermediate orbit: the eccentricity must lie in 0 <= e < 1 (a bound orbit), e = " +
            ShowReal(eccentricity));

    orbit = IntermediateOrbit{};
    SetModelConstants(orbit);
    const Real mu = orbit.mu;
    const Real c = orbit.c;
    const Real sigma = orbit.sigma;
    const Real e = eccentricity;

    // 1. Mean motion in rad/s, inclination in radians.
    const Real n = TwoPiAsWritten * meanMotion / 86400.0L;
    const Real i = DegreeToRadianAsWritten * inclination;
    const Real sI = std::sin(i);
    const Real cI = std::cos(i);
    if (!(sI >= MinimumSinInclination))
        throw OrbitDomainError(
            "intermediate orbit: the inclination must lie strictly between 0 and 180 deg, i = " +
            ShowReal(inclination) + " deg (sin i = " + ShowReal(sI) +
            "): an equatorial orbit has no node and its latitude limits are undefined");

    // 2. Energy of the mean motion and its semi-major axis.
    const Real h = -std::exp(TwoThirdsAsWritten * std::log(mu * n));
    const Real a0 = -mu / h;

    // 3. Start values.
    const Real E1 = 1.0L - e * e;
    const Real E2 = 2.0L - E1;
    const Real gamma = c / a0;
    Real aPrime = a0;
    Real eta1 = sI;
    Real eta2 = -sI;

    // 4. Four passes for a', eta1 and eta2, then the confirming passes.
    struct ElementPassValues {
        Real aPrime, eta1, eta2, K, C1, F1;
    };
    ElementPassValues now{aPrime, eta1, eta2, 0.0L, 0.0L, 0.0L};
    const auto pass = [&](ElementPassValues& p) {
        const Real k = c / (p.aPrime * E1);
        p.K = k * k;
        const Real K = p.K;
        const Real ks = k * sigma;

        const Real t1 = p.eta1 * p.eta1;
        p.C1 = 1.0L - t1;
        p.F1 = (1.0L - 2.0L * ks * p.eta1 - K * t1 * E1) /
               (1.0L + 2.0L * K * t1 * E2 + K * K * (t1 * t1) * (E1 * E1));
        const Real G1 = 1.0L - p.C1 * p.F1;

        p.aPrime = a0 * (1.0L - K * E1 * p.C1 * p.F1);

        const Real t2 = p.eta2 * p.eta2;
        const Real C2 = 1.0L - t2;
        const Real F2 = (1.0L - 2.0L * ks * p.eta2 - K * t2 * E1) /
                        (1.0L + 2.0L * K * t2 * E2 + K * K * (t2 * t2) * (E1 * E1));
        const Real G2 = 1.0L - C2 * F2;

        const Real H1 = t1 * p.eta2 * (gamma * k * (2.0L * p.eta1 + p.eta2) + 2.0L * ks) + G1;
        const Real H2 = t2 * p.eta1 * (gamma * k * (2.0L * p.eta2 + p.eta1) + 2.0L * ks) + G2;

        const Real lambda = std::sqrt(std::fabs((H1 / H2) * (G2 / G1)));
        const Real phi = p.F1 / F2;
        const Real D = 2.0L * lambda * (lambda + 1.0L) * phi * sI;

        p.eta2 = (phi - 1.0L - (lambda + 1.0L) * (lambda + 1.0L) * (sI * sI) * phi +
                  (1.0L - phi * (lambda * lambda)) * t2) /
                 D;
        p.eta1 = (lambda + 1.0L) * sI + lambda * p.eta2;
    };
    const Real limitTolerance =
        PassTolerance + LatitudeLimitRoundingUnits * std::numeric_limits<Real>::epsilon() / sI;
    now = SettlePasses(
        now, ElementPasses, MaximumElementPasses, pass,
        [&](const ElementPassValues& before, const ElementPassValues& after) {
            return PassSettled(before.aPrime, after.aPrime,
                               {{after.eta1 - before.eta1, limitTolerance}, {after.eta2 - before.eta2, limitTolerance}});
        },
        [](const ElementPassValues& p) {
            return std::isfinite(p.aPrime) && std::isfinite(p.eta1) && std::isfinite(p.eta2);
        },
        [&](int passes, const ElementPassValues& before, const ElementPassValues& after, bool finite) {
            return OrbitDomainError(
                "intermediate orbit: the elements i = " + ShowReal(inclination) + " deg, e = " +
                ShowReal(eccentricity) + ", n = " + ShowReal(meanMotion) +
                " rev/day give no orbit: the passes for a' and the latitude limits " +
                (finite ? "do not settle: pass " + std::to_string(passes) + " still moves a' by " +
                              ShowReal(after.aPrime - before.aPrime) + " km, eta1 by " +
                              ShowReal(after.eta1 - before.eta1) + " and eta2 by " + ShowReal(after.eta2 - before.eta2)
                        : "leave the finite numbers at pass " + std::to_string(passes)));
        });
    aPrime = now.aPrime;
    eta1 = now.eta1;
    eta2 = now.eta2;
    const Real K = now.K;
    const Real C1 = now.C1;
    const Real F1 = now.F1;

    // 5. Area and second integrals, with K, C1, F1 and a' of the last pass.
    Real c3 = std::sqrt(std::fabs(mu * aPrime * E1 * C1 * (1.0L + 2.0L * K * E2 + K * K * (E1 * E1)) * F1));
    if (cI < 0.0L) c3 = -c3;
    const Real c2 = -mu * aPrime * E1 *
                    (1.0L + 2.0L * K * E2 * C1 * F1 + K * K * (E1 * E1) * C1 * F1);

    // 6. Store and complete the record.
    orbit.h = h;
    orbit.c2 = c2;
    orbit.c3 = c3;
    orbit.aPrime = aPrime;
    orbit.e = e;
    orbit.sinI = sI;
    orbit.cosI = cI;
    orbit.eta1 = eta1;
    orbit.eta2 = eta2;
    orbit.e_K = -aPrime * e * h / mu;
    orbit.n = n;
    RequireFiniteOrbit(orbit, "the elements i = " + ShowReal(inclination) + " deg, e = " +
                                  ShowReal(eccentricity) + ", n = " + ShowReal(meanMotion) +
                                  " rev/day");
    ComputeCoefficients(orbit);
}

void InitFromConstants(IntermediateOrbit& orbit) {
    const Real mu = orbit.mu;
    const Real c = orbit.c;
    const Real sigma = orbit.sigma;
    const Real h = orbit.h;
    const Real c2 = orbit.c2;
    const Real c3 = orbit.c3;
    if (!std::isfinite(h) || !std::isfinite(c2) || !std::isfinite(c3))
        throw OrbitDomainError("intermediate orbit: the first integrals are not finite numbers");
    if (!(h < 0.0L))
        throw OrbitDomainError("intermediate orbit: the orbit is unbound, energy h = " + ShowReal(h) +
                               " km^2/s^2 (it must be negative)");
    if (!(c2 < 0.0L))
        throw OrbitDomainError(
            "intermediate orbit: the orbit is degenerate (no angular momentum), second integral "
            "c2 = " + ShowReal(c2) + " km^4/s^2 (it must be negative)");

    // 1. Start values.
    const Real a0 = -mu / h;
    Real aPrime = a0;
    const Real pIntegral = -c2 / mu;
    Real psi = pIntegral / a0;
    const Real Z = -(c3 * c3) / c2;
    Real zeta1 = Z;
    Real zeta2 = Z;
    const Real W = c3 * c3 / mu;

    // 2. Five passes, then the confirming passes.
    struct IntegralPassValues {
        Real aPrime, psi, zeta1, zeta2, K, ks;
    };
    IntegralPassValues now{aPrime, psi, zeta1, zeta2, 0.0L, 0.0L};
    const auto pass = [&](IntegralPassValues& p) {
        const Real k = c / (p.aPrime * p.psi);
        p.K = k * k;
        p.ks = k * sigma;
        const Real K = p.K;
        const Real ks = p.ks;

        const Real x1 = 1.0L - p.zeta1;
        const Real s1 = std::sqrt(std::fabs(x1));
        const Real B = 2.0L * K * (2.0L - p.psi);
        const Real P = K * p.psi;

        const Real F1 = (1.0L - 2.0L * ks * s1 - P * x1) / (1.0L + B * x1 + P * P * (x1 * x1));
        const Real G = (1.0L + B + P * P) * F1;
        const Real Hh = 1.0L + (G - F1) * p.zeta1;

        p.aPrime = a0 * (1.0L - P * p.zeta1 * F1);
        p.psi = pIntegral / (p.aPrime * Hh);
        p.zeta1 = Z * Hh / G;

        const Real x2 = 1.0L - p.zeta2;
        const Real s2 = -std::sqrt(std::fabs(x2));
        p.zeta2 = W * (1.0L + B * x2 + P * P * (x2 * x2)) /
                  (p.aPrime * p.psi * (1.0L + B + P * P) * (1.0L - 2.0L * ks * s2 - P * x2));
    };
    // zeta2 (the lower latitude limit) feeds none of the other values and
    // no element; near the equator, where that limit comes close to the
    // plane of the two centres, its passes need not settle at all.
    now = SettlePasses(
        now, IntegralPasses, MaximumIntegralPasses, pass,
        [](const IntegralPassValues& before, const IntegralPassValues& after) {
            return PassSettled(before.aPrime, after.aPrime,
                               {{after.psi - before.psi, PassTolerance}, {after.zeta1 - before.zeta1, PassTolerance}});
        },
        [](const IntegralPassValues& p) {
            return std::isfinite(p.aPrime) && std::isfinite(p.psi) && std::isfinite(p.zeta1);
        },
        [&](int passes, const IntegralPassValues& before, const IntegralPassValues& after, bool finite) {
            return OrbitDomainError(
                "intermediate orbit: the first integrals h = " + ShowReal(h) + ", c2 = " + ShowReal(c2) +
                ", c3 = " + ShowReal(c3) + " give no orbit: the passes for a', e and the inclination " +
                (finite ? "do not settle: pass " + std::to_string(passes) + " still moves a' by " +
                              ShowReal(after.aPrime - before.aPrime) + " km, 1 - e^2 by " +
                              ShowReal(after.psi - before.psi) + " and 1 - eta1^2 by " +
                              ShowReal(after.zeta1 - before.zeta1)
                        : "leave the finite numbers at pass " + std::to_string(passes)));
        });
    aPrime = now.aPrime;
    psi = now.psi;
    zeta1 = now.zeta1;
    zeta2 = now.zeta2;
    const Real K = now.K;
    const Real ks = now.ks;

    // 3. Eccentricity and the limits of eta.
    orbit.aPrime = aPrime;
    orbit.e = std::sqrt(std::fabs(1.0L - psi));
    orbit.eta1 = std::sqrt(std::fabs(1.0L - zeta1));
    orbit.eta2 = -std::sqrt(std::fabs(1.0L - zeta2));

    // 4. Inclination, with k, K and k sigma of the last pass.
    const Real sinI = orbit.eta1 + ks * zeta1 *
                                       (1.0L - 3.0L * ks * orbit.eta1 -
                                        K * (3.0L - 4.0L * (1.0L - zeta1) + (1.0L - psi)));
    Real cosI = std::sqrt(std::fabs(1.0L - sinI * sinI));
    if (c3 < 0.0L) cosI = -cosI;
    orbit.sinI = sinI;
    orbit.cosI = cosI;

    // 5. Mean motion of the energy and the Kepler-term coefficient.
    orbit.n = std::sqrt(-(h * h * h)) / mu;
    orbit.e_K = -aPrime * orbit.e * h / mu;
    RequireFiniteOrbit(orbit, "the first integrals h = " + ShowReal(h) + ", c2 = " + ShowReal(c2) +
                                  ", c3 = " + ShowReal(c3));
}

void ComputeCoefficients(IntermediateOrbit& o) {
    const Real mu = o.mu;
    const Real c = o.c;
    const Real sigma = o.sigma;
    const Real a = o.aPrime;
    const Real e = o.e;
    const Real sinI = o.sinI;
    if (!(a > 0.0L) || !(e >= 0.0L && e < 1.0L))
        throw OrbitDomainError("intermediate orbit: no bound orbit with a' = " + ShowReal(a) +
                               " km and e = " + ShowReal(e));

    const Real e2 = e * e;
    const Real e4 = e2 * e2;
    const Real E1 = 1.0L - e2;
    const Real S = sinI * sinI;
    const Real S2 = S * S;
    const Real C = 1.0L - S;
    const Real k = c / (a * E1);
    const Real K = k * k;
    const Real K2 = K * K;
    const Real ks = k * sigma;
    Real ci = std::sqrt(std::fabs(1.0L - S));
    if (o.c3 < 0.0L) ci = -ci;
    const Real A = std::sqrt(mu * a * E1);
    const Real sigma2 = sigma * sigma;

    // 1-3. The anomaly relation and the eta-relation.
    o.epsilon = e * (1.0L + K * E1 * (1.0L - 2.0L * S + K * (3.0L - 16.0L * S + 14.0L * S2 - 2.0L * e2 * (C * C))));
    o.q1 = -ks * (1.0L - 2.0L * S - K * (3.0L - 12.0L * S + 10.0L * S2 + (1.0L - 2.0L * S2) * e2));
    o.q2 = ks * sinI * (1.0L - K * (5.0L - 6.0L * S - (1.0L - 2.0L * S) * e2));

    // 4. Small parameters of the two motions.
    o.beta1 = (K / 8.0L) * S * (E1 + sigma2 - 4.0L * K * E1 * C);
    o.beta2 = (K / 8.0L) * e2 * (S - K * (1.0L - 10.0L * S + 11.0L * S2 + e2 * S2));

    // 5-6. Velocity amplitudes.
    o.Lambda1 = A * (1.0L + (K / 2.0L) * ((3.0L + e2) * C + (6.0L - 7.0L * S) * sigma2) -
                     (K2 / 8.0L) * C * (9.0L + 11.0L * S + (6.0L + 34.0L * S) * e2 + (1.0L + 3.0L * S) * e4));
    o.Lambda2 = A * (1.0L - (K / 2.0L) * (3.0L - 4.0L * S - e2) -
                     (K2 / 8.0L) * (9.0L - 72.0L * S + 64.0L * S2 + (2.0L - 40.0L * S + 48.0L * S2) * e2 + e4));

    // 7. Frequency ratio.
    o.rho12 = (1.0L + 2.0L * o.beta2 + 9.0L * (o.beta2 * o.beta2)) * o.Lambda1 /
              ((1.0L + 2.0L * o.beta1 + 9.0L * (o.beta1 * o.beta1)) * o.Lambda2);

    // 8. Longitude relation.
    o.q3 = 2.0L * ks * sinI * ci * (1.0L - K * (4.0L - 5.0L * S + e2 * S));

    // 9-14. Node coefficients (Omega_2 and Omega_u2 first values).
    o.Omega_A = -K * ci * (1.0L + e2 / 2.0L +
                           (K / 16.0L) * (24.0L - 56.0L * S - 4.0L * e2 * (1.0L + 16.0L * S) - (2.0L + 3.0L * S) * e4));
    o.Omega_1 = -2.0L * K * ci * e * (1.0L + (K / 8.0L) * (4.0L - 28.0L * S - (6.0L + 7.0L * S) * e2));
    o.Omega_2 = -(K * ci / 4.0L) * e2 * (1.0L - (K / 2.0L) * (11.0L + (1.0L + S) * e2));
    o.Omega_3 = (K2 * ci / 4.0L) * (e2 * e) * (2.0L - S);
    o.Omega_4 = (K2 * ci / 64.0L) * e4 * (2.0L + S);
    o.Omega_B = -(K * ci / 2.0L) * (3.0L * sigma2 + E1 - (K / 8.0L) * E1 * (30.0L - 35.0L * S + (2.0L + 3.0L * S) * e2));
    o.Omega_u1 = K * ks * sinI * ci * E1;
    o.Omega_u2 = (3.0L * K2 * ci / 32.0L) * S * (E1 * E1);

    // 15-18. Mean-anomaly coefficients (M_2 and M_u2 first values).
    const Real P = 1.0L - (K / 2.0L) * E1 * (4.0L - 7.0L * S) -
                   (K2 / 8.0L) * E1 * (20.0L - 136.0L * S + 113.0L * S2 - (8.0L + 24.0L * S - 47.0L * S2) * e2);
    const Real Q = K * E1 * (2.0L - 3.0L * S + (K / 2.0L) * (2.0L - 22.0L * S + 19.0L * S2 - e2 * S * (10.0L - 13.0L * S)));
    const Real L = (E1 * E1) / ((P + Q) * std::sqrt(1.0L - o.epsilon * o.epsilon));

    const Real G0 = (K / 2.0L) * (-S + (K / 2.0L) * (6.0L - 20.0L * S + 15.0L * S2 - e2 * S2));
    const Real G1 = -(K2 / 2.0L) * S * (2.0L - S);
    const Real G2 = (3.0L * K2 / 8.0L) * S2;

    o.M_B = (G0 + G1 + (1.0L + o.epsilon * o.epsilon / 2.0L) * G2) * L;
    o.M_1 = (2.0L * G2 + G1) * o.epsilon * L;
    o.M_2 = (e2 / 4.0L) * G2 * L;

    const Real Lp = K * L * o.Lambda2 / o.Lambda1;
    o.M_A = (Lp / 2.0L) * S * (1.0L + 3.0L * o.beta1);
    o.M_u1 = -Lp * sinI * (2.0L * o.q1 - 1.5L * sinI * o.q2);
    o.M_u3 = -Lp * S * o.q2 / 6.0L;
    o.M_u2 = -Lp * S * (1.0L / 4.0L + o.beta1);
    o.M_u4 = (Lp / 8.0L) * S * o.beta1;

    // 19. Rates of the three angles.
    o.k_M = -o.M_B - o.rho12 * o.M_A;
    o.k_omega = o.rho12 - 1.0L;
    o.MDot = o.n / (1.0L - o.k_M);
    o.omegaDot = o.k_omega * o.MDot;
    o.k_Omega = o.rho12 * o.Omega_B + o.Omega_A;
    o.OmegaDot = o.k_Omega * o.MDot;

    // 20. Latitude-argument coefficients.
    o.u2 = o.beta1 * (1.0L + 4.0L * o.beta1);
    o.u4 = -0.75L * (o.beta1 * o.beta1);
    o.v2 = -o.rho12 * o.beta2 * (1.0L + 4.0L * o.beta2);
    o.v4 = 0.75L * o.rho12 * (o.beta2 * o.beta2);

    // 21. Final values of the four coefficients that take an eta/rho cross term.
    o.Omega_2 = o.Omega_2 + o.Omega_B * o.v2;
    o.Omega_u2 = o.Omega_u2 + o.Omega_B * o.u2;
    o.M_2 = o.M_2 + o.M_A * o.v2;
    o.M_u2 = o.M_u2 + o.M_A * o.u2;

    RequireFiniteOrbit(o, "a' = " + ShowReal(a) + " km, e = " + ShowReal(e) + ", sin i = " + ShowReal(sinI));
}

}  // namespace orbitlib
