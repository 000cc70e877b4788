#include "orbitlib/forces/conventional_tides.h"

#include <cmath>

#include "orbitlib/forces/constants.h"

namespace orbitlib {

Real LegendreNormalisation(int n, int m) {
    // (n - m)! / (n + m)! as the product of 1/k for k = n - m + 1 .. n + m.
    Real ratio = 1.0L;
    for (int k = n - m + 1; k <= n + m; ++k) ratio /= static_cast<Real>(k);
    const Real orderFactor = m == 0 ? 1.0L : 2.0L;
    return std::sqrt(orderFactor * static_cast<Real>(2 * n + 1) * ratio);
}

void AddConventionalBodyTide(const Vector3& terrestrial, Real massRatio, TidalIncrements& increments,
                             const DegreeTwoLoveNumbers& k) {
    const Real x = terrestrial.e[0];
    const Real y = terrestrial.e[1];
    const Real z = terrestrial.e[2];
    // Latitude and longitude of the body in the terrestrial frame.
    const Real d = std::sqrt(x * x + y * y + z * z);
    const Real sinPhi = z / d;
    const Real rho = std::sqrt(x * x + y * y);
    const Real cosPhi = rho / d;
    const Real cosLambda = x / rho;
    const Real sinLambda = y / rho;
    const Real cos2Lambda = cosLambda * cosLambda - sinLambda * sinLambda;
    const Real sin2Lambda = 2.0L * sinLambda * cosLambda;
    // (k2m/5) mu (R/d)^3 per order.
    const Real ratio = EarthRadius / d;
    const Real cube = massRatio * (ratio * ratio * ratio);
    const Real f0 = k.k20 / 5.0L * cube;
    const Real f1 = k.k21 / 5.0L * cube;
    const Real f2 = k.k22 / 5.0L * cube;

    // Fully normalised Legendre functions of degree 2.
    const Real sqrt5 = std::sqrt(5.0L);
    const Real sqrt15 = std::sqrt(15.0L);
    const Real p20 = sqrt5 * (1.5L * sinPhi * sinPhi - 0.5L);
    const Real p21 = sqrt15 * sinPhi * cosPhi;
    const Real p22 = 0.5L * sqrt15 * cosPhi * cosPhi;

    // Normalised increments, each turned into the field's convention.
    const Real n20 = LegendreNormalisation(2, 0);
    const Real n21 = LegendreNormalisation(2, 1);
    const Real n22 = LegendreNormalisation(2, 2);
    increments.DeltaC[0] += n20 * (f0 * p20);
    increments.DeltaC[1] += n21 * (f1 * p21 * cosLambda);
    increments.DeltaS[1] += n21 * (f1 * p21 * sinLambda);
    increments.DeltaC[2] += n22 * (f2 * p22 * cos2Lambda);
    increments.DeltaS[2] += n22 * (f2 * p22 * sin2Lambda);
}

TidalIncrements ConventionalTides(const Vector3& moonTerrestrial, const Vector3& sunTerrestrial,
                                  const DegreeTwoLoveNumbers& k) {
    TidalIncrements increments;
    // The field is zero-tide: take out the time average of the zonal tide,
    // A0 H0 k20 (PermanentTideC20 holds it for k20 = 0.3; the ratio is 1
    // exactly for that value).
    increments.DeltaC[0] = LegendreNormalisation(2, 0) * (PermanentTideC20 * (k.k20 / LoveNumberK2));
    AddConventionalBodyTide(moonTerrestrial, MoonEarthMassRatio, increments, k);
    AddConventionalBodyTide(sunTerrestrial, SunEarthMassRatio, increments, k);
    return increments;
}

}  // namespace orbitlib
