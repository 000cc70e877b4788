#include "orbitlib/forces/conventional_tides.h"

#include <cmath>
#include <string>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/tides.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

Real Degrees(Real deg) { return deg * Pi / 180; }

Vector3 Spherical(Real distance, Real latitudeDeg, Real longitudeDeg) {
    const Real phi = Degrees(latitudeDeg), lambda = Degrees(longitudeDeg);
    return {distance * std::cos(phi) * std::cos(lambda), distance * std::cos(phi) * std::sin(lambda),
            distance * std::sin(phi)};
}

// The potential of degree-2 increments at a point, divided by EarthGM,
// written from the field's definition with its unnormalised functions
// P20 = 3/2 u^2 - 1/2, P21 = 3 u sqrt(1 - u^2), P22 = 3 (1 - u^2).
Real IncrementPotential(const TidalIncrements& t, const Vector3& point) {
    const Real r = Norm(point);
    const Real u = point.z() / r;
    const Real lambda = std::atan2(point.y(), point.x());
    const Real p[3] = {1.5L * u * u - 0.5L, 3 * u * std::sqrt(1 - u * u), 3 * (1 - u * u)};
    Real sum = 0;
    for (int m = 0; m <= 2; ++m) sum += p[m] * (t.DeltaC[m] * std::cos(m * lambda) + t.DeltaS[m] * std::sin(m * lambda));
    return (1 / r) * (EarthRadius / r) * (EarthRadius / r) * sum;
}

// The tidal potential of one body in closed form, divided by EarthGM:
//   k2 mu (1/r_b) (R/r_b)^2 (R/r)^3 P2(cos psi).
Real ClosedFormPotential(const Vector3& body, Real massRatio, const Vector3& point) {
    const Real rb = Norm(body), r = Norm(point);
    const Real cosPsi = Dot(body, point) / (rb * r);
    return LoveNumberK2 * massRatio / rb * std::pow(EarthRadius / rb, 2) * std::pow(EarthRadius / r, 3) *
           (1.5L * cosPsi * cosPsi - 0.5L);
}

}  // namespace

TEST(ConventionalTides, PotentialIsTheAdditionTheoremForm) {
    struct Geometry { Vector3 moon, sun; const char* why; };
    const Geometry geometries[] = {
        {Spherical(384400, 0, 0), Spherical(1.496e8L, 0, 90), "both bodies on the equator"},
        {Spherical(370000, 28.5L, -40), Spherical(1.471e8L, -23.4L, 200), "Moon north, Sun at the solstice"},
        {Spherical(405000, -18.2L, 133), Spherical(1.521e8L, 11.0L, -75), "Moon south, Sun in spring"},
    };
    const Vector3 points[] = {Spherical(26560, 0, 0), Spherical(26560, 55, 120), Spherical(7000, -80, -10),
                              Spherical(42164, 0.1L, 75), Spherical(6378.1363L, 89.9L, 300)};
    for (const Geometry& g : geometries) {
        TidalIncrements t = ConventionalTides(g.moon, g.sun);
        // The time-varying part alone: without the constant zero-tide term.
        t.DeltaC[0] -= std::sqrt(5.0L) * PermanentTideC20;
        for (const Vector3& p : points) {
            const Real expected =
                ClosedFormPotential(g.moon, MoonEarthMassRatio, p) + ClosedFormPotential(g.sun, SunEarthMassRatio, p);
            const Real scale = std::fabs(ClosedFormPotential(g.moon, MoonEarthMassRatio, Norm(p) / Norm(g.moon) * g.moon));
            EXPECT_VVD(IncrementPotential(t, p), expected, 1e-15L * scale, g.why);
        }
        // One body at a time, so that neither can stand in for the other.
        TidalIncrements moonOnly;
        AddConventionalBodyTide(g.moon, MoonEarthMassRatio, moonOnly);
        const Vector3 p = points[1];
        const Real scale = std::fabs(ClosedFormPotential(g.moon, MoonEarthMassRatio, Norm(p) / Norm(g.moon) * g.moon));
        EXPECT_VVD(IncrementPotential(moonOnly, p), ClosedFormPotential(g.moon, MoonEarthMassRatio, p),
                   1e-15L * scale, g.why);
    }
}

TEST(ConventionalTides, ClassicIncrementsLackTheOrderFactor) {
    // The classic tide omits (2 - delta_0m) (2 - m)! / (2 + m)!: its
    // increments are 0.2, 0.6 and 2.4 times the conventional ones.
    const Real ratio[3] = {0.2L, 0.6L, 2.4L};
    for (const Vector3& body : {Spherical(380000, 21, 57), Spherical(1.5e8L, -17, -143)}) {
        TidalIncrements classic, conventional;
        AddBodyTide(body, MoonEarthMassRatio, classic);
        AddConventionalBodyTide(body, MoonEarthMassRatio, conventional);
        for (int m = 0; m <= 2; ++m) {
            EXPECT_VVD(classic.DeltaC[m], ratio[m] * conventional.DeltaC[m], 1e-18L * std::fabs(classic.DeltaC[m]), "C");
            EXPECT_VVD(classic.DeltaS[m], ratio[m] * conventional.DeltaS[m], 1e-18L * std::fabs(classic.DeltaS[m]) + 1e-40L, "S");
        }
        EXPECT_EQ(conventional.DeltaS[0], 0.0L) << "there is no S20";
    }
}

TEST(ConventionalTides, PermanentTermCancelsTheMeanZonalTide) {
    // The field is zero-tide, so over the mean orbits of the Sun and the
    // Moon the C20 increment must average to zero.  Sun: circle in the
    // ecliptic (obliquity 23.44 degrees); Moon: circle inclined 5.145 degrees
    // to the ecliptic, averaged over its node.  Each radius is a sqrt(1 - e^2),
    // whose inverse cube is the time mean of 1/r^3 on the ellipse.  The
    // equatorial coordinates stand in for terrestrial ones: C20 depends on
    // the declination alone.
    const Real obliquity = Degrees(23.44L), tilt = Degrees(5.145L);
    const Real sunRadius = AstronomicalUnit * std::sqrt(1 - 0.0167L * 0.0167L);
    const Real moonRadius = 384400 * std::sqrt(1 - 0.0549L * 0.0549L);
    const Matrix3 toEquator = Transpose(RotationMatrix(1, obliquity));
    const int longitudes = 360, nodes = 72;
    Real sum = 0;
    int count = 0;
    for (int j = 0; j < nodes; ++j) {
        const Matrix3 orbit = MatrixProduct(toEquator, Transpose(MatrixProduct(
                                  RotationMatrix(1, tilt), RotationMatrix(3, TwoPi * (j + 0.5L) / nodes))));
        for (int k = 0; k < longitudes; ++k) {
            const Real l = TwoPi * (k + 0.5L) / longitudes;
            const Real ls = TwoPi * (count + 0.5L) / (nodes * longitudes);
            const Vector3 moon = MatrixTimesVector(orbit, Vector3(moonRadius * std::cos(l), moonRadius * std::sin(l), 0));
            const Vector3 sun = MatrixTimesVector(toEquator, Vector3(sunRadius * std::cos(ls), sunRadius * std::sin(ls), 0));
            sum += ConventionalTides(moon, sun).DeltaC[0];
            ++count;
        }
    }
    const Real permanent = std::sqrt(5.0L) * PermanentTideC20;
    // The mean without the correction is about -permanent (a wrong sign
    // doubles it); on these mean orbits what is left is some 0.02 percent.
    EXPECT_VVD(sum / count, 0.0L, 0.005L * permanent, "mean C20 increment of a zero-tide field");
}

TEST(ConventionalTides, NormalisationGivesUnitMeanSquare) {
    // N_nm P_nm(sin phi) cos(m lambda) has mean square 1 over the sphere:
    // N^2 (1/2) integral of P_nm(u)^2 du, times 1/2 for m > 0 (the mean of
    // cos^2).  The unnormalised functions are written out for n = 2, 3.
    struct Case { int n, m; Real (*p)(Real); };
    const Case cases[] = {
        {2, 0, [](Real u) { return 1.5L * u * u - 0.5L; }},
        {2, 1, [](Real u) { return 3 * u * std::sqrt(1 - u * u); }},
        {2, 2, [](Real u) { return 3 * (1 - u * u); }},
        {3, 0, [](Real u) { return 2.5L * u * u * u - 1.5L * u; }},
        {3, 1, [](Real u) { return 1.5L * (5 * u * u - 1) * std::sqrt(1 - u * u); }},
        {3, 2, [](Real u) { return 15 * u * (1 - u * u); }},
        {3, 3, [](Real u) { return 15 * (1 - u * u) * std::sqrt(1 - u * u); }},
    };
    for (const Case& c : cases) {
        // Simpson's rule: the squares are polynomials of degree 2n in u, so
        // 2000 intervals leave some 2e-11.
        const int intervals = 2000;
        const Real h = 2.0L / intervals;
        Real integral = c.p(-1) * c.p(-1) + c.p(1) * c.p(1);
        for (int k = 1; k < intervals; ++k) {
            const Real u = -1 + k * h;
            integral += (k % 2 == 1 ? 4 : 2) * c.p(u) * c.p(u);
        }
        integral *= h / 3;
        const Real n = LegendreNormalisation(c.n, c.m);
        EXPECT_VVD(n * n * 0.5L * integral * (c.m > 0 ? 0.5L : 1.0L), 1.0L, 1e-10L,
                   "degree " + std::to_string(c.n) + " order " + std::to_string(c.m));
    }
    EXPECT_VVD(LegendreNormalisation(2, 0), std::sqrt(5.0L), 1e-18L, "N20");
    EXPECT_VVD(LegendreNormalisation(2, 2), std::sqrt(5.0L / 12), 1e-18L, "N22");
}

TEST(ConventionalTides, PerOrderLoveNumbers) {
    // Order by order, the addition theorem splits P2(cos psi) into
    //   sum_m (2 - delta_0m) (2 - m)! / (2 + m)! P2m(u_b) P2m(u) cos m (lambda - lambda_b),
    // and the order m carries k2m.  With every k2m = 0.3 the increments are
    // those of the one Love number, bit for bit.
    const auto orderPotential = [](const Vector3& body, Real massRatio, const Vector3& point, int m) {
        const auto p = [](int order, Real u) {
            return order == 0 ? 1.5L * u * u - 0.5L : order == 1 ? 3 * u * std::sqrt(1 - u * u) : 3 * (1 - u * u);
        };
        const Real factor[3] = {1.0L, 2.0L / 6.0L, 2.0L / 24.0L};
        const Real rb = Norm(body), r = Norm(point);
        const Real dl = std::atan2(point.y(), point.x()) - std::atan2(body.y(), body.x());
        return massRatio / rb * std::pow(EarthRadius / rb, 2) * std::pow(EarthRadius / r, 3) * factor[m] *
               p(m, body.z() / rb) * p(m, point.z() / r) * std::cos(m * dl);
    };
    const Vector3 moon = Spherical(370000, 28.5L, -40), sun = Spherical(1.471e8L, -23.4L, 200);
    struct Case { DegreeTwoLoveNumbers k; const char* why; };
    const Case cases[] = {
        {PerOrderLoveNumbers, "IERS 2010 values"},
        {{0.3L, 0.0L, 0.0L}, "the zonal order alone"},
        {{0.0L, 0.3L, 0.0L}, "the tesseral order alone"},
        {{0.0L, 0.0L, 0.3L}, "the sectorial order alone"},
    };
    for (const Case& c : cases) {
        TidalIncrements t = ConventionalTides(moon, sun, c.k);
        t.DeltaC[0] -= std::sqrt(5.0L) * PermanentTideC20 * (c.k.k20 / 0.3L);  // A0 H0 k20
        const Real k[3] = {c.k.k20, c.k.k21, c.k.k22};
        for (const Vector3& p : {Spherical(26560, 55, 120), Spherical(7000, -80, -10), Spherical(42164, 0.1L, 75)}) {
            Real expected = 0;
            for (int m = 0; m <= 2; ++m)
                expected += k[m] * (orderPotential(moon, MoonEarthMassRatio, p, m) +
                                    orderPotential(sun, SunEarthMassRatio, p, m));
            const Real scale = std::fabs(ClosedFormPotential(moon, MoonEarthMassRatio, Norm(p) / Norm(moon) * moon));
            EXPECT_VVD(IncrementPotential(t, p), expected, 1e-15L * scale, c.why);
        }
    }
    // k20 = k21 = k22 = 0.3: today's increments, permanent tide included.
    const TidalIncrements nominal = ConventionalTides(moon, sun);
    const TidalIncrements same = ConventionalTides(moon, sun, {0.3L, 0.3L, 0.3L});
    for (int m = 0; m <= 2; ++m) {
        EXPECT_EQ(same.DeltaC[m], nominal.DeltaC[m]) << m;
        EXPECT_EQ(same.DeltaS[m], nominal.DeltaS[m]) << m;
    }
}
