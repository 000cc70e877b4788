// The precise force model through the integration and the fit: steps that
// end at the shadow boundaries against small steps, the same bits with and
// without a shared store of its environments, and a truth orbit in an
// eclipse season whose five radiation-pressure coefficients the fit must
// find from a displaced start (and the nine of the extended model); its
// field in double against the same model with the field in extended
// precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/earth_shadow.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/gauss_radau.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/speed/speed_machinery.h"
#include "tests/support/check.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

constexpr Mjd kEpoch = 58909.0L;  // 2020-03-01 0 h UTC

// Three days of Earth orientation about the epoch (arcseconds, seconds).
std::shared_ptr<const EarthOrientation> Table() {
    auto table = std::make_shared<EarthOrientation>();
    table->lines = {{58908.0L, 0.0612L, 0.3571L, -0.1994L, 0.0004L},
                    {58909.0L, 0.0625L, 0.3580L, -0.1998L, 0.0005L},
                    {58910.0L, 0.0638L, 0.3587L, -0.2003L, 0.0005L}};
    table->fileLines = {1, 2, 3};
    table->found = true;
    return table;
}

// The truth coefficients: a Galileo-like D0 and smaller terms of every kind,
// km/s^2 at 1 AU.
constexpr EmpiricalCoefficients kTruth{-1.05e-10L, 6.0e-13L, 1.5e-12L, -2.5e-12L, 1.8e-12L};

Vector3 Unit(const Vector3& v) { return (1.0L / Norm(v)) * v; }

// A circular orbit of radius 29600 km, inclination near 56 degrees, whose
// plane makes 5 degrees with the direction of the Sun: the satellite passes
// through the Earth's shadow once per revolution (the Earth's disc is 12.4
// degrees in radius from there).  It starts a quarter revolution before the
// anti-Sun point.
struct Orbit {
    Vector3 position;
    Vector3 velocity;
};
Orbit EclipseSeasonOrbit(const EarthOrientation& table) {
    const Vector3 s = Unit(ComputePreciseEnvironment(kEpoch, table).radiationSun);
    const Vector3 z(0.0L, 0.0L, 1.0L);
    const Vector3 zPerp = Unit(z - Dot(z, s) * s);
    const Vector3 w = Unit(Cross(s, z));
    const Real i = 56.0L * Pi / 180.0L, beta = 5.0L * Pi / 180.0L;
    const Vector3 n = Unit(std::cos(beta) * (std::cos(i) * zPerp + std::sin(i) * w) + std::sin(beta) * s);
    const Vector3 along = Unit(Cross(n, s));
    const Real radius = 29600.0L;
    const Vector3 r = radius * along;
    return {r, std::sqrt(EarthGM / radius) * Unit(Cross(n, r))};
}

// The truth model with its own table, without a store.
ForceModel TruthModel(const std::shared_ptr<const EarthOrientation>& table) {
    return orbittest::PreciseModel(LoadGravityField(), table, kTruth);
}

// The same equations of motion without the steps at the boundaries.
struct WithoutBoundaries {
    ForceModel model;
    void operator()(Mjd t, const Vector3& r, const Vector3& v, Vector3& a) { model(t, r, v, a); }
};

// Positions every 300 s over a day from a propagation of 600-s steps (with
// or without boundaries) and from one of 60-s steps.
template <class Rhs>
std::vector<Vector3> Sampled(const Rhs& rhs, const Orbit& start, long* steps = nullptr) {
    Propagation<Rhs> propagation(rhs, kEpoch, start.position, start.velocity);
    std::vector<Vector3> out;
    for (int k = 1; k <= 288; ++k) out.push_back(propagation.StateAt(kEpoch + k * 300.0L / SecondsPerDay).position);
    if (steps) *steps = propagation.StepCount();
    return out;
}

std::vector<Vector3> SampledInSmallSteps(const ForceModel& model, const Orbit& start) {
    GaussRadauIntegrator<WithoutBoundaries> integrator(WithoutBoundaries{model});
    integrator.InitIntegratorConstants();
    integrator.ResetIntegrator();
    Mjd t0 = kEpoch, t = kEpoch;
    Vector3 x0, v0, x = start.position, v = start.velocity;
    std::vector<Vector3> out;
    for (int k = 1; k <= 288 * 5; ++k) {
        integrator.IntegrationStep(60.0L, t0, x0, v0, t, x, v);
        if (k % 5 == 0) out.push_back(x);
    }
    return out;
}

// Positions every 5 minutes from a truth model, in the TRS of the table's
// Earth orientation, each coordinate with up to 2 cm of noise (uniform,
// from a fixed sequence).
ObservationSet NoisyPositions(const ForceModel& truthModel, const Orbit& truth, const EarthOrientation& table,
                              int count) {
    Propagation<ForceModel> orbit(truthModel, kEpoch, truth.position, truth.velocity);
    ObservationSet observations;
    observations.fitEpoch = kEpoch;
    unsigned long long state = 88172645463325252ULL;
    const auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<Real>(state % 2000001ULL) / 1000000.0L - 1.0L) * 2e-5L;  // km
    };
    for (int k = 0; k < count; ++k) {
        PartialsRecord record;
        record.Epoch = kEpoch + k * 300.0L / SecondsPerDay;
        const OrientationValues eop = EarthOrientationAt(table, record.Epoch);
        record.PoleX = eop.xp * ArcsecondToRadian;
        record.PoleY = eop.yp * ArcsecondToRadian;
        record.Ut1MinusUtc = eop.ut1MinusUtc;
        record.Observed = CrsToTrs(record.Epoch, record.PoleX, record.PoleY, record.Ut1MinusUtc,
                                   orbit.StateAt(record.Epoch).position);
        for (int c = 1; c <= 3; ++c) record.Observed(c) += noise();
        observations.records.push_back(record);
    }
    return observations;
}

Real LargestDistance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    Real largest = 0.0L;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, Norm(a[i] - b[i]));
    return largest;
}

// The fits' start: the truth's elements kilometres and decimetres per
// second off.
ElementSet DisplacedStart(const Orbit& truth) {
    const PositionVelocity displaced =
        CrsToTrueOfDate(kEpoch, truth.position + Vector3(2.0L, -1.5L, 1.0L),
                        truth.velocity + Vector3(1.5e-4L, -2.0e-4L, 1.0e-4L));
    return StateToElements(kEpoch, displaced.position, displaced.velocity);
}

// A day of positions every 5 minutes from the truth (NoisyPositions),
// fitted with the recipe from a start kilometres and decimetres per second
// off, with every coefficient 0.
FitResult FitOfEclipseSeason(const ModelRecipe& recipe, const std::shared_ptr<const EarthOrientation>& table) {
    const Orbit truth = EclipseSeasonOrbit(*table);
    ObservationSet observations = NoisyPositions(TruthModel(table), truth, *table, 288);
    ElementSet initial = DisplacedStart(truth);
    ElementSet improved;
    SpeedMachinery speed(RunOptions{4, true});
    ForceModel model = speed.Model(recipe, LoadGravityField(), {}, table);
    FitObserver quiet;
    return ImproveOrbit(initial, improved, model, observations, quiet, &speed.Workers());
}

// The precise model with its field in extended precision.
constexpr ModelRecipe ExtendedFieldPrecise =
    MakeRecipe("precise, field in extended precision", PreciseEnvironment,
               {&GravityTerm, &RelativityTerm, &MoonTerm, &SunTerm, &ShadowedEmpiricalTerm});

}  // namespace

TEST(PreciseModel, StepsEndAtTheShadowBoundaries) {
    const auto table = Table();
    const Orbit start = EclipseSeasonOrbit(*table);
    const ForceModel model = TruthModel(table);
    ASSERT_TRUE(model.HasStepBoundaries());

    // The orbit crosses the shadow: some samples in the umbra, some in the
    // penumbra.
    long bounded = 0;
    const std::vector<Vector3> withBoundaries = Sampled(model, start, &bounded);
    const std::vector<Vector3> reference = SampledInSmallSteps(model, start);
    const std::vector<Vector3> across = Sampled(WithoutBoundaries{model}, start);
    int dark = 0;
    for (int k = 0; k < 288; ++k) {
        const Vector3 sun = model.Environment(kEpoch + (k + 1) * 300.0L / SecondsPerDay).radiationSun;
        dark += SunlitFraction(withBoundaries[k], sun) < 1.0L;
    }
    EXPECT_GE(dark, 10) << "the truth orbit passes through the shadow";

    const Real error = LargestDistance(withBoundaries, reference);
    const Real unbounded = LargestDistance(across, reference);
    std::printf("a day in an eclipse season, against 60-s steps: steps ending at the boundaries %.3Lf mm "
                "(%ld steps), 600-s steps across them %.3Lf mm\n",
                error * 1e6L, bounded, unbounded * 1e6L);
    // Two eclipses of four boundaries each (penumbra and umbra, in and out):
    // each splits one step of the 600-s grid in two.
    EXPECT_EQ(bounded, 144 + 8);
    EXPECT_LT(error, 1e-6L) << "below a millimetre after a day";
}

TEST(PreciseModel, SameBitsWithAndWithoutAStoreAtAnyThreads) {
    const auto table = Table();
    const Orbit start = EclipseSeasonOrbit(*table);
    std::vector<PartialsRecord> records(72);
    for (std::size_t i = 0; i < records.size(); ++i) records[i].Epoch = kEpoch + 300.0L * i / SecondsPerDay;

    const auto run = [&](const ForceModel& model, int threads) {
        std::vector<PartialsRecord> r = records;
        ComputePartials(kEpoch, start.position, start.velocity, model, 1, r, [](const PassEcho&) {}, threads);
        return r;
    };
    const std::vector<PartialsRecord> alone = run(TruthModel(table), 1);
    EXPECT_NE(alone[40].Partial(1, 11), 0.0L) << "eleven unknowns, every one with its partials";
    for (const int threads : {1, 4, 12}) {
        const SpeedMachinery speed(RunOptions{threads, true});
        // The classic model on the same machinery first: its store must not
        // serve the precise model.
        std::vector<PartialsRecord> classic = records;
        ComputePartials(kEpoch, start.position, start.velocity,
                        speed.Model(RecipeOf(ModelKind::Classic), LoadGravityField(), {1e-10L}), 1, classic,
                        [](const PassEcho&) {}, threads);
        EXPECT_EQ(run(speed.Model(RecipeOf(ModelKind::Precise), LoadGravityField(), orbittest::EmpiricalValues(kTruth),
                                  table),
                      threads),
                  alone)
            << threads;
        EXPECT_NE(classic[40].Computed, alone[40].Computed);
    }
}

TEST(PreciseModel, RefusesAStoreOfTheClassicModel) {
    EXPECT_THROW(orbittest::PreciseModel(LoadGravityField(), Table(), kTruth,
                                         ShareEnvironments(std::make_shared<EnvironmentCache>())),
                 std::logic_error);
    const auto precise = EnvironmentCacheOf(PreciseEnvironment, Table());
    EXPECT_EQ(&precise->Source(), &PreciseEnvironment);
    EXPECT_THROW(orbittest::ClassicModel(LoadGravityField(), 0.0L, ShareEnvironments(precise)), std::logic_error)
        << "nor the classic model a store of the precise one";
}

TEST(PreciseModel, FitRecoversTheRadiationPressureOfAnEclipseSeason) {
    const auto table = Table();
    const Orbit truth = EclipseSeasonOrbit(*table);
    const FitResult result = FitOfEclipseSeason(RecipeOf(ModelKind::Precise), table);

    const ForceValues& v = result.parameters.force;
    const EmpiricalCoefficients found{v[0], v[1], v[2], v[3], v[4]};
    std::printf("truth recovery (precise model, eclipse season): position %.3Lg m, velocity %.3Lg mm/s,\n"
                "  D0 %.3Lg Y0 %.3Lg B0 %.3Lg Bc %.3Lg Bs %.3Lg km/s^2 off, RMS %.3Lg m, rank %d\n",
                Norm(result.position - truth.position) * 1e3L, Norm(result.velocity - truth.velocity) * 1e6L,
                found.d0 - kTruth.d0, found.y0 - kTruth.y0, found.b0 - kTruth.b0, found.bc - kTruth.bc,
                found.bs - kTruth.bs, result.lastSolution.rmsAfter, result.lastSolution.rank);
    EXPECT_EQ(result.lastSolution.rank, 11);
    // The noise (1.15 cm RMS per coordinate, 864 of them) leaves the fit a
    // little off the truth, the once-per-revolution terms most (under two
    // revolutions in a day): 1.5e-13 km/s^2 is 0.15 % of D0 and a sixth of
    // the smallest truth coefficient, Y0 (without noise the fit ends at the
    // rounding, 1e-22 km/s^2).
    const Real tolerance = 1.5e-13L;
    EXPECT_VVD(found.d0, kTruth.d0, tolerance, "D0");
    EXPECT_VVD(found.y0, kTruth.y0, tolerance, "Y0");
    EXPECT_VVD(found.b0, kTruth.b0, tolerance, "B0");
    EXPECT_VVD(found.bc, kTruth.bc, tolerance, "Bc");
    EXPECT_VVD(found.bs, kTruth.bs, tolerance, "Bs");
    EXPECT_LT(Norm(result.position - truth.position), 2e-5L) << "position within 2 cm";
    EXPECT_LT(Norm(result.velocity - truth.velocity), 2e-9L) << "velocity within 2 um/s";
    EXPECT_LT(result.lastSolution.rmsAfter, 0.013L) << "the RMS of the noise";
}

namespace {

// Two days of noisy positions of a truth in the recipe with the nine
// coefficients given, of the eclipse season, and their fit in the same
// recipe from a displaced state with every coefficient 0 (iterated until
// converged): each coefficient must land within four of its formal sigma,
// which stays below 2e-13 km/s^2, the state within 2 cm, the RMS at the
// noise, the rank 15.
struct NineRecovery {
    std::shared_ptr<const EarthOrientation> table;
    ObservationSet observations;
    ElementSet initial;
    FitOptions options;
    FitResult result;
};
NineRecovery RecoverTheNine(ModelKind kind, const Real (&truthValues)[9], const char* what) {
    NineRecovery r;
    ForceValues values{};
    for (int k = 0; k < 9; ++k) values[static_cast<std::size_t>(k)] = truthValues[k];
    r.table = Table();
    const Orbit truth = EclipseSeasonOrbit(*r.table);
    const ForceModel truthModel(RecipeOf(kind), LoadGravityField(), values, r.table);
    r.observations = NoisyPositions(truthModel, truth, *r.table, 576);
    r.initial = DisplacedStart(truth);
    ElementSet improved;
    SpeedMachinery speed(RunOptions{4, true});
    ForceModel model = speed.Model(RecipeOf(kind), LoadGravityField(), {}, r.table);
    FitObserver quiet;
    r.options.untilConverged = true;
    r.options.scaledSteps = true;
    r.result = ImproveOrbit(r.initial, improved, model, r.observations, quiet, &speed.Workers(), r.options);
    const FitResult& result = r.result;

    EXPECT_EQ(result.lastSolution.rank, 15);
    const char* names[9] = {"D0", "D2c", "D2s", "D4c", "D4s", "Y0", "B0", "B1c", "B1s"};
    std::printf("truth recovery (%s, two days):", what);
    for (int k = 0; k < 9; ++k)
        std::printf(" %s %.2Lg", names[k], result.parameters.force[static_cast<std::size_t>(k)] - truthValues[k]);
    std::printf(" km/s^2 off, position %.3Lg m\n", Norm(result.position - truth.position) * 1e3L);
    for (int k = 0; k < 9; ++k) {
        const Real sigma = result.lastSolution.standardDeviations(7 + k);
        std::printf(" sigma %s %.2Lg", names[k], sigma);
        EXPECT_LT(sigma, 2e-13L) << what << ": " << names[k];
        EXPECT_VVD(result.parameters.force[static_cast<std::size_t>(k)], truthValues[k], 4 * sigma, names[k]);
    }
    std::printf("\n");
    EXPECT_LT(Norm(result.position - truth.position), 2e-5L) << what << ": position within 2 cm";
    EXPECT_LT(result.lastSolution.rmsAfter, 0.013L) << what << ": the RMS of the noise";
    return r;
}

}  // namespace

TEST(PreciseModel, FitRecoversTheNineCoefficientsOfTheExtendedModel) {
    // The same eclipse season in the extended model: every one of the nine
    // coefficients (the periodic ones in u - u_sun).  Without noise the fit
    // ends at the rounding (1e-21 km/s^2); with it D4c and D4s, the terms of
    // four times a revolution that the eclipses around du = 180 degrees cut
    // into, have the largest sigma (1.3e-13 and 1.0e-13; D0 1.5e-14).
    const Real truthValues[9] = {-1.05e-10L, 2.0e-12L, -1.2e-12L, 8.0e-13L, -6.0e-13L,
                                 6.0e-13L,   1.5e-12L, -2.5e-12L, 1.8e-12L};
    RecoverTheNine(ModelKind::PreciseEcom2, truthValues, "extended model");
}

TEST(PreciseModel, FitRecoversTheNineCoefficientsBesideTheBodyModel) {
    // A truth in the extended model with the Galileo IOV body model beside
    // the nine coefficients (the body's push some 1e-10 km/s^2, the
    // coefficients the small remainder an empirical model leaves).  The
    // body model holds no parameter, so the unknowns are the fifteen of the
    // extended model, and the coefficients come back as without it.
    const Real truthValues[9] = {-1.3e-11L, 1.0e-12L, 1.5e-12L, 3.0e-13L, -2.0e-13L,
                                 -1.2e-13L, 2.0e-12L, -3.0e-13L, -6.0e-13L};
    NineRecovery r = RecoverTheNine(ModelKind::PreciseEcom2Iov, truthValues, "extended model beside the IOV body");

    // The same positions fitted without the body model: D0 takes up the
    // body's push toward the Sun (some -1.0e-10 km/s^2 beside the truth's
    // -1.3e-11), and the rest of it, which the nine do not quite follow,
    // leaves the residuals above the noise.
    ElementSet improvedWithout;
    SpeedMachinery speed(RunOptions{4, true});
    ForceModel without = speed.Model(RecipeOf(ModelKind::PreciseEcom2), LoadGravityField(), {}, r.table);
    FitObserver quiet;
    const FitResult bare =
        ImproveOrbit(r.initial, improvedWithout, without, r.observations, quiet, &speed.Workers(), r.options);
    std::printf("the same fitted without the body model: D0 %.3Lg km/s^2, RMS %.4Lg m (with it %.4Lg m)\n",
                bare.parameters.force[0], bare.lastSolution.rmsAfter, r.result.lastSolution.rmsAfter);
    EXPECT_VVD(bare.parameters.force[0], truthValues[0] - 1.0e-10L, 1.5e-11L, "D0 with the body's push");
    EXPECT_GT(bare.lastSolution.rmsAfter, r.result.lastSolution.rmsAfter + 0.001L) << "the body's variation";
}

// The model's field in double against the same model with it in extended
// precision: a 3-day orbit through six eclipses within 10 nanometres (some
// 1.2 found), and
// the fit of the noisy day ends on the same figures (state, coefficients,
// RMS) to far below their last printed digit.
TEST(PreciseModel, FieldInDoubleIsInvisible) {
    const auto table = Table();
    const Orbit start = EclipseSeasonOrbit(*table);
    const ForceModel extended(ExtendedFieldPrecise, LoadGravityField(), orbittest::EmpiricalValues(kTruth), table);
    Propagation<ForceModel> inDouble(TruthModel(table), kEpoch, start.position, start.velocity);
    Propagation<ForceModel> inExtended(extended, kEpoch, start.position, start.velocity);
    Real largest = 0.0L;
    for (int hour = 1; hour <= 72; ++hour) {
        const Mjd t = kEpoch + hour / 24.0L;
        largest = std::max(largest, Norm(inDouble.StateAt(t).position - inExtended.StateAt(t).position));
    }
    std::printf("field in double against extended, 3 days: %.3Lg mm\n", largest * 1e6L);
    EXPECT_LT(largest, 1e-11L) << "within 10 nanometres";

    const FitResult a = FitOfEclipseSeason(RecipeOf(ModelKind::Precise), table);
    const FitResult b = FitOfEclipseSeason(ExtendedFieldPrecise, table);
    std::printf("fit, field in double against extended: position %.3Lg mm, velocity %.3Lg mm/s, RMS %.3Lg m\n",
                Norm(a.position - b.position) * 1e6L, Norm(a.velocity - b.velocity) * 1e6L,
                a.lastSolution.rmsAfter - b.lastSolution.rmsAfter);
    EXPECT_EQ(a.lastSolution.rank, b.lastSolution.rank);
    EXPECT_LT(Norm(a.position - b.position), 1e-10L) << "0.1 micrometre";
    EXPECT_LT(Norm(a.velocity - b.velocity), 1e-14L);
    EXPECT_LT(std::fabs(a.lastSolution.rmsAfter - b.lastSolution.rmsAfter), 1e-9L) << "m";
    for (int i = 0; i < 5; ++i)
        EXPECT_VVD(a.parameters.force[i], b.parameters.force[i], 1e-19L, "coefficient");
}
