#include "orbitlib/elements/state_vectors.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/elements/intermediate_orbit.h"
#include "orbitlib/elements/orbit_checks.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

// The conversion factors of the orbit theory, as its formulas write them.
inline constexpr long double RadianToDegreeAsWritten = 57.29577951308232L;
inline constexpr long double RevolutionPerRadianAsWritten = 0.15915494309189535L;
inline constexpr long double DegreeToRadian = Pi / 180.0L;

// Fixed-point passes for the anomalies: they stop once the eccentric
// anomaly changes by AnomalyTolerance or less.  The first pass starts from
// placeholders of the eta-motion (sin u = 0, cos u = 1), so its change of E
// says nothing about u: when E alone does not move (e = 0, or sin M = 0 at
// the start) one pass would leave the short terms in u out.  The test is
// therefore made from the third pass on.
//
// A plain pass shrinks the error of E by about e cos E, which suffices for
// the small eccentricities of most orbits (fifteen passes for e = 0.1) but
// not near the perigee of an eccentric one (e = 0.74 would take some 110
// passes, e = 0.99 thousands).  After ClassicAnomalyPasses plain passes the
// remaining ones therefore solve the Kepler part E - e_K sin E = M + (short
// terms) exactly for E, with the short terms from the start of the pass;
// these shrink the error by the slope of the short terms alone (below 1e-3).
// MaximumAnomalyPasses is a safety net for an orbit whose anomalies do not
// settle (e near 1 with the perigee deep inside the Earth, where
// k = c / (a'(1 - e^2)) is not small and the series of the theory
// fail): such an orbit is refused, never returned unconverged.
inline constexpr int ClassicAnomalyPasses = 15;
inline constexpr int MaximumAnomalyPasses = 60;
inline constexpr int MinimumAnomalyPasses = 2;
inline constexpr long double AnomalyTolerance = 1e-15L;
// Where |E| is so large (many revolutions from the epoch) that a few units
// in its last place exceed AnomalyTolerance, a change of that size counts as
// none: E is not known better than its rounding.
inline constexpr long double AnomalyRoundingUnits = 8.0L;
// Newton steps, bracketed, for the Kepler part of a pass: far more than
// the few that it takes (bisection alone would need about 70).
inline constexpr int KeplerStepLimit = 200;

// The x of E = A + x that solves x - eK sin(A + x) = 0, 0 <= eK < 1: the
// root is unique (the left side grows with x) and lies in [-eK, eK].
// Newton steps from the guess, kept inside the bracket of the root by
// bisection where a step would leave it (Newton alone overshoots near the
// perigee of an orbit with eK near 1).
Real SolveKeplerPart(Real A, Real eK, Real guess) {
    Real lo = -eK;
    Real hi = eK;
    Real x = guess < lo ? lo : (guess > hi ? hi : guess);
    for (int step = 0; step < KeplerStepLimit && hi > lo; ++step) {
        const Real f = x - eK * std::sin(A + x);
        if (f == 0.0L) break;
        if (f < 0.0L) lo = x;
        else hi = x;
        Real next = x - f / (1.0L - eK * std::cos(A + x));
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2.0L;
        if (next == x) break;
        x = next;
    }
    return x;
}

// How far, in km, a state may lie beyond a turning point of its own
// intermediate orbit (the perigee and apogee distances of the rho-motion,
// the limits of the eta-motion) and still be taken as lying on it.  The
// first integrals fix those turning points only as well as the series of
// the theory allow, so a state at a turning point may lie a little beyond it
// (a few centimetres in low orbits, tens of metres at inclinations of a
// tenth of a degree); it is then taken at the turning point.  A state
// further out than this does not belong to an orbit of the theory.
inline constexpr long double TurningPointTolerance = 1.0L;

// Newton steps of RefineElements: at most this many, each with a Jacobian
// by central differences of this relative size (n) or absolute size (the
// other equinoctial elements); they stop once the state from the elements
// is within RefinementTolerance of the state (position in units of |r|,
// velocity in units of |v|), or when a step does not bring it closer.
// Elements further off than RefinementAcceptance after them are refused.
inline constexpr int RefinementSteps = 8;
inline constexpr long double RefinementDifferenceStep = 1e-7L;
inline constexpr long double RefinementTolerance = 1e-18L;
inline constexpr long double RefinementAcceptance = 1e-12L;

// sqrt(1 - c^2) for the cosine c of an angle at a state, with the sine
// taken as 0 when rounding or the theory puts the state just beyond a
// turning point (|c| > 1); kmPerUnit (km per unit of |c| - 1) turns the
// excess into a distance, and a state beyond the tolerance is refused; utc,
// the epoch of the state (UTC), goes into the message.
Real SineAtState(Real cosine, Real kmPerUnit, const char* what, Mjd utc) {
    const Real square = 1.0L - cosine * cosine;
    if (square >= 0.0L) return std::sqrt(square);
    const Real beyond = (std::fabs(cosine) - 1.0L) * kmPerUnit;
    if (!(beyond <= TurningPointTolerance))
        throw OrbitDomainError("state to elements: the state at " + ShowReal(utc) + " lies " +
                               ShowReal(beyond) + " km beyond the " + what +
                               " of the intermediate orbit through it; it belongs to no orbit "
                               "of the theory");
    return 0.0L;
}

// An angle in degrees brought into 0..360 (a value of exactly 360 stays).
Real ReduceDegrees(Real angle) {
    while (angle < 0.0L) angle += 360.0L;
    while (angle > 360.0L) angle -= 360.0L;
    return angle;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

std::string ShowVector(const Vector3& v) {
    std::string text = "(";
    text += ShowReal(v.x());
    text += ", ";
    text += ShowReal(v.y());
    text += ", ";
    text += ShowReal(v.z());
    text += ")";
    return text;
}

// v - E from sin(v - E) and cos(v - E): the arc tangent of their ratio
// while cos(v - E) > 0, which holds for e up to about 0.94; beyond, near
// the perigee, v runs more than 90 degrees ahead of E (behind, after the
// perigee) and the arc tangent is taken into the half turn of the sine.
Real TrueMinusEccentric(Real sine, Real cosine) {
    const Real angle = std::atan(sine / cosine);
    if (cosine >= 0.0L) return angle;
    return sine >= 0.0L ? angle + Pi : angle - Pi;
}

// RefineElements works in equinoctial elements, which stay regular where
// the perigee (e -> 0) or the node (i -> 0, or 180 degrees for a retrograde
// orbit, with the retrograde factor I = -1) is undefined:
//   n, h = e sin(omega + I Omega), k = e cos(omega + I Omega),
//   p = tan(i/2)^I sin Omega, q = tan(i/2)^I cos Omega,
//   lambda = M + omega + I Omega (radians).
struct Equinoctial {
    Real value[6];  // n (rev/day), h, k, p, q, lambda
};

Equinoctial ToEquinoctial(const ElementSet& el, Real I) {
    const Real omega = el.perigee * DegreeToRadian;
    const Real node = el.node * DegreeToRadian;
    const Real i = el.inclination * DegreeToRadian;
    const Real varpi = omega + I * node;
    const Real t = I > 0.0L ? std::tan(i / 2.0L) : std::tan((Pi - i) / 2.0L);
    return {{el.meanMotion, el.eccentricity * std::sin(varpi), el.eccentricity * std::cos(varpi),
             t * std::sin(node), t * std::cos(node), el.meanAnomaly * DegreeToRadian + varpi}};
}

// The classical elements of q, each angle on the turn of the same angle of
// model (not reduced into 0..360: the degree factor of the elements,
// 0.017453292519943295, is short of pi/180 by 4.4e-17 of itself, so that
// M = 360 and M = 0 are angles 2.8e-16 rad apart, and the Newton steps must
// not jump between them).
ElementSet FromEquinoctial(const Equinoctial& q, Real I, const ElementSet& model) {
    const Real* v = q.value;
    const Real varpi = std::atan2(v[1], v[2]);
    const Real node = std::atan2(v[3], v[4]);
    const Real t = std::hypot(v[3], v[4]);
    const auto near = [](Real radians, Real modelDegrees) {
        return modelDegrees + std::remainder(radians - modelDegrees * DegreeToRadian, TwoPi) / DegreeToRadian;
    };
    ElementSet el = model;
    el.meanMotion = v[0];
    el.eccentricity = std::hypot(v[1], v[2]);
    el.inclination = (I > 0.0L ? 2.0L * std::atan(t) : Pi - 2.0L * std::atan(t)) / DegreeToRadian;
    el.node = near(node, model.node);
    el.perigee = near(varpi - I * node, model.perigee);
    el.meanAnomaly = near(v[5] - varpi, model.meanAnomaly);
    return el;
}

// The six components of a state difference, position in units of |r| and
// velocity in units of |v|.
struct ScaledState {
    Real value[6];
};

ScaledState Scaled(const PositionVelocity& s, Real rScale, Real vScale) {
    return {{s.position.x() / rScale, s.position.y() / rScale, s.position.z() / rScale,
             s.velocity.x() / vScale, s.velocity.y() / vScale, s.velocity.z() / vScale}};
}

Real Largest(const ScaledState& d) {
    Real m = 0.0L;
    for (const Real x : d.value) m = std::fmax(m, std::fabs(x));
    return m;
}

// Solves a x = b (6 x 6, row i of a is a[i]) by Gaussian elimination with
// partial pivoting; false when a is singular.
bool SolveSix(Real (&a)[6][6], Real (&b)[6]) {
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 6; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (!(std::fabs(a[pivot][col]) > 0.0L)) return false;
        if (pivot != col) {
            for (int k = 0; k < 6; ++k) std::swap(a[pivot][k], a[col][k]);
            std::swap(b[pivot], b[col]);
        }
        for (int row = col + 1; row < 6; ++row) {
            const Real f = a[row][col] / a[col][col];
            for (int k = col; k < 6; ++k) a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    for (int row = 5; row >= 0; --row) {
        Real sum = b[row];
        for (int k = row + 1; k < 6; ++k) sum -= a[row][k] * b[k];
        b[row] = sum / a[row][row];
    }
    for (const Real x : b)
        if (!std::isfinite(x)) return false;
    return true;
}

}  // namespace

PositionVelocity ElementsToState(const ElementSet& elements, Mjd utc) {
    if (!std::isfinite(elements.epoch) || !std::isfinite(elements.perigee) ||
        !std::isfinite(elements.node) || !std::isfinite(elements.meanAnomaly) ||
        !std::isfinite(elements.meanMotionRate) || !std::isfinite(utc))
        throw OrbitDomainError("elements to state: the epoch, the angles, the rate term or the time "
                               "is not a finite number");

    // 1. The intermediate orbit of i, e and n.
    IntermediateOrbit o;
    InitFromElements(elements.inclination, elements.eccentricity, elements.meanMotion, o);

    // 2-5. Mean anomaly and the two angles at utc.
    const Real dt = utc - elements.epoch;
    const Real ds = 86400.0L * dt;
    const Real M = elements.meanAnomaly * DegreeToRadianAsWritten + o.MDot * ds +
                   PiAsWritten * elements.meanMotionRate * (dt * dt);
    const Real W = elements.perigee * DegreeToRadianAsWritten + o.omegaDot * ds + HalfPiAsWritten;
    const Real N = elements.node * DegreeToRadianAsWritten + o.OmegaDot * ds;

    // 6. Fixed-point passes for E, v and u.
    const Real rootEpsilon = std::sqrt(1.0L - o.epsilon * o.epsilon);
    Real previousE = M;
    Real sE = std::sin(M);
    Real cE = std::cos(M);
    Real E = M;
    Real v = M;
    Real sinV = std::sin(M);
    Real cosV = std::cos(M);
    Real sinU = 0.0L;
    Real cosU = 1.0L;
    Real d = 0.0L, s2v = 0.0L, c2v = 0.0L, s4v = 0.0L, s2u = 0.0L;
    Real change = 0.0L;
    // Whether the passes made so far have settled E.
    const auto settled = [&](int passes) {
        return passes >= MinimumAnomalyPasses &&
               (change <= AnomalyTolerance ||
                (passes >= ClassicAnomalyPasses &&
                 change <= AnomalyRoundingUnits * std::numeric_limits<Real>::epsilon() * std::fabs(E)));
    };
    int passes = 0;
    for (int pass = 1; pass <= MaximumAnomalyPasses; ++pass) {
        // A non-finite change ends the passes; the state is then refused
        // as not finite below.
        if (settled(passes) || !std::isfinite(change)) break;
        // From the values at the start of the pass.
        d = v - M;
        s2v = 2.0L * sinV * cosV;
        c2v = cosV * cosV - sinV * sinV;
        s4v = 2.0L * s2v * c2v;
        s2u = 2.0L * sinU * cosU;
        const Real c2u = cosU * cosU - sinU * sinU;
        const Real s4u = 2.0L * s2u * c2u;
        const Real s3u = sinU * c2u + cosU * s2u;

        if (pass <= ClassicAnomalyPasses) {
            E = M + o.e_K * sE + o.k_M * d - o.M_1 * sinV - o.M_2 * s2v - o.M_u1 * sinU +
                o.M_u2 * s2u + o.M_u3 * s3u - o.M_u4 * s4u;
        } else {
            const Real A = M + (o.k_M * d - o.M_1 * sinV - o.M_2 * s2v - o.M_u1 * sinU + o.M_u2 * s2u +
                                o.M_u3 * s3u - o.M_u4 * s4u);
            E = A + SolveKeplerPart(A, o.e_K, previousE - A);
        }

        sE = std::sin(E);
        cE = std::cos(E);
        const Real f = 1.0L / (1.0L - o.epsilon * cE);
        sinV = rootEpsilon * f * sE;
        cosV = (cE - o.epsilon) * f;
        v = E + TrueMinusEccentric(sinV * cE - cosV * sE, cosV * cE + sinV * sE);

        const Real u = v + W + o.k_omega * d + o.v2 * s2v + o.v4 * s4v - o.u2 * s2u + o.u4 * s4u;
        sinU = std::sin(u);
        cosU = std::cos(u);

        change = std::fabs(previousE - E);
        previousE = E;
        passes = pass;
    }
    if (std::isfinite(change) && !settled(passes))
        throw OrbitDomainError("elements to state: the anomalies of the orbit of i = " +
                               ShowReal(elements.inclination) + " deg, e = " +
                               ShowReal(elements.eccentricity) + ", n = " + ShowReal(elements.meanMotion) +
                               " rev/day do not settle: after " + std::to_string(MaximumAnomalyPasses) +
                               " passes the eccentric anomaly still changes by " + ShowReal(change) +
                               " rad, more than the tolerance of 1e-15 rad");

    // 7. Position, from the final E, v, u and the d, s2v, c2v, s4v, s2u of
    // the start of the last pass.
    const Real c = o.c;
    const Real rho = o.aPrime * (1.0L - o.e * cE);
    const Real g = 1.0L / (1.0L - o.q2 * cosU);
    const Real eta = (o.q1 - o.sinI * cosU) * g;
    const Real P = rho * rho + c * c;
    const Real Q = 1.0L - eta * eta;
    const Real rc = std::sqrt(P * Q);
    const Real Y = o.q3 - o.cosI * cosU;
    const Real Z = 1.0L / std::sqrt(Y * Y + sinU * sinU);
    const Real s3v = sinV * c2v + cosV * s2v;
    const Real Np = N + o.k_Omega * d + o.Omega_u1 * sinU - o.Omega_u2 * s2u + o.Omega_1 * sinV +
                    o.Omega_2 * s2v + o.Omega_3 * s3v + o.Omega_4 * s4v;
    const Real cosN = std::cos(Np);
    const Real sinN = std::sin(Np);
    PositionVelocity state;
    Vector3& r = state.position;
    r(1) = rc * (sinU * Z * cosN - Y * Z * sinN);
    r(2) = rc * (sinU * Z * sinN + Y * Z * cosN);
    r(3) = rho * eta + c * o.sigma;

    // 8. Velocity.
    const Real D = 1.0L / (rho * rho + c * c * (eta * eta));
    const Real vFactor = rootEpsilon / (1.0L + o.epsilon * cosV);
    const Real rhoDot = o.aPrime * o.e * o.Lambda2 * D * (vFactor * vFactor) * sinV *
                        std::sqrt(1.0L - 8.0L * o.beta2 * (sinV * sinV));
    const Real etaDot = (o.sinI - o.q1 * o.q2) * o.Lambda1 * D * (g * g) * sinU *
                        std::sqrt(1.0L - 8.0L * o.beta1 * (cosU * cosU));
    const Real wDot = o.c3 / (P * Q);
    const Real kappa = rho * rhoDot / P - eta * etaDot / Q;
    Vector3& rDot = state.velocity;
    rDot(1) = r(1) * kappa - r(2) * wDot;
    rDot(2) = r(2) * kappa + r(1) * wDot;
    rDot(3) = rho * etaDot + rhoDot * eta;

    if (!Finite(state.position) || !Finite(state.velocity))
        throw OrbitDomainError("elements to state: the orbit of i = " + ShowReal(elements.inclination) +
                               " deg, e = " + ShowReal(elements.eccentricity) + ", n = " +
                               ShowReal(elements.meanMotion) +
                               " rev/day gives no finite state (it passes through the polar axis of "
                               "the two centres, 1 - eta^2 = " + ShowReal(Q) + ")");
    return state;
}

ElementSet StateToElements(Mjd utc, const Vector3& position, const Vector3& velocity) {
    if (!std::isfinite(utc) || !Finite(position) || !Finite(velocity))
        throw OrbitDomainError("state to elements: the epoch, position or velocity is not finite");

    const Real c = CentreDistance;
    const Real sigma = CentreShift;
    const Real mu = IntermediateOrbitGM;
    const Real x = position.x(), y = position.y(), z = position.z();
    const Real vx = velocity.x(), vy = velocity.y(), vz = velocity.z();

    // 1. Position from the centre of the two centres; squares and D.
    const Real zp = z - c * sigma;
    const Real R2 = x * x + y * y + zp * zp;
    const Real V2 = vx * vx + vy * vy + vz * vz;
    const Real Dp = x * vx + y * vy + zp * vz;

    // 2. Spheroidal coordinates.
    const Real R2c2 = R2 - c * c;
    const Real rho2 = (R2c2 + std::sqrt(R2c2 * R2c2 + 4.0L * (c * c) * (zp * zp))) / 2.0L;
    const Real rho = std::sqrt(rho2);
    if (!(rho > 0.0L))
        throw OrbitDomainError("state to elements: the position " + ShowVector(position) +
                               " km lies on the focal disc of the two centres (rho = 0)");
    const Real eta = zp / rho;

    // 3. The factor of the potential: 2U = W2 (rho - c sigma eta).
    const Real W2 = 2.0L * mu / (rho2 + c * c * (eta * eta));

    // 4. Signs of the rho- and eta-velocities.
    const Real Nrho = rho * Dp + c * c * eta * vz;
    const Real Neta = rho * vz - eta * Dp;

    // 5. First integrals.
    const Real h = V2 - (rho - c * sigma * eta) * W2;
    if (!(h < 0.0L))
        throw OrbitDomainError("state to elements: the state at " + ShowReal(utc) +
                               " is unbound (energy h = " + ShowReal(h) +
                               " km^2/s^2, not negative): position " + ShowVector(position) +
                               " km, velocity " + ShowVector(velocity) + " km/s");
    const Real c2 = Dp * Dp - R2 * V2 + c * c * (vz * vz) -
                    (rho * (c * c) * (eta * eta) + c * sigma * eta * rho2) * W2;
    const Real c3 = x * vy - vx * y;

    // 6. The intermediate orbit of the three integrals.
    IntermediateOrbit o;
    o.mu = mu;
    o.R = IntermediateOrbitRadius;
    o.c = c;
    o.sigma = sigma;
    o.h = h;
    o.c2 = c2;
    o.c3 = c3;
    InitFromConstants(o);
    ComputeCoefficients(o);
    const Real e = o.e;
    // The eta-motion must straddle the plane of the two centres (eta2 < 0 <
    // eta1): its limits are near q1 -/+ sin i, so sin i must exceed |q1|.
    // Closer to the equator the orbit has no node and the series of the
    // theory do not hold.
    if (!(o.sinI > std::fabs(o.q1)))
        throw OrbitDomainError("state to elements: the state at " + ShowReal(utc) +
                               " has a near-equatorial intermediate orbit (sin i = " +
                               ShowReal(o.sinI) + " does not exceed the offset |q1| = " +
                               ShowReal(std::fabs(o.q1)) +
                               " of its latitude motion): the orbit has no node");

    // 7. Eccentric anomaly.  An exactly circular intermediate orbit (e = 0,
    // which the integrals of a circular state give where 1 - e^2 rounds to
    // 1) has no perigee: the state is taken as its perigee (E = 0), so that
    // M and omega are defined; its elements rebuild the state like others.
    const Real cosE = e == 0.0L ? 1.0L : (1.0L - rho / o.aPrime) / e;
    Real sinE = e == 0.0L ? 0.0L : SineAtState(cosE, e * o.aPrime, "perigee or apogee", utc);
    if (Nrho < 0.0L) sinE = -sinE;
    const Real E = ArcTan2(sinE, cosE);

    // 8. True anomaly.
    const Real cosV = (cosE - o.epsilon) / (1.0L - o.epsilon * cosE);
    Real sinV = SineAtState(cosV, e * o.aPrime, "perigee or apogee", utc);
    if (Nrho < 0.0L) sinV = -sinV;
    // v on the revolution of E: both come from ArcTan2 (range -pi/2..3pi/2),
    // which cuts them at different places when E lies just past 270 deg
    // (cos E > 0 > cos v); d = v - M below must be the small periodic
    // difference, not a whole turn off.
    Real v = ArcTan2(sinV, cosV);
    if (v - E > Pi) v -= TwoPi;
    if (v - E < -Pi) v += TwoPi;

    // 9. Argument of the eta-motion.
    const Real divisor = o.sinI - eta * o.q2;
    const Real cosU = -(eta - o.q1) / divisor;
    Real sinU = SineAtState(cosU, std::fabs(divisor) * rho, "latitude limit", utc);
    if (Neta < 0.0L) sinU = -sinU;
    const Real u = ArcTan2(sinU, cosU);

    // 10. Multiple angles.
    const Real s2v = 2.0L * sinV * cosV;
    const Real c2v = cosV * cosV - sinV * sinV;
    const Real s4v = 2.0L * s2v * c2v;
    const Real s2u = 2.0L * sinU * cosU;
    const Real c2u = cosU * cosU - sinU * sinU;
    const Real s4u = 2.0L * s2u * c2u;
    const Real s3u = sinU * c2u + cosU * s2u;
    const Real s3v = s2v * cosV + c2v * sinV;

    // 11. Mean anomaly.
    const Real M = (E - o.e_K * sinE - o.k_M * v + o.M_1 * sinV + o.M_2 * s2v + o.M_u1 * sinU -
                    o.M_u2 * s2u - o.M_u3 * s3u + o.M_u4 * s4u) /
                   (1.0L - o.k_M);
    const Real d = v - M;

    // 12. Argument of perigee.
    const Real omega = u - v - o.k_omega * d - o.v2 * s2v - o.v4 * s4v + o.u2 * s2u - o.u4 * s4u -
                       HalfPiAsWritten;

    // 13. Node.
    const Real Y = o.q3 - o.cosI * cosU;
    const Real Omega = ArcTan2(y, x) - ArcTan2(Y, sinU) - o.k_Omega * d - o.Omega_1 * sinV -
                       o.Omega_2 * s2v - o.Omega_3 * s3v - o.Omega_4 * s4v - o.Omega_u1 * sinU +
                       o.Omega_u2 * s2u;

    // 14. Results.
    ElementSet elements;
    elements.epoch = utc;
    elements.perigee = ReduceDegrees(omega * RadianToDegreeAsWritten);
    elements.node = ReduceDegrees(Omega * RadianToDegreeAsWritten);
    elements.inclination = ArcTan2(o.sinI, o.cosI) * RadianToDegreeAsWritten;
    elements.eccentricity = e;
    elements.meanAnomaly = ReduceDegrees(M * RadianToDegreeAsWritten);
    // The mean motion of the energy, n_O, which is what ElementsToState takes
    // (InitFromElements builds the orbit from it).  Returning the rate of the
    // mean anomaly n_O/(1 - k_M) instead would make every round trip change
    // the orbit by k_M: centimetres of start error and an along-track drift
    // of decimetres per day in the prediction from the improved elements.
    elements.meanMotion = o.n * RevolutionPerRadianAsWritten * 86400.0L;
    elements.meanMotionRate = 0.0L;
    if (!std::isfinite(elements.perigee) || !std::isfinite(elements.node) ||
        !std::isfinite(elements.inclination) || !std::isfinite(elements.meanAnomaly) ||
        !std::isfinite(elements.meanMotion))
        throw OrbitDomainError("state to elements: the state at " + ShowReal(utc) +
                               " gives no finite elements (position " + ShowVector(position) +
                               " km, velocity " + ShowVector(velocity) + " km/s)");
    return elements;
}

ElementSet RefineElements(const ElementSet& elements, const Vector3& position, const Vector3& velocity) {
    const Mjd utc = elements.epoch;
    const Real rScale = Norm(position);
    const Real vScale = Norm(velocity);
    const ScaledState target = Scaled(PositionVelocity{position, velocity}, rScale, vScale);
    const auto residual = [&](const ElementSet& el) {
        ScaledState d = Scaled(ElementsToState(el, utc), rScale, vScale);
        for (int k = 0; k < 6; ++k) d.value[k] -= target.value[k];
        return d;
    };

    ElementSet best = elements;
    ScaledState bestResidual = residual(best);
    const Real I = elements.inclination > 90.0L ? -1.0L : 1.0L;
    for (int step = 1; step <= RefinementSteps && Largest(bestResidual) > RefinementTolerance; ++step) {
        // The Jacobian of the scaled state by central differences.
        const Equinoctial q = ToEquinoctial(best, I);
        Real jacobian[6][6];
        Real b[6];
        bool formed = true;
        for (int j = 0; j < 6 && formed; ++j) {
            const Real h = j == 0 ? RefinementDifferenceStep * q.value[0] : RefinementDifferenceStep;
            Equinoctial plus = q, minus = q;
            plus.value[j] += h;
            minus.value[j] -= h;
            try {
                const ScaledState a = residual(FromEquinoctial(plus, I, best));
                const ScaledState c = residual(FromEquinoctial(minus, I, best));
                for (int k = 0; k < 6; ++k) jacobian[k][j] = (a.value[k] - c.value[k]) / (2.0L * h);
            } catch (const OrbitDomainError&) {
                formed = false;  // a neighbour outside the domain (e within 1e-7 of 1)
            }
        }
        for (int k = 0; k < 6; ++k) b[k] = -bestResidual.value[k];
        if (!formed || !SolveSix(jacobian, b)) break;
        Equinoctial next = q;
        for (int j = 0; j < 6; ++j) next.value[j] += b[j];
        ElementSet candidate;
        ScaledState candidateResidual;
        try {
            candidate = FromEquinoctial(next, I, best);
            candidateResidual = residual(candidate);
        } catch (const OrbitDomainError&) {
            break;
        }
        // Steps go on while they shrink the difference; at the rounding they
        // do not, and the best elements so far stand.
        if (!(Largest(candidateResidual) < Largest(bestResidual))) break;
        best = candidate;
        bestResidual = candidateResidual;
    }
    // The angles into 0..360 as StateToElements returns them; an angle
    // that the steps moved just across 0 or 360 degrees then misses its
    // value by the 2.8e-16 rad of the degree factor.
    if (!(best == elements)) {
        best.perigee = ReduceDegrees(best.perigee);
        best.node = ReduceDegrees(best.node);
        best.meanAnomaly = ReduceDegrees(best.meanAnomaly);
        bestResidual = residual(best);
    }
    if (!(Largest(bestResidual) <= RefinementAcceptance)) {
        const PositionVelocity s = ElementsToState(best, utc);
        throw OrbitDomainError("refining elements: no elements of the intermediate orbit rebuild the state at " +
                               ShowReal(utc) + " (position " + ShowVector(position) + " km, velocity " +
                               ShowVector(velocity) + " km/s): the closest found are off by " +
                               ShowReal(Norm(s.position - position)) + " km and " +
                               ShowReal(Norm(s.velocity - velocity)) + " km/s");
    }
    return best;
}

}  // namespace orbitlib
