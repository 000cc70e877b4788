#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/core/trigonometry.h"

#include <array>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/nutation_series.h"
#include "orbitlib/frames/truncation.h"

namespace orbitlib {

namespace {

inline constexpr long double DegreesPerTurn = 360.0L;

// Julian centuries from J2000.0 on the scale of epoch.
Real CenturiesFromJ2000(Mjd epoch) { return (epoch - J2000) / DaysPerJulianCentury; }

// IAU 1976 precession (Lieske et al. 1977), arcseconds.
inline constexpr long double ZetaRate = 2306.2181L;
inline constexpr long double ZetaRateT = 1.39656L;
inline constexpr long double ZetaRateT2 = -0.000139L;
inline constexpr long double ZetaTau2 = 0.30188L;
inline constexpr long double ZetaTau2T = -0.000344L;
inline constexpr long double ZetaTau3 = 0.017998L;
inline constexpr long double ThetaRate = 2004.3109L;
inline constexpr long double ThetaRateT = -0.8533L;
inline constexpr long double ThetaRateT2 = -0.000217L;
inline constexpr long double ThetaTau2 = 0.42665L;
inline constexpr long double ThetaTau2T = 0.000217L;
inline constexpr long double ThetaTau3 = 0.041833L;
inline constexpr long double ZTau2 = 1.09468L;
inline constexpr long double ZTau2T = 0.000066L;
inline constexpr long double ZTau3 = 0.018203L;

// IAU 1976 mean obliquity, arcseconds.
inline constexpr long double Obliquity0 = 84381.448L;
inline constexpr long double ObliquityT = -46.815L;
inline constexpr long double ObliquityT2 = -0.00059L;
inline constexpr long double ObliquityT3 = 0.001813L;

// A Delaunay argument: degrees, degrees per century, per century^2, ^3.
struct ArgumentPolynomial {
    long double constant;
    long double t1;
    long double t2;
    long double t3;
};
inline constexpr ArgumentPolynomial MoonMeanLongitude = {218.3164325L, 481267.8812772222L, -0.00161167L, 5.28e-06L};
inline constexpr ArgumentPolynomial MoonMeanAnomaly = {134.96298139L, 477198.8673980556L, 0.00869722L, 1.778e-05L};
inline constexpr ArgumentPolynomial SunMeanAnomaly = {357.52772333L, 35999.05034L, -0.00016028L, -3.33e-06L};
inline constexpr ArgumentPolynomial MoonArgumentOfLatitude = {93.27191028L, 483202.0175380555L, -0.0036825L, 3.06e-06L};
inline constexpr ArgumentPolynomial MoonMeanElongation = {297.85036306L, 445267.11148L, -0.00191417L, 5.28e-06L};

// The polynomial at T = centuries (Julian centuries from J2000.0 on the
// scale of the epoch of the arguments) in degrees, reduced by whole turns
// (the turn count truncated toward zero to 16 bits, so a negative value
// stays negative), in radians.
Real ReducedArgument(const ArgumentPolynomial& p, Real centuries) {
    const Real x = p.constant + p.t1 * centuries + p.t2 * centuries * centuries +
                   p.t3 * centuries * centuries * centuries;
    const Real n = TruncateToInt16(x / DegreesPerTurn);
    return (x - DegreesPerTurn * n) * DegreeToRadianAsWritten;
}

}  // namespace

PrecessionAngleSet PrecessionAngles(Mjd epoch0, Mjd epoch) {
    const Real T = CenturiesFromJ2000(epoch0);
    const Real tau = (epoch - epoch0) / DaysPerJulianCentury;
    const Real tau2 = tau * tau;
    const Real tau3 = tau2 * tau;
    const Real rate = ZetaRate + ZetaRateT * T + ZetaRateT2 * T * T;
    PrecessionAngleSet a;
    a.zeta = rate * tau + (ZetaTau2 + ZetaTau2T * T) * tau2 + ZetaTau3 * tau3;
    a.theta = (ThetaRate + ThetaRateT * T + ThetaRateT2 * T * T) * tau - (ThetaTau2 + ThetaTau2T * T) * tau2 -
              ThetaTau3 * tau3;
    a.z = rate * tau + (ZTau2 + ZTau2T * T) * tau2 + ZTau3 * tau3;
    return a;
}

Matrix3 PrecessionMatrix(Mjd epoch0, Mjd epoch) {
    const PrecessionAngleSet a = PrecessionAngles(epoch0, epoch);
    const Matrix3 inner =
        MatrixProduct(RotationMatrix(2, ArcsecondToRadian * a.theta), RotationMatrix(3, -ArcsecondToRadian * a.zeta));
    return MatrixProduct(RotationMatrix(3, -ArcsecondToRadian * a.z), inner);
}

Real MeanObliquity(Mjd epoch) {
    const Real T = CenturiesFromJ2000(epoch);
    return (Obliquity0 + ObliquityT * T + ObliquityT2 * T * T + ObliquityT3 * T * T * T) * ArcsecondToRadian;
}

FundamentalArgumentSet FundamentalArguments(Mjd epoch) {
    const Real T = CenturiesFromJ2000(epoch);
    FundamentalArgumentSet a;
    a.L = ReducedArgument(MoonMeanLongitude, T);
    a.l = ReducedArgument(MoonMeanAnomaly, T);
    a.lPrime = ReducedArgument(SunMeanAnomaly, T);
    a.F = ReducedArgument(MoonArgumentOfLatitude, T);
    a.D = ReducedArgument(MoonMeanElongation, T);
    return a;
}

NutationAngles Nutation(Mjd epoch) { return Nutation(epoch, FundamentalArguments(epoch)); }

namespace {

// The largest multiplier of any argument in the series (4, of F and D).
constexpr int LargestNutationMultiplier = LargestMultiplier(NutationSeries, [](const NutationTerm& term) {
    return std::array<int, 5>{term.omega, term.l, term.lPrime, term.F, term.D};
});

}  // namespace

NutationAngles Nutation(Mjd epoch, const FundamentalArgumentSet& a) {
    const Real T = CenturiesFromJ2000(epoch);
    const Real omega = a.L - a.F;
    // Each term's sine and cosine from the multiples of the five arguments.
    using Multiples = AngleMultiples<LargestNutationMultiplier>;
    const Multiples multiple[5] = {Multiples(omega), Multiples(a.l), Multiples(a.lPrime), Multiples(a.F),
                                   Multiples(a.D)};
    Real dpsi = 0.0L;
    Real deps = 0.0L;
    for (const NutationTerm& term : NutationSeries) {
        SineCosine sc = multiple[0][term.omega];
        sc = AngleSum(sc, multiple[1][term.l]);
        sc = AngleSum(sc, multiple[2][term.lPrime]);
        sc = AngleSum(sc, multiple[3][term.F]);
        sc = AngleSum(sc, multiple[4][term.D]);
        dpsi += (term.A + term.APrime * T) * sc.sin;
        deps += (term.B + term.BPrime * T) * sc.cos;
    }
    NutationAngles n;
    n.longitude = dpsi * ArcsecondToRadian;
    n.obliquity = deps * ArcsecondToRadian;
    return n;
}

Matrix3 NutationMatrix(Real dpsi, Real deps, Real eps0) {
    const Matrix3 inner = MatrixProduct(RotationMatrix(3, -dpsi), RotationMatrix(1, eps0));
    return MatrixProduct(RotationMatrix(1, -(eps0 + deps)), inner);
}

}  // namespace orbitlib
