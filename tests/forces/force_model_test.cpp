#include "orbitlib/core/constants.h"
#include "orbitlib/forces/force_model.h"

#include <cmath>

#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/geopotential.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"
#include "tests/support/check.h"
#include "tests/support/models.h"

using namespace orbitlib;
using orbittest::ClassicModel;

namespace {

Real Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

struct State {
    Mjd t;  // UTC
    Vector3 position;
    const char* why;
};
const State States[] = {
    {56232.0L, Vector3(-20127.3L, 13456.9L, 9876.5L), "navigation satellite, midnight"},
    {56233.37L, Vector3(5000.0L, -3500.0L, 3900.0L), "low orbit"},
    {56234.9L, Vector3(30000.0L, 30000.0L, 100.0L), "geostationary height"},
};

// The gravitational terms summed as the equations of motion sum them, each
// through the operations that take the time and the mean-of-date matrix.
Vector3 GravitationalSum(const GravityField& field, Mjd t, const Vector3& r) {
    const TerrestrialRotation rotation = CrsToTrsMatrix(t, 0.0L);
    const Matrix3 toCelestial = Transpose(rotation.matrix);
    const TidalIncrements tides = TidalCorrections(rotation.tdb, rotation.matrix);
    const Matrix3 q = Transpose(PrecessionMatrix(J2000, rotation.tdb));
    Vector3 a;
    CentralAcceleration(r, a);
    GeopotentialAcceleration(field, tides, r, rotation.matrix, toCelestial, a);
    MoonAcceleration(rotation.tdb, r, q, a);
    SunAcceleration(rotation.tdb, r, q, a);
    return a;
}

}  // namespace

TEST(ForceModel, StartsWithTheLoadedFieldAndNoRadiationPressure) {
    const ForceModel model;
    EXPECT_EQ(&model.Recipe(), &RecipeOf(ModelKind::Classic));
    EXPECT_EQ(model.Values(), ForceValues{}) << "the start values";
    EXPECT_EQ(model.Field().ZonalCoefficients[2], -1.082636023e-3L);
    ForceModel other = ClassicModel(LoadGravityField(), 2e-11L);
    EXPECT_EQ(other.Values()[0], 2e-11L);
    other.SetValues(ForceValues{3e-11L});
    EXPECT_EQ(other.Values()[0], 3e-11L);
}

TEST(ForceModel, IndependentOfVelocityAndWithoutHiddenState) {
    const ForceModel model = ClassicModel(LoadGravityField(), 4e-11L);
    for (const State& s : States) {
        Vector3 first(9, 9, 9), second, third;
        model.EquationsOfMotion(s.t, s.position, Vector3(0, 0, 0), first);
        model.EquationsOfMotion(s.t + 0.3L, s.position, Vector3(1, 2, 3), third);  // an unrelated call between
        model.EquationsOfMotion(s.t, s.position, Vector3(3.1L, -0.2L, 1.7L), second);
        EXPECT_EQ(first, second) << s.why;
        Vector3 viaCall;
        model(s.t, s.position, Vector3(), viaCall);
        EXPECT_EQ(viaCall, first) << s.why << ": the model as a right-hand side";
    }
}

TEST(ForceModel, WithoutRadiationPressureItIsTheSumOfTheGravitationalTerms) {
    const ForceModel model;
    for (const State& s : States) {
        Vector3 a;
        model.EquationsOfMotion(s.t, s.position, Vector3(), a);
        EXPECT_EQ(a, GravitationalSum(model.Field(), s.t, s.position)) << s.why;
        // Dominated by the central term: the J2 term is at most 3 (3/2) J2
        // (R/r)^2 of it, the Moon and the Sun below 5e-5 of it up to
        // geostationary height.
        const Real r = Length(s.position);
        const Vector3 central = (-EarthGM / (r * r * r)) * s.position;
        const Real bound = 4.5L * 1.0827e-3L * (EarthRadius / r) * (EarthRadius / r) + 5e-5L;
        EXPECT_LT(Length(a - central), bound * Length(central)) << s.why;
    }
}

TEST(ForceModel, RadiationPressureAddsTheCoefficientScaledTerm) {
    const ForceModel without;
    const ForceModel with = ClassicModel(LoadGravityField(), 1e-10L);
    for (const State& s : States) {
        Vector3 a0, a1;
        without.EquationsOfMotion(s.t, s.position, Vector3(), a0);
        with.EquationsOfMotion(s.t, s.position, Vector3(), a1);
        const Vector3 sun = without.Environment(s.t).radiationSun;
        const Vector3 away = s.position - sun;
        const Real ratio = AstronomicalUnit / Length(away);
        const Vector3 expected = (1e-10L * ratio * ratio / Length(away)) * away;
        // The difference of two accelerations of ~1e-3 km/s^2: good to a
        // few roundings of those (1e-21 each).
        for (int i = 1; i <= 3; ++i) EXPECT_VVD(a1(i) - a0(i), expected(i), 1e-20L, s.why);
    }
}

TEST(ForceModel, EnvironmentThenAccelerationIsTheEquationsOfMotion) {
    const ForceModel first = ClassicModel(LoadGravityField(), 0.0L);
    const ForceModel second = ClassicModel(LoadGravityField(), 7e-11L);
    for (const State& s : States) {
        const TimeEnvironment environment = first.Environment(s.t);
        EXPECT_EQ(environment, second.Environment(s.t)) << "the environment ignores the coefficient";
        EXPECT_EQ(environment.tdb, CrsToTrsMatrix(s.t, 0.0L).tdb);
        for (const ForceModel* model : {&first, &second}) {
            Vector3 split, whole;
            model->Acceleration(environment, s.position, split);
            model->EquationsOfMotion(s.t, s.position, Vector3(), whole);
            EXPECT_EQ(split, whole) << s.why << ": bit for bit";
        }
    }
}
