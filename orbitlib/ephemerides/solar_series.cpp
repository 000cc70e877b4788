// The solar series: Keplerian motion of the Earth-Sun orbit with the
// perturbations by Venus, Mars, Jupiter, Saturn and the Moon.

#include <array>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"
#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/series_tables.h"
#include "orbitlib/ephemerides/sun_moon.h"

namespace orbitlib {

namespace {

// The largest multiplier of any argument of the planetary terms (8, of Mars).
constexpr int LargestSolarMultiplier = LargestMultiplier(SolarPerturbationTerms, [](const SolarPerturbationTerm& term) {
    return std::array<int, 5>{term.m, term.v, term.ma, term.j, term.s};
});

}  // namespace

EclipticPosition SolarSeries(Mjd tdb) {
    const Real T = JulianCenturiesFromJ2000(tdb);

    // Mean anomalies of the Earth's orbit and of the planets, radians.
    const Real V = TwoPiAsWritten * Frac(0.1387306L + 162.5485917L * T);
    const Real M = TwoPiAsWritten * Frac(0.9931266L + 99.9973604L * T);
    const Real Ma = TwoPiAsWritten * Frac(0.054325L + 53.1666028L * T);
    const Real J = TwoPiAsWritten * Frac(0.055175L + 8.4293972L * T);
    const Real S = TwoPiAsWritten * Frac(0.88165L + 3.3938722L * T);

    // Lunar arguments: mean elongation, mean anomaly, argument of latitude.
    const Real D = TwoPiAsWritten * Frac(0.8274L + 1236.8531L * T);
    const Real A = TwoPiAsWritten * Frac(0.3749L + 1325.5524L * T);
    const Real U = TwoPiAsWritten * Frac(0.2591L + 1342.2278L * T);

    Real dL = 0.0L;
    Real dR = 0.0L;
    Real dB = 0.0L;
    // Each term's sine and cosine of m M + v V + ma Ma + j J + s S from the
    // multiples of the five arguments (the addition theorem, in that order).
    const AngleMultiples<LargestSolarMultiplier> multipleM(M), multipleV(V), multipleMa(Ma), multipleJ(J),
        multipleS(S);
    for (const SolarPerturbationTerm& term : SolarPerturbationTerms) {
        const Real f = term.power == 0 ? 1.0L : term.power == 1 ? T : T * T;
        SineCosine sc = multipleM[term.m];
        sc = AngleSum(sc, multipleV[term.v]);
        sc = AngleSum(sc, multipleMa[term.ma]);
        sc = AngleSum(sc, multipleJ[term.j]);
        sc = AngleSum(sc, multipleS[term.s]);
        const Real c = sc.cos;
        const Real s = sc.sin;
        dL += (term.longitudeCos * c + term.longitudeSin * s) * f;
        dR += (term.distanceCos * c + term.distanceSin * s) * f;
        dB += (term.latitudeCos * c + term.latitudeSin * s) * f;
    }

    // Perturbations by the Moon.
    dL += 6.45L * Sin(D) - 0.42L * Sin(D - A) + 0.18L * Sin(D + A) + 0.17L * Sin(D - M) -
          0.06L * Sin(D + M);
    dR += 30.76L * Cos(D) - 3.06L * Cos(D - A) + 0.85L * Cos(D + A) - 0.58L * Cos(D + M) +
          0.57L * Cos(D - M);
    dB += 0.576L * Sin(U);

    // Long-period terms.
    dL += 6.4L * Sin(TwoPiAsWritten * (0.6983L + 0.0561L * T)) +
          1.87L * Sin(TwoPiAsWritten * (0.5764L + 0.4174L * T)) +
          0.27L * Sin(TwoPiAsWritten * (0.4189L + 0.3306L * T)) +
          0.2L * Sin(TwoPiAsWritten * (0.3581L + 2.4814L * T));

    EclipticPosition sun;
    sun.longitude = TwoPiAsWritten * Frac(M / TwoPiAsWritten + 0.7859453L + ((6191.2L + 1.1L * T) * T + dL) / 1296000.0L);
    sun.distance = 1.0001398L - 7e-07L * T + 1e-06L * dR;
    sun.latitude = ArcsecondToRadian * dB;
    return sun;
}

}  // namespace orbitlib
