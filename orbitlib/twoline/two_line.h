// Two-line element sets: reading of the two lines into mean elements, and
// their propagation with the SGP4 (near-Earth) and SDP4 (deep-space) models
// of Spacetrack Report No. 3 (F. R. Hoots and R. L. Roehrich, "Models for
// Propagation of NORAD Element Sets", December 1980).
//
// Stored values are 64-bit reals (double); intermediate arithmetic is 80-bit
// extended (long double); the epoch and state handed back by
// StateFromTwoLineElements are extended.
//
// Typical use (one propagator for the whole run):
//
//     TwoLinePropagator propagator(InitTwoLineConstants());   // at start-up
//     TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
//     for (const auto& text : state.screenLines) { /* write text on the screen */ }
//     // state.epoch (Mjd, UTC), state.position (km), state.velocity (km/s)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/twoline/deep_space.h"
#include "orbitlib/twoline/two_line_helpers.h"

namespace orbitlib {

// Derived constants of the models, computed once at program start.
struct TwoLineConstants {
    double ke = 0.0;      // k_e = sqrt(1434962880 / a_E^3), Earth radii^1.5 per minute
    double qoms24 = 0.0;  // q0s^4 = 0.006584997024992416^4, Earth radii^4
};

// InitTwoLineConstants: the constants of the models,
//   k_e = sqrt(1434962880.0 / Cube(6378.135)),  q0s^4 = (0.006584997024992416)^4.
TwoLineConstants InitTwoLineConstants();

// The kept two-line set: each line cut to at most 69 characters.
struct TwoLineElementSet {
    std::string line1;
    std::string line2;
};
inline constexpr std::size_t TwoLineLength = 69;

// Fixed columns (first column counted from 1, width) of the fields read.
struct TwoLineField {
    int column;
    int width;
};
inline constexpr TwoLineField CatalogueNumberField{3, 5};      // line 1
inline constexpr TwoLineField EpochField{19, 14};              // line 1, YYDDD.DDDDDDDD
inline constexpr TwoLineField FirstRateField{34, 10};          // line 1, rev/day^2
inline constexpr TwoLineField SecondRateMantissaField{45, 6};  // line 1, times 1e-5
inline constexpr TwoLineField SecondRateExponentField{51, 2};  // line 1
inline constexpr TwoLineField DragMantissaField{54, 6};        // line 1, times 1e-5
inline constexpr TwoLineField DragExponentField{60, 2};        // line 1
inline constexpr TwoLineField ElementSetNumberField{66, 3};    // line 1
inline constexpr TwoLineField InclinationField{9, 8};          // line 2, degrees
inline constexpr TwoLineField NodeField{18, 8};                // line 2, degrees
inline constexpr TwoLineField EccentricityField{27, 7};        // line 2, times 1e-7
inline constexpr TwoLineField PerigeeField{35, 8};             // line 2, degrees
inline constexpr TwoLineField MeanAnomalyField{44, 8};         // line 2, degrees
inline constexpr TwoLineField MeanMotionField{53, 11};         // line 2, rev/day

// The mean elements of the kept set, in the units of the models, with the
// constants of the models and the flags that drive the set-up.
struct MeanElements {
    double meanAnomaly = 0.0;        // M0, radians
    double node = 0.0;               // right ascension of the node Omega0, radians
    double argumentOfPerigee = 0.0;  // omega0, radians
    double eccentricity = 0.0;       // e0
    double inclination = 0.0;        // i0, radians
    double meanMotion = 0.0;         // n0, radians per minute (as given in the set)
    double firstRate = 0.0;          // first rate term, radians per minute^2
    double secondRate = 0.0;         // second rate term, radians per minute^3
    double dragTerm = 0.0;           // B*, per Earth radius
    double epoch = 0.0;              // YYDDD.DDDDDDDD, UTC
    double epochJulianDate = 0.0;    // Julian date of the epoch (UTC)
    std::string catalogueNumber;     // line 1, columns 3-7
    std::string elementSetNumber;    // three digits
    std::int16_t initialise = 0;     // 1 after a parse; cleared by the model set-up
    std::int16_t deepSpace = 0;      // 1 when the period is 225 minutes or more
    double ke = 0.0;                 // constants of the models (TwoLineConstants)
    double qoms24 = 0.0;
    double daysSince1950 = 0.0;      // left by the deep-space set-up: epoch - 1950 Jan 0.0, days (UTC)
};

// Position (Earth radii) or velocity (Earth radii per minute) of the models:
// x, y, z and, in element 4, the magnitude (set by ToKilometres).  Elements
// are counted from 1.
struct FourVector {
    double e[4] = {0.0, 0.0, 0.0, 0.0};
    double& operator()(int i) { return e[i - 1]; }
    double operator()(int i) const { return e[i - 1]; }
};

// ToKilometres: position times 6378.135 (km), velocity times 6378.135/60
// (km/s), then element 4 of each = sqrt(x^2 + y^2 + z^2).
void ToKilometres(FourVector& position, FourVector& velocity);

// Kepler's equation of the models for E + omega: start from U, at most 10
// Newton passes
//   (E+w)_{i+1} = (E+w)_i + (U - ayN cos(E+w)_i + axN sin(E+w)_i - (E+w)_i)
//                           / (1 - ayN sin(E+w)_i - axN cos(E+w)_i),
// stopping as soon as the change is 1e-06 radians or less.
struct KeplerSolution {
    long double epw = 0.0L;     // E + omega, radians
    long double sinepw = 0.0L;  // its sine and cosine, from the last pass
    long double cosepw = 0.0L;
    int passes = 0;             // Newton passes made (1 to 10)
};
KeplerSolution SolveTwoLineKepler(long double capu, long double axn, long double ayn);

// Set-up values shared by both models (the report's derived quantities).
struct SecularSetup {
    double aodp = 0.0;    // a0'', original semi-major axis, Earth radii
    double xnodp = 0.0;   // n0'', original mean motion, radians per minute
    double perige = 0.0;  // perigee height, km
    double s4 = 0.0;      // s, density parameter (Earth radii) after the perigee adjustment
    double qoms24 = 0.0;  // (q0 - s)^4 after the perigee adjustment
    double cosio = 0.0;   // theta = cos i0
    double sinio = 0.0;
    double x3thm1 = 0.0;  // 3 theta^2 - 1
    double x1mth2 = 0.0;  // 1 - theta^2
    double x7thm1 = 0.0;  // 7 theta^2 - 1
    double eta = 0.0;     // eta = a0'' e0 xi
    double c1 = 0.0;      // C1 = B* C2
    double c4 = 0.0;
    double xmdot = 0.0;   // secular rate of M, radians per minute
    double omgdot = 0.0;  // secular rate of omega
    double xnodot = 0.0;  // secular rate of Omega
    double xnodcf = 0.0;  // drag coefficient of the node (of t^2)
    double t2cof = 0.0;   // 1.5 C1, coefficient of t^2 in the mean longitude
    double xlcof = 0.0;   // long-period coefficients
    double aycof = 0.0;
};

// Set-up values of the near-Earth model (SGP4).
struct NearEarthSetup : SecularSetup {
    double c3 = 0.0;
    double c5 = 0.0;
    double d2 = 0.0;
    double d3 = 0.0;
    double d4 = 0.0;
    double omgcof = 0.0;  // B* C3 cos omega0, drag coefficient of omega
    double xmcof = 0.0;   // drag coefficient of M
    double t3cof = 0.0;   // coefficients of t^3, t^4, t^5 in the mean longitude
    double t4cof = 0.0;
    double t5cof = 0.0;
    double delmo = 0.0;   // (1 + eta cos M0)^3
    double sinmo = 0.0;   // sin M0
    std::int16_t isimp = 0;  // simplified drag: perigee below 220 km
};

// Set-up values of the deep-space model (SDP4).
struct DeepSpaceSetup : SecularSetup {};

// The state at the epoch of a two-line set, as StateFromTwoLineElements
// hands it back.
struct TwoLineState {
    Mjd epoch = 0.0L;     // Julian date of the epoch less 2400000.5 (UTC)
    Vector3 position;     // km, in the models' own frame (true equator, mean equinox)
    Vector3 velocity;     // km/s, same frame
    ScreenLines screenLines;  // lines to be shown on the screen, in order
};

// The two-line subsystem: the kept set, its mean elements, the set-up of the
// model chosen for it and the state of the deep-space terms.  One object is
// made at program start from InitTwoLineConstants() and used for every set.
class TwoLinePropagator {
public:
    explicit TwoLinePropagator(const TwoLineConstants& constants);

    // StateFromTwoLineElements: keep the two lines (each cut to 69
    // characters), parse them, propagate to the set's own epoch (time since
    // epoch 0) and convert to km and km/s.
    //
    //   line1, line2  the two lines of the set (columns counted from 1)
    //   returns       epoch: Julian date of the two-line epoch - 2400000.5
    //                 (an Mjd, UTC); position (km) and velocity (km/s) in the
    //                 models' own frame, not rotated; the screen lines that
    //                 arose on the way.
    //
    // Throws OrbitDomainError when the mean motion of the set is not positive
    // (the models divide by it).
    TwoLineState StateFromTwoLineElements(std::string_view line1, std::string_view line2);

    // Keep a set (each line cut to 69 characters) without parsing it.
    void KeepTwoLineElementSet(std::string_view line1, std::string_view line2);

    // ParseTwoLineElements: fill the mean elements from the kept set (the set
    // number is always 1); raises the initialise flag and sets the
    // deep-space flag.  Throws OrbitDomainError for a mean motion that is not
    // positive, leaving the previous elements in place.
    void ParseTwoLineElements(int setNumber);

    // PropagateTwoLine: position (Earth radii) and velocity (Earth radii per
    // minute) at the Julian date utcJulianDate (UTC, the scale of the
    // set's epoch); the time since epoch is
    // (utcJulianDate - Julian date of the epoch) 1440 minutes.
    void PropagateTwoLine(double utcJulianDate, FourVector& position, FourVector& velocity);

    // The same for a time since epoch tsince given in minutes.
    void PropagateSinceEpoch(double tsince, FourVector& position, FourVector& velocity);

    const TwoLineElementSet& ElementSet() const { return set_; }
    const MeanElements& Elements() const { return elements_; }
    const NearEarthSetup& NearEarth() const { return nearEarth_; }
    const DeepSpaceSetup& DeepSpace() const { return deepSpace_; }
    const DeepSpaceTerms& DeepTerms() const { return deepTerms_; }

    // Screen lines collected since the last call of TakeScreenLines.
    const ScreenLines& PendingScreenLines() const { return screen_; }
    ScreenLines TakeScreenLines();

private:
    // The models: set-up when the initialise flag is set (then cleared),
    // then propagation to tsince (minutes).
    void NearEarthModel(double tsince, std::int16_t& initialise, FourVector& position,
                        FourVector& velocity);
    void DeepSpaceModel(double tsince, std::int16_t& initialise, FourVector& position,
                        FourVector& velocity);
    // Common part of the set-ups: a0'', n0'', perigee adjustments of s and
    // (q0 - s)^4, C1, C4 and the secular rates; returns C2's coefficient
    // (q0 - s)^4 xi^4 and the other values the near-Earth set-up reuses.
    struct SecularIntermediates {
        long double coef = 0.0L;   // (q0 - s)^4 xi^4
        long double coef1 = 0.0L;  // coef / (1 - eta^2)^3.5
        long double tsi = 0.0L;    // xi = 1 / (a0'' - s)
        long double eeta = 0.0L;   // e0 eta
        long double etasq = 0.0L;  // eta^2
        long double betao = 0.0L;  // beta0 = sqrt(1 - e0^2)
        long double betao2 = 0.0L; // beta0^2
        long double eosq = 0.0L;   // e0^2
        long double theta2 = 0.0L; // theta^2
        long double a3ovk2 = 0.0L; // A3,0 / k2 times a_E^3
    };
    SecularIntermediates SecularSetUp(SecularSetup& setup);

    TwoLineConstants constants_;
    TwoLineElementSet set_;
    MeanElements elements_;
    NearEarthSetup nearEarth_;
    DeepSpaceSetup deepSpace_;
    DeepSpaceTerms deepTerms_;
    ScreenLines screen_;
};

}  // namespace orbitlib
