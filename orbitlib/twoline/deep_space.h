// The deep-space terms of the SDP4 model (Spacetrack Report No. 3, after
// Hujsak 1979): lunar-solar secular and long-period periodic perturbations
// and the geopotential resonance of one-day (synchronous) and half-day
// orbits, integrated numerically in steps of 720 minutes.
//
// Stored values are 64-bit reals; intermediate arithmetic is extended.
#pragma once

#include <cstdint>

#include "orbitlib/twoline/two_line_helpers.h"

namespace orbitlib {

struct MeanElements;

// What the deep-space set-up takes from the SDP4 set-up besides the mean
// elements (the report's arguments of the set-up entry).
struct DeepSpaceInitArguments {
    double eqsq = 0.0;    // e0^2
    double siniq = 0.0;   // sin i0
    double cosiq = 0.0;   // cos i0
    double rteqsq = 0.0;  // sqrt(1 - e0^2)
    double ao = 0.0;      // a0'', Earth radii
    double cosq2 = 0.0;   // cos^2 i0
    double sinomo = 0.0;  // sin omega0
    double cosomo = 0.0;  // cos omega0
    double bsq = 0.0;     // 1 - e0^2
    double xlldot = 0.0;  // secular rate of M, radians per minute
    double omgdt = 0.0;   // secular rate of omega
    double xnodot = 0.0;  // secular rate of Omega
    double xnodp = 0.0;   // n0'', radians per minute
};

// Everything the deep-space terms keep between calls.
struct DeepSpaceState {
    // Epoch values.
    double thgr = 0.0;    // Greenwich sidereal angle at epoch, radians
    double eq = 0.0;      // e0
    double xnq = 0.0;     // n0''
    double aqnv = 0.0;    // 1 / a0''
    double xqncl = 0.0;   // i0
    double xmao = 0.0;    // M0
    double xpidot = 0.0;  // rate of omega + Omega
    double omegaq = 0.0;  // omega0
    double omgdt = 0.0;   // secular rate of omega
    double siniq = 0.0;
    double cosiq = 0.0;

    // Lunar terms, kept from one set-up to the next while the day is the same.
    bool haveLunarDay = false;
    double preep = 0.0;   // day (days since 1900 January 0.5, UTC) of the last lunar set-up
    double zmol = 0.0;    // mean anomaly of the Moon at epoch
    double zmos = 0.0;    // mean anomaly of the Sun at epoch
    double zcosil = 0.0, zsinil = 0.0, zsinhl = 0.0, zcoshl = 0.0;
    double zcosgl = 0.0, zsingl = 0.0;

    // Solar (s) and lunar secular rates, radians (or 1) per minute.
    double sse = 0.0, ssi = 0.0, ssl = 0.0, ssh = 0.0, ssg = 0.0;
    // Solar periodic amplitudes.
    double se2 = 0.0, si2 = 0.0, sl2 = 0.0, sgh2 = 0.0, sh2 = 0.0;
    double se3 = 0.0, si3 = 0.0, sl3 = 0.0, sgh3 = 0.0, sh3 = 0.0;
    double sl4 = 0.0, sgh4 = 0.0;
    // Lunar periodic amplitudes.
    double ee2 = 0.0, e3 = 0.0, xi2 = 0.0, xi3 = 0.0, xl2 = 0.0, xl3 = 0.0, xl4 = 0.0;
    double xgh2 = 0.0, xgh3 = 0.0, xgh4 = 0.0, xh2 = 0.0, xh3 = 0.0;

    // Resonance.
    std::int16_t iresfl = 0;  // 1: resonance terms are integrated
    std::int16_t isynfl = 0;  // 1: synchronous (one-day) resonance, else half-day
    double del1 = 0.0, del2 = 0.0, del3 = 0.0;             // synchronous coefficients
    double d2201 = 0.0, d2211 = 0.0, d3210 = 0.0, d3222 = 0.0, d4410 = 0.0;  // half-day
    double d4422 = 0.0, d5220 = 0.0, d5232 = 0.0, d5421 = 0.0, d5433 = 0.0;
    double xlamo = 0.0;   // resonance angle at epoch
    double xfact = 0.0;   // rate of the resonance angle less the mean motion
    // Integrator: current time (minutes since the epoch), mean longitude and
    // mean motion and the derivatives evaluated last.
    double atime = 0.0;
    double xli = 0.0;
    double xni = 0.0;
    double xldot = 0.0;
    double xndot = 0.0;
    double xnddt = 0.0;

    // Periodic terms of the last evaluation.
    double savtsn = 1.0e20;  // time of the last periodic evaluation, minutes since the epoch
    double pe = 0.0;         // eccentricity term
    double pinc = 0.0;       // inclination term
    double pl = 0.0;         // mean-anomaly term
    double sghs = 0.0, shs = 0.0;  // solar argument-of-perigee and node terms
    double sghl = 0.0, shl = 0.0;  // lunar argument-of-perigee and node terms
    int periodicEvaluations = 0;   // how many times the periodic terms were computed
};

// The deep-space terms in their three phases.  One object lives in the
// two-line propagator for the whole run, so that the lunar terms survive from
// one set-up to the next.
class DeepSpaceTerms {
public:
    // DeepSpaceInit: set-up for the elements; stores the days since 1950 of
    // the epoch (UTC) in elements.daysSince1950.  Empties the periodic-terms
    // cache and restarts the resonance integrator at epoch.
    void DeepSpaceInit(MeanElements& elements, const DeepSpaceInitArguments& arguments);

    // DeepSpaceSecular: at tsince (minutes since the epoch) add the
    // lunar-solar secular terms to the mean anomaly xll, argument of perigee
    // omgasm and node xnodes (radians, after the secular gravity and drag
    // update), and give the eccentricity em, inclination xinc and mean
    // motion xn (radians per minute); for resonant orbits xll and xn come
    // from the resonance integration.
    void DeepSpaceSecular(double tsince, double& xll, double& omgasm, double& xnodes, double& em,
                          double& xinc, double& xn);

    // DeepSpacePeriodic: at tsince add the lunar-solar periodic terms to em,
    // xinc, omgasm, xnodes and xll.  The terms are recomputed only when
    // tsince is 30 minutes or more from the last evaluation.
    void DeepSpacePeriodic(double tsince, double& em, double& xinc, double& omgasm, double& xnodes,
                           double& xll);

    const DeepSpaceState& State() const { return s_; }

private:
    // One evaluation of the resonance rates at the integrator's state.
    void ResonanceRates();
    DeepSpaceState s_;
};

}  // namespace orbitlib
