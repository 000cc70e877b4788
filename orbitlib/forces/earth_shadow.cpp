#include "orbitlib/forces/earth_shadow.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"

namespace orbitlib {
namespace {

// (1 - cos x) / 2 without the cancellation of 1 - cos x for small x.
Real HalfVersine(Real x) {
    const Real s = std::sin(0.5L * x);
    return s * s;
}

// Whether the satellite is in full sunlight by a clear margin, c > a + b
// (the angles of ShadowAngles), from cosines alone: cos c against
// cos(a + b) = cos a cos b - sin a sin b with sin a = SunRadius / |s - r|
// and sin b = EarthRadius / |r|.  Most evaluations lie far from the shadow,
// and this takes them without the inverse sines and the arc tangent.  The
// margin of 1e-9 in the cosine (some 4e-9 rad of the angles, at the 14
// degrees of a + b of a navigation orbit and more elsewhere) lies far
// above the rounding of either form, so where it answers true the angles
// give c > a + b too, and the results are the same bits; near a boundary
// it answers false and the angles decide.
bool ClearlySunlit(const Vector3& position, const Vector3& sun) {
    const Vector3 toSun = sun - position;
    const Real toSunLength = Norm(toSun);
    const Real r = Norm(position);
    const Real sinA = SunRadius / toSunLength;
    const Real sinB = EarthRadius / r;
    if (sinB >= 1.0L || sinA >= 1.0L) return false;
    const Real cosSum = std::sqrt((1.0L - sinA) * (1.0L + sinA)) * std::sqrt((1.0L - sinB) * (1.0L + sinB)) - sinA * sinB;
    // cos c, c the angle between the directions to the Sun and to the
    // Earth's centre (-position).
    const Real cosC = -Dot(toSun, position) / (toSunLength * r);
    return cosC < cosSum - 1e-9L;
}

}  // namespace

ShadowGeometry ShadowAngles(const Vector3& position, const Vector3& sun) {
    const Vector3 toSun = sun - position;
    const Vector3 toEarth = (-1.0L) * position;
    const Real earthRatio = EarthRadius / Norm(position);
    ShadowGeometry g;
    g.sunRadius = std::asin(SunRadius / Norm(toSun));
    g.earthRadius = earthRatio >= 1.0L ? HalfPi : std::asin(earthRatio);
    g.separation = std::atan2(Norm(Cross(toSun, toEarth)), Dot(toSun, toEarth));
    return g;
}

Real SunlitFraction(const Vector3& position, const Vector3& sun) {
    if (ClearlySunlit(position, sun)) return 1.0L;
    const ShadowGeometry g = ShadowAngles(position, sun);
    const Real a = g.sunRadius;
    const Real b = g.earthRadius;
    const Real c = g.separation;
    if (c >= a + b) return 1.0L;
    if (c <= b - a) return 0.0L;
    const Real sunCap = HalfVersine(a);
    if (c <= a - b) return 1.0L - HalfVersine(b) / sunCap;

    // Half-angle formulas of the triangle (Sun centre, Earth centre, rim
    // crossing) with sides a, b, c; the differences are taken from the sides
    // themselves, so each factor is accurate when it approaches zero.
    const Real s = 0.5L * (a + b + c);
    const Real sinS = std::sin(s);
    const Real sinSA = std::sin(std::max(0.0L, 0.5L * (b + c - a)));
    const Real sinSB = std::sin(std::max(0.0L, 0.5L * (a + c - b)));
    const Real sinSC = std::sin(std::max(0.0L, 0.5L * (a + b - c)));
    const Real alpha = 2.0L * std::atan2(std::sqrt(sinSA * sinSC), std::sqrt(sinS * sinSB));
    const Real beta = 2.0L * std::atan2(std::sqrt(sinSB * sinSC), std::sqrt(sinS * sinSA));
    const Real piMinusGamma = 2.0L * std::atan2(std::sqrt(sinS * sinSC), std::sqrt(sinSA * sinSB));
    // Lens area A / 2 over the Sun's cap area / 2 = 2 pi (1 - cos a) / 2.
    const Real halfLens = piMinusGamma - alpha * std::cos(a) - beta * std::cos(b);
    const Real fraction = 1.0L - halfLens / (TwoPi * sunCap);
    return std::clamp(fraction, 0.0L, 1.0L);
}

Real PenumbraMargin(const Vector3& position, const Vector3& sun) {
    const ShadowGeometry g = ShadowAngles(position, sun);
    return g.separation - (g.sunRadius + g.earthRadius);
}

Real UmbraMargin(const Vector3& position, const Vector3& sun) {
    const ShadowGeometry g = ShadowAngles(position, sun);
    return g.separation - (g.earthRadius - g.sunRadius);
}

std::optional<Real> FirstShadowCrossing(Real h, Real minimumOffset, const Vector3& sun0, const Vector3& sun1,
                                        const std::function<Vector3(Real)>& positionAt) {
    const auto sunAt = [&](Real s) {
        const Real f = s / h;
        return Vector3(sun0(1) + f * (sun1(1) - sun0(1)), sun0(2) + f * (sun1(2) - sun0(2)),
                       sun0(3) + f * (sun1(3) - sun0(3)));
    };
    // Both margins at s: their product with the margins at another offset
    // is negative where one of them changed sign in between.
    struct Margins {
        Real penumbra;
        Real umbra;
    };
    // Only the signs of the margins matter: in clear sunlight both are
    // positive (the umbra margin exceeds the penumbra margin by twice the
    // Sun's radius).
    const auto marginsAt = [&](Real s) {
        const Vector3 r = positionAt(s);
        const Vector3 sun = sunAt(s);
        if (ClearlySunlit(r, sun)) return Margins{1.0L, 1.0L};
        return Margins{PenumbraMargin(r, sun), UmbraMargin(r, sun)};
    };
    const auto crossed = [](const Margins& a, const Margins& b) {
        return (a.penumbra < 0.0L) != (b.penumbra < 0.0L) || (a.umbra < 0.0L) != (b.umbra < 0.0L);
    };
    Real low = minimumOffset;
    Margins atLow = marginsAt(low);
    const int samples = static_cast<int>(std::ceil((h - low) / ShadowSampling));
    for (int i = 1; i <= samples; ++i) {
        const Real high = i == samples ? h : low + ShadowSampling;
        const Margins atHigh = marginsAt(high);
        if (crossed(atLow, atHigh)) {
            // Bisection: low keeps the side of the step start.
            Real a = low, b = high;
            while (b - a > ShadowBoundaryTolerance) {
                const Real middle = 0.5L * (a + b);
                if (crossed(atLow, marginsAt(middle))) {
                    b = middle;
                } else {
                    a = middle;
                }
            }
            // A crossing near the step's end is left there.
            if (h - b < minimumOffset) return std::nullopt;
            return b;
        }
        low = high;
        atLow = atHigh;
    }
    return std::nullopt;
}

}  // namespace orbitlib
