#include "orbitlib/forces/geopotential.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "orbitlib/forces/constants.h"

namespace orbitlib {
namespace {

// The recursions run one degree beyond the field (to 13) so that every
// degree up to 12 has its derivative of the next order at hand.
constexpr int Top = GravityFieldDegree + 1;

// Fixed factors of the Legendre recursion, (2n - 1)/n and (n - 1)/n, each
// rounded once to the arithmetic F of the recursion as the division at run
// time would be.
template <class F>
struct LegendreFactors {
    F first[Top + 1];
    F second[Top + 1];
};
template <class F>
constexpr LegendreFactors<F> MakeLegendreFactors() {
    LegendreFactors<F> f{};
    for (int n = 1; n <= Top; ++n) {
        f.first[n] = static_cast<F>(2 * n - 1) / static_cast<F>(n);
        f.second[n] = static_cast<F>(n - 1) / static_cast<F>(n);
    }
    return f;
}
template <class F>
constexpr LegendreFactors<F> Legendre = MakeLegendreFactors<F>();

// The whole numbers n + 1, n and 2n - 1 of the recursions, as doubles: they
// are exact in that format and convert exactly, and a double reaches the
// extended registers more cheaply than an integer or an extended real.
struct WholeFactors {
    double whole[Top + 2];  // n
    double odd[Top + 1];    // 2n - 1
};
constexpr WholeFactors MakeWholeFactors() {
    WholeFactors f{};
    for (int n = 0; n <= Top + 1; ++n) f.whole[n] = static_cast<double>(n);
    for (int n = 0; n <= Top; ++n) f.odd[n] = static_cast<double>(2 * n - 1);
    return f;
}
constexpr WholeFactors Whole = MakeWholeFactors();

// The field's gradient in the terrestrial frame at the body-fixed position
// p, km, in the arithmetic F (long double or double): the recursions over
// degree and order and the sum over the coefficients, each pair read in
// extended precision with its tidal increment and then rounded to F.
template <class F>
void FieldGradient(const GravityField& field, const TidalIncrements& tides, const F p[3], F gradient[3]) {
    int coefficientIndex = 1;
    F g[3] = {0.0L, 0.0L, 0.0L};
    const LegendreFactors<F>& legendre = Legendre<F>;

    // Geometry: 1/r, direction cosines and their gradients with respect to
    // the body-fixed coordinates.
    const F x = p[0];
    const F y = p[1];
    const F z = p[2];
    const F rho = std::sqrt(static_cast<F>(1.0L) / (x * x + y * y + z * z));
    const F rho3 = rho * rho * rho;
    const F s = x * rho;
    const F t = y * rho;
    const F u = z * rho;
    F gradRho[3];
    for (int j = 0; j < 3; ++j) gradRho[j] = -(p[j] * rho3);
    F gradS[3];
    F gradT[3];
    F gradU[3];
    for (int j = 0; j < 3; ++j) {
        gradS[j] = x * gradRho[j];
        gradT[j] = y * gradRho[j];
        gradU[j] = z * gradRho[j];
    }
    gradS[0] = gradS[0] + rho;
    gradT[1] = gradT[1] + rho;
    gradU[2] = gradU[2] + rho;

    // Radial terms W_n = (GM/r)(R/r)^n.
    F radialTerm[Top + 1];
    const F radius = static_cast<F>(EarthRadius);
    const F radiusRho = radius * rho;
    radialTerm[0] = 0.0L;
    radialTerm[1] = (static_cast<F>(EarthGM) * rho) * radiusRho;
    for (int n = 2; n <= Top; ++n) radialTerm[n] = radiusRho * radialTerm[n - 1];
    // Their gradients (n + 1) R W_(n-1) grad rho, the same for every order.
    F radialFactors[GravityFieldDegree + 1];
    for (int n = 2; n <= GravityFieldDegree; ++n) {
        const F radialFactor = static_cast<F>(Whole.whole[n + 1]) * radius * radialTerm[n - 1];
        radialFactors[n] = radialFactor;
    }
    // The coefficients of grad rho, grad u, grad s and grad t in the sum,
    // each gradient taken once at the end.
    F alongRho = 0.0L;
    F alongU = 0.0L;
    F alongSum[2] = {0.0L, 0.0L};

    // Legendre polynomials in u and their first derivatives (order 0).
    // Two rows that trade places from one order to the next (the terms of
    // order m are the slopes of order m - 1).
    F legendreRows[2][Top + 1];
    F* legendreTerm = legendreRows[0];
    F* legendreSlope = legendreRows[1];
    legendreTerm[0] = 0.0L;
    legendreSlope[0] = 0.0L;
    legendreTerm[1] = u;
    legendreTerm[2] = static_cast<F>(1.5L) * (u * u) - static_cast<F>(0.5L);
    legendreSlope[1] = 1.0L;
    legendreSlope[2] = static_cast<F>(3.0L) * u;
    for (int n = 3; n <= Top; ++n) {
        legendreTerm[n] =
            legendre.first[n] * u * legendreTerm[n - 1] - legendre.second[n] * legendreTerm[n - 2];
        legendreSlope[n] = static_cast<F>(Whole.whole[n]) * legendreTerm[n - 1] + u * legendreSlope[n - 1];
    }

    // (s + i t)^m and its partial derivatives with respect to s and t.
    F re = 1.0L;
    F im = 0.0L;
    F reS = 0.0L;
    F reT = 0.0L;
    F imS = 0.0L;
    F imT = 0.0L;

    for (int m = 0; m <= GravityFieldDegree; ++m) {
        const int q = (m < 2) ? 2 : m;
        if (m >= 1) {
            // d^m P_n/du^m becomes the term, d^(m+1) P_n/du^(m+1) the slope.
            std::swap(legendreTerm, legendreSlope);
            for (int n = 1; n <= q - 1; ++n) legendreSlope[n] = 0.0L;
            for (int n = q; n <= Top; ++n) {
                F slope = static_cast<F>(Whole.odd[n]) * legendreTerm[n - 1];
                if (n > q + 1) slope = slope + legendreSlope[n - 2];
                legendreSlope[n] = slope;
            }
            // Multiply the complex power by (s + i t).
            const F newRe = s * re - t * im;
            const F newIm = s * im + t * re;
            const F newReS = s * reS + re - t * imS;
            const F newReT = s * reT - t * imT - im;
            const F newImS = s * imS + im + t * reS;
            const F newImT = s * imT + t * reT + re;
            re = newRe;
            im = newIm;
            reS = newReS;
            reT = newReT;
            imS = newImS;
            imT = newImT;
        }

        if constexpr (std::is_same_v<F, Real>) {
            // In extended precision the sums over the degrees of this order
            // are taken first, separately for C and S, so that the complex
            // power and its slopes multiply them once per order; each of the
            // three sums runs on its own over the pairs of the order (read
            // once, with their tides), two running sums at a time: the
            // eight registers of the extended unit then hold them without
            // a store and a load per term.
            Real cs[GravityFieldDegree + 1][2];
            for (int n = q; n <= GravityFieldDegree; ++n) {
                coefficientIndex = coefficientIndex + 1;
                if (m == 0) {
                    cs[n][0] = field.ZonalCoefficients[coefficientIndex];
                    cs[n][1] = 0.0L;
                } else {
                    cs[n][0] = field.TesseralCosine[coefficientIndex];
                    cs[n][1] = field.TesseralSine[coefficientIndex];
                }
                AddTidalCorrection(tides, n, m, cs[n][0], cs[n][1]);
            }
            F radialC = 0.0L, radialS = 0.0L;  // sum of (n + 1) R W_(n-1) P  times C, S
            for (int n = q; n <= GravityFieldDegree; ++n) {
                const F ra = radialFactors[n] * legendreTerm[n];
                radialC += ra * cs[n][0];
                radialS += ra * cs[n][1];
            }
            F slopeC = 0.0L, slopeS = 0.0L;    // sum of W dP/du times C, S
            for (int n = q; n <= GravityFieldDegree; ++n) {
                const F ws = radialTerm[n] * legendreSlope[n];
                slopeC += ws * cs[n][0];
                slopeS += ws * cs[n][1];
            }
            F termC = 0.0L, termS = 0.0L;      // sum of W P times C, S
            for (int n = q; n <= GravityFieldDegree; ++n) {
                const F wa = radialTerm[n] * legendreTerm[n];
                termC += wa * cs[n][0];
                termS += wa * cs[n][1];
            }
            alongRho += re * radialC + im * radialS;
            alongU += re * slopeC + im * slopeS;
            alongSum[0] += reS * termC + imS * termS;
            alongSum[1] += reT * termC + imT * termS;
        } else {
            for (int n = q; n <= GravityFieldDegree; ++n) {
                const F w = radialTerm[n];
                const F a = legendreTerm[n];
                const F slope = legendreSlope[n];

                coefficientIndex = coefficientIndex + 1;
                Real cExtended;
                Real snExtended;
                if (m == 0) {
                    cExtended = field.ZonalCoefficients[coefficientIndex];
                    snExtended = 0.0L;
                } else {
                    cExtended = field.TesseralCosine[coefficientIndex];
                    snExtended = field.TesseralSine[coefficientIndex];
                }
                AddTidalCorrection(tides, n, m, cExtended, snExtended);
                const F c = static_cast<F>(cExtended);
                const F sn = static_cast<F>(snExtended);

                const F longitude = c * re + sn * im;
                const F alongS = c * reS + sn * imS;
                const F alongT = c * reT + sn * imT;
                const F wa = w * a;
                alongRho += radialFactors[n] * a * longitude;
                alongU += w * slope * longitude;
                alongSum[0] += wa * alongS;
                alongSum[1] += wa * alongT;
            }
        }
        if (m == 0) coefficientIndex = 0;
    }
    for (int j = 0; j < 3; ++j)
        g[j] = alongRho * gradRho[j] + alongU * gradU[j] + alongSum[0] * gradS[j] + alongSum[1] * gradT[j];
    for (int j = 0; j < 3; ++j) gradient[j] = g[j];
}

// The rotation in, the gradient in F, and the rotation back added term by
// term, both rotations in extended precision.
template <class F>
void AddFieldAcceleration(const GravityField& field, const TidalIncrements& tides, const Vector3& position,
                          const Matrix3& toTerrestrial, const Matrix3& toCelestial, Vector3& acceleration) {
    F p[3];
    for (int i = 0; i < 3; ++i) {
        Real sum = 0.0L;
        for (int j = 0; j < 3; ++j) sum += toTerrestrial.e[3 * i + j] * position.e[j];
        p[i] = static_cast<F>(sum);
    }
    F g[3];
    FieldGradient<F>(field, tides, p, g);
    for (int i = 0; i < 3; ++i) {
        Real sum = acceleration.e[i];
        for (int r = 0; r < 3; ++r) sum = sum + toCelestial.e[3 * i + r] * static_cast<Real>(g[r]);
        acceleration.e[i] = sum;
    }
}

}  // namespace

void GeopotentialAcceleration(const GravityField& field, const TidalIncrements& tides,
                              const Vector3& position, const Matrix3& toTerrestrial,
                              const Matrix3& toCelestial, Vector3& acceleration) {
    AddFieldAcceleration<Real>(field, tides, position, toTerrestrial, toCelestial, acceleration);
}

void GeopotentialAccelerationInDouble(const GravityField& field, const TidalIncrements& tides,
                                      const Vector3& position, const Matrix3& toTerrestrial,
                                      const Matrix3& toCelestial, Vector3& acceleration) {
    AddFieldAcceleration<double>(field, tides, position, toTerrestrial, toCelestial, acceleration);
}

}  // namespace orbitlib
