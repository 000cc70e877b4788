// The lunar series in the Delaunay arguments and the conversions from
// ecliptic coordinates of date to rectangular equatorial coordinates.

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"
#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/series_tables.h"
#include "orbitlib/ephemerides/sun_moon.h"

namespace orbitlib {

namespace {

// The largest multiplier of any argument in the three series.
constexpr auto LunarMultipliers = [](const LunarSeriesTerm& term) {
    return std::array<int, 4>{term.d, term.lPrime, term.l, term.f};
};
constexpr int LargestLunarMultiplier = std::max({LargestMultiplier(LunarParallaxTerms, LunarMultipliers),
                                                 LargestMultiplier(LunarLongitudeTerms, LunarMultipliers),
                                                 LargestMultiplier(LunarLatitudeTerms, LunarMultipliers)});

// The sine and cosine of d D + m l' + n l + f F of every term, from the
// multiples of the four arguments (the addition theorem, in that order).
class LunarArguments {
public:
    explicit LunarArguments(const FundamentalArgumentSet& a) : D_(a.D), lPrime_(a.lPrime), l_(a.l), F_(a.F) {}
    SineCosine operator()(const LunarSeriesTerm& term) const {
        SineCosine sc = D_[term.d];
        sc = AngleSum(sc, lPrime_[term.lPrime]);
        sc = AngleSum(sc, l_[term.l]);
        return AngleSum(sc, F_[term.f]);
    }

private:
    AngleMultiples<LargestLunarMultiplier> D_, lPrime_, l_, F_;
};

}  // namespace

FundamentalArgumentSet LongPeriodCorrections(Mjd tdb, FundamentalArgumentSet arguments) {
    const Real T = JulianCenturiesFromJ2000(tdb);
    Real S[std::size(LongPeriodArguments)];
    for (std::size_t k = 0; k < std::size(LongPeriodArguments); ++k)
        S[k] = Sin(LongPeriodArguments[k].phase + LongPeriodArguments[k].rate * T);

    const auto correction = [&S](const LongPeriodCorrectionRow& row) {
        Real sum = 0.0L;
        for (std::size_t k = 0; k < std::size(row.s); ++k) sum += row.s[k] * S[k];
        return sum * ArcsecondToRadian;
    };
    arguments.L += correction(LongPeriodCorrectionRows[0]);
    arguments.l += correction(LongPeriodCorrectionRows[1]);
    arguments.lPrime += correction(LongPeriodCorrectionRows[2]);
    arguments.F += correction(LongPeriodCorrectionRows[3]);
    arguments.D += correction(LongPeriodCorrectionRows[4]);
    return arguments;
}

EclipticPosition LunarSeries(Mjd tdb) { return LunarSeries(tdb, FundamentalArguments(tdb)); }

EclipticPosition LunarSeries(Mjd tdb, const FundamentalArgumentSet& arguments) {
    const FundamentalArgumentSet a = LongPeriodCorrections(tdb, arguments);

    const LunarArguments argument(a);
    Real sumP = 0.0L;
    for (const LunarSeriesTerm& term : LunarParallaxTerms) sumP += term.coefficient * argument(term).cos;
    Real sumL = 0.0L;
    for (const LunarSeriesTerm& term : LunarLongitudeTerms) sumL += term.coefficient * argument(term).sin;
    Real sumB = 0.0L;
    for (const LunarSeriesTerm& term : LunarLatitudeTerms) sumB += term.coefficient * argument(term).sin;

    EclipticPosition moon;
    moon.longitude = a.L + ArcsecondToRadian * sumL;
    moon.latitude = ArcsecondToRadian * sumB;
    moon.distance = ParallaxEarthRadius / ((LunarParallaxConstant + sumP) * ParallaxFactor);
    return moon;
}

Vector3 EclipticToEquatorial(Mjd tdb, Real longitude, Real latitude, Real r) {
    const Real eps = MeanObliquity(tdb);
    return EclipticToEquatorial(Cos(eps), Sin(eps), longitude, latitude, r);
}

Vector3 EclipticToEquatorial(Real ce, Real se, Real longitude, Real latitude, Real r) {
    const Real cb = Cos(latitude);
    const Real sb = Sin(latitude);
    const Real cl = Cos(longitude);
    const Real sl = Sin(longitude);
    return {r * cb * cl, r * (cb * sl * ce - sb * se), r * (cb * sl * se + sb * ce)};
}

Vector3 EclipticToCrs(Mjd tdb, Real longitude, Real latitude, Real r) {
    const Real eps = MeanObliquity(tdb);
    return EclipticToCrs(PrecessionMatrix(J2000, tdb), Cos(eps), Sin(eps), longitude, latitude, r);
}

Vector3 EclipticToCrs(const Matrix3& P, Real cosObliquity, Real sinObliquity, Real longitude, Real latitude,
                      Real r) {
    const Vector3 v = EclipticToEquatorial(cosObliquity, sinObliquity, longitude, latitude, r);
    Vector3 result;
    for (int i = 1; i <= 3; ++i) {
        Real sum = 0.0L;
        for (int j = 1; j <= 3; ++j) sum += P(j, i) * v(j);
        result(i) = sum;
    }
    return result;
}

}  // namespace orbitlib
