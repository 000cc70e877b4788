#include "orbitlib/core/constants.h"
#include "orbitlib/forces/geopotential.h"

#include <cmath>
#include <cstdio>

#include "orbitlib/forces/constants.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

Real Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

// A frame of integration that differs from the terrestrial frame by a general
// rotation, so that the rotations in and out are exercised.
Matrix3 SomeRotation() {
    return MatrixProduct(RotationMatrix(3, 1.234L),
                         MatrixProduct(RotationMatrix(1, 0.4L), RotationMatrix(3, -0.3L)));
}

Vector3 Geopotential(const GravityField& field, const TidalIncrements& tides, const Vector3& r,
                     const Matrix3& m) {
    Vector3 a;
    GeopotentialAcceleration(field, tides, r, m, Transpose(m), a);
    return a;
}

// ---------------------------------------------------------------------------
// Independent potential: associated Legendre functions of sin(latitude) by the
// textbook recursions in degree, and cos/sin(m longitude) from the library's
// trigonometry, summed as V = (GM/r) sum (R/r)^n P_nm (C cos m lambda + S sin m lambda).

long double ReferencePotential(const GravityField& field, const TidalIncrements& tides,
                               const long double p[3]) {
    const long double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const long double u = p[2] / r;                                 // sin(latitude)
    const long double c = std::sqrt(p[0] * p[0] + p[1] * p[1]) / r;  // cos(latitude)
    const long double lambda = std::atan2(p[1], p[0]);
    long double legendre[13][13] = {};
    legendre[0][0] = 1.0L;
    for (int m = 1; m <= 12; ++m) legendre[m][m] = (2 * m - 1) * c * legendre[m - 1][m - 1];
    for (int m = 0; m <= 11; ++m) legendre[m + 1][m] = (2 * m + 1) * u * legendre[m][m];
    for (int m = 0; m <= 12; ++m)
        for (int n = m + 2; n <= 12; ++n)
            legendre[n][m] =
                ((2 * n - 1) * u * legendre[n - 1][m] - (n + m - 1) * legendre[n - 2][m]) / (n - m);
    long double sum = 0.0L;
    for (int n = 2; n <= 12; ++n) {
        long double inner = 0.0L;
        for (int m = 0; m <= n; ++m) {
            long double cnm = m == 0 ? field.ZonalCoefficients[n] : field.TesseralCosine[TesseralIndex(n, m)];
            long double snm = m == 0 ? 0.0L : field.TesseralSine[TesseralIndex(n, m)];
            if (n == 2) {
                cnm += tides.DeltaC[m];
                if (m > 0) snm += tides.DeltaS[m];
            }
            inner += legendre[n][m] * (cnm * std::cos(m * lambda) + snm * std::sin(m * lambda));
        }
        sum += std::pow(EarthRadius / r, n) * inner;
    }
    return EarthGM / r * sum;
}

// Gradient of the potential with respect to the frame-of-integration position,
// by the five-point central difference.  Step h = 1e-5 r: the truncation error
// (h n / r)^4 / 30 is below 1e-17 for n <= 12 and the rounding error of V
// (about 1e-18 relative) grows to at most ~1e-14 of the gradient.
Vector3 ReferenceAcceleration(const GravityField& field, const TidalIncrements& tides,
                              const Vector3& r, const Matrix3& m) {
    auto potential = [&](const Vector3& x) {
        const Vector3 p = MatrixTimesVector(m, x);
        return ReferencePotential(field, tides, p.e);
    };
    const long double h = 1e-5L * Length(r);
    Vector3 g;
    for (int j = 1; j <= 3; ++j) {
        auto shifted = [&](long double k) {
            Vector3 x = r;
            x(j) += k * h;
            return potential(x);
        };
        g(j) = (-shifted(2) + 8 * shifted(1) - 8 * shifted(-1) + shifted(-2)) / (12 * h);
    }
    return g;
}

// A field in which every coefficient contributes about equally (normalised
// size 1e-6, each value different, signs alternating), so that a coefficient
// read from the wrong element or with the wrong Legendre factor shows.
GravityField FlatSpectrumField() {
    GravityField field;
    auto factorial = [](int k) {
        long double f = 1.0L;
        for (int i = 2; i <= k; ++i) f *= i;
        return f;
    };
    int k = 0;
    for (int n = 2; n <= 12; ++n) {
        for (int m = 0; m <= n; ++m) {
            ++k;
            const long double scale =
                std::sqrt((m == 0 ? 1.0L : 2.0L) * (2 * n + 1) * factorial(n - m) / factorial(n + m));
            const long double c = 1e-6L * (1.0L + k / 100.0L) * (k % 2 ? 1 : -1) * scale;
            const long double s = 1e-6L * (0.5L + k / 150.0L) * (k % 3 ? -1 : 1) * scale;
            if (m == 0) {
                field.ZonalCoefficients[n] = c;
            } else {
                field.TesseralCosine[TesseralIndex(n, m)] = c;
                field.TesseralSine[TesseralIndex(n, m)] = s;
            }
        }
    }
    return field;
}

Vector3 FromLatitudeLongitude(Real radius, Real latitudeDeg, Real longitudeDeg) {
    const Real phi = latitudeDeg * Pi / 180;
    const Real lambda = longitudeDeg * Pi / 180;
    return Vector3(radius * std::cos(phi) * std::cos(lambda), radius * std::cos(phi) * std::sin(lambda),
                   radius * std::sin(phi));
}

struct Place {
    Real radius, latitude, longitude;
    const char* why;
};
const Place Places[] = {
    {6878.0L, 37.0L, 141.0L, "low orbit, mid latitude"},
    {7200.0L, -63.0L, -20.0L, "low orbit, southern high latitude"},
    {26560.0L, 12.0L, 250.0L, "navigation-satellite height"},
    {42164.0L, 0.1L, 75.0L, "geostationary height, near the equator"},
    {7000.0L, 89.95L, 33.0L, "near the north pole"},
    {12000.0L, -89.9L, 200.0L, "near the south pole"},
};

}  // namespace

TEST(Geopotential, ZonalTwoAloneIsTheClosedJ2Form) {
    GravityField field;
    const Real j2 = 1.082636023e-3L;
    field.ZonalCoefficients[2] = -j2;
    const Matrix3 identity = Matrix3::Identity();
    const Vector3 positions[] = {FromLatitudeLongitude(7000, 30, 10), FromLatitudeLongitude(26560, -55, 200),
                                 Vector3(0, 0, 8000), Vector3(42164, 0, 0)};
    for (const Vector3& p : positions) {
        const Vector3 g = Geopotential(field, TidalIncrements{}, p, identity);
        const Real r = Length(p);
        const Real s = p(1) / r, t = p(2) / r, u = p(3) / r;
        const Real k = -1.5L * j2 * (EarthGM / (r * r)) * std::pow(EarthRadius / r, 2);
        const Vector3 expected(k * (1 - 5 * u * u) * s, k * (1 - 5 * u * u) * t, k * (3 - 5 * u * u) * u);
        // Both forms are a few roundings in extended precision (about 1e-19
        // each): 1e-16 of the magnitude leaves a wide margin.
        for (int i = 1; i <= 3; ++i)
            EXPECT_VVD(g(i), expected(i), 1e-16L * Length(expected), "closed J2 form");
    }
}

TEST(Geopotential, PolarAxisIsRegularAndOrderOneActsHorizontally) {
    // With only C21 and S21 the potential is 3 GM R^2 z (C21 x + S21 y) / r^5,
    // whose gradient on the polar axis is 3 GM R^2 (z/r) / r^4 (C21, S21, 0).
    GravityField field;
    field.TesseralCosine[1] = -2.41399954e-10L;
    field.TesseralSine[1] = 1.54309997e-9L;
    for (const Real z : {7000.0L, -9000.0L}) {
        const Vector3 g = Geopotential(field, TidalIncrements{}, Vector3(0, 0, z), Matrix3::Identity());
        const Real r = std::fabs(z);
        const Real k = 3 * EarthGM * EarthRadius * EarthRadius * (z / r) / (r * r * r * r);
        // A handful of roundings on each side: 1e-16 relative.
        EXPECT_VVD(g(1), k * field.TesseralCosine[1], 1e-16L * std::fabs(k * field.TesseralSine[1]), "C21 on the pole");
        EXPECT_VVD(g(2), k * field.TesseralSine[1], 1e-16L * std::fabs(k * field.TesseralSine[1]), "S21 on the pole");
        EXPECT_EQ(g(3), 0.0L) << "C21, S21 give no radial term on the axis";
    }
    // The whole field on the axis: finite, and equal to its independent value.
    const GravityField full = LoadGravityField();
    const Vector3 pole(0, 0, 7000);
    const Vector3 g = Geopotential(full, TidalIncrements{}, pole, Matrix3::Identity());
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(std::isfinite(g(i)));
    const Vector3 reference = ReferenceAcceleration(full, TidalIncrements{}, pole, Matrix3::Identity());
    EXPECT_LT(Length(g - reference), 1e-12L * Length(reference)) << "full field on the polar axis";
}

TEST(Geopotential, AddsToTheAccelerationItIsGiven) {
    const GravityField field = LoadGravityField();
    const Matrix3 m = SomeRotation();
    const Vector3 r = FromLatitudeLongitude(7000, 20, 40);
    Vector3 once;
    GeopotentialAcceleration(field, TidalIncrements{}, r, m, Transpose(m), once);
    Vector3 twice = once;
    GeopotentialAcceleration(field, TidalIncrements{}, r, m, Transpose(m), twice);
    const Vector3 offset(1.0L, -2.0L, 3.0L);
    Vector3 shifted = offset;
    GeopotentialAcceleration(field, TidalIncrements{}, r, m, Transpose(m), shifted);
    for (int i = 1; i <= 3; ++i) {
        // Only the final additions round differently: a few units of 1e-19.
        EXPECT_VVD(twice(i), 2 * once(i), 1e-18L * Length(once), "second call doubles");
        EXPECT_VVD(shifted(i) - offset(i), once(i), 1e-18L, "added to what it holds");
    }
}

TEST(Geopotential, WholeFieldAgreesWithTheNumericalGradientOfItsPotential) {
    // The accepted error is 1e-12 of the field's acceleration: the reference
    // gradient is good to ~1e-14 (see ReferenceAcceleration) and the
    // recursions lose only a few roundings of 1e-19.
    struct Field { GravityField field; TidalIncrements tides; const char* why; };
    TidalIncrements tides;
    tides.DeltaC[0] = 3.1e-9L;
    tides.DeltaC[1] = -1.7e-9L;
    tides.DeltaC[2] = 2.3e-9L;
    tides.DeltaS[1] = 0.9e-9L;
    tides.DeltaS[2] = -1.2e-9L;
    const Field fields[] = {
        {LoadGravityField(), TidalIncrements{}, "the 12 x 12 model"},
        {LoadGravityField(), tides, "the 12 x 12 model with tidal increments"},
        {FlatSpectrumField(), TidalIncrements{}, "every coefficient of equal weight"},
    };
    const Matrix3 m = SomeRotation();
    for (const Field& f : fields) {
        for (const Place& place : Places) {
            const Vector3 terrestrial = FromLatitudeLongitude(place.radius, place.latitude, place.longitude);
            const Vector3 r = MatrixTimesVector(Transpose(m), terrestrial);
            const Vector3 g = Geopotential(f.field, f.tides, r, m);
            const Vector3 reference = ReferenceAcceleration(f.field, f.tides, r, m);
            EXPECT_LT(Length(g - reference), 1e-12L * Length(reference))
                << f.why << ", " << place.why << ": relative difference "
                << orbittest::Show(Length(g - reference) / Length(reference));
        }
    }
}

TEST(Geopotential, OrdersAndDegreesAreEachReadOnce) {
    // A single non-zero coefficient: the acceleration must be that pair's
    // alone, for the first and last pairs of each order (which exercise the
    // start at max(m, 2) and order 12 with degree 12 only).
    const Matrix3 m = SomeRotation();
    const Vector3 r = MatrixTimesVector(Transpose(m), FromLatitudeLongitude(8000, 25, 60));
    for (int order = 1; order <= 12; ++order) {
        for (const int degree : {order < 2 ? 2 : order, 12}) {
            for (const bool sine : {false, true}) {
                GravityField field;
                (sine ? field.TesseralSine : field.TesseralCosine)[TesseralIndex(degree, order)] = 1e-9L;
                const Vector3 g = Geopotential(field, TidalIncrements{}, r, m);
                const Vector3 reference = ReferenceAcceleration(field, TidalIncrements{}, r, m);
                EXPECT_LT(Length(g - reference), 1e-12L * Length(reference))
                    << "n " << degree << " m " << order << (sine ? " S" : " C");
            }
        }
    }
}

// The recursions in double against those in extended precision, over
// states from a low orbit to beyond the geostationary one, in frames turned
// every way and with tidal increments: the field's acceleration within
// 1e-14 of its size (the bound stated with GeopotentialAccelerationInDouble;
// some 2.3e-15 found),
// what it adds to a given acceleration the same way.
TEST(Geopotential, FieldInDoubleWithinItsBoundOfTheExtendedOne) {
    const GravityField field = LoadGravityField();
    TidalIncrements tides;
    tides.DeltaC[0] = 3.1e-9L;
    tides.DeltaC[1] = -2.0e-10L;
    tides.DeltaC[2] = 1.1e-9L;
    tides.DeltaS[1] = 4.0e-10L;
    tides.DeltaS[2] = -7.0e-10L;
    struct Shell {
        Real radius;  // km
        const char* what;
    };
    const Shell shells[] = {{6628.0L, "250 km"},      {7178.0L, "800 km"},   {12000.0L, "medium"},
                            {26560.0L, "GPS"},        {29600.0L, "Galileo"}, {42164.0L, "geostationary"},
                            {80000.0L, "beyond"}};
    unsigned long long state = 0x9e3779b97f4a7c15ULL;
    const auto uniform = [&state] {  // in [-1, 1)
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<Real>(state >> 11) / 4503599627370496.0L - 1.0L;
    };
    for (const Shell& shell : shells) {
        Real worst = 0.0L;
        for (int k = 0; k < 400; ++k) {
            Vector3 direction(uniform(), uniform(), uniform());
            if (k < 4) direction = Vector3(0.0L, 0.0L, k % 2 == 0 ? 1.0L : -1.0L);  // the poles
            const Vector3 r = (shell.radius / Length(direction)) * direction;
            const Matrix3 m = MatrixProduct(RotationMatrix(3, 3.0L * uniform()),
                                            MatrixProduct(RotationMatrix(1, 3.0L * uniform()),
                                                          RotationMatrix(3, 3.0L * uniform())));
            Vector3 extended;
            Vector3 inDouble;
            GeopotentialAcceleration(field, tides, r, m, Transpose(m), extended);
            GeopotentialAccelerationInDouble(field, tides, r, m, Transpose(m), inDouble);
            worst = std::fmax(worst, Length(inDouble - extended) / Length(extended));
            // Added to what the acceleration holds (the central term's size).
            const Vector3 central = (-EarthGM / (shell.radius * shell.radius * shell.radius)) * r;
            Vector3 sum = central;
            GeopotentialAccelerationInDouble(field, tides, r, m, Transpose(m), sum);
            EXPECT_LE(Length((sum - central) - inDouble), 1e-18L * Length(central)) << shell.what;
        }
        std::printf("field in double, %-13s largest relative difference %.2Le\n", shell.what, worst);
        EXPECT_LE(worst, 1e-14L) << shell.what;
        EXPECT_GT(worst, 0.0L) << shell.what << ": the double arithmetic is taken";
    }
}
