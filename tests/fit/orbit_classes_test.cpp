// The precise model's propagation on the orbits of every class it is given
// (low, polar, sun-synchronous, navigation, geostationary, transfer,
// Molniya), most of them in an eclipse season: a day of its steps against a
// converged integration in plain small steps, and the store of time
// environments that the passes of a fit across the shadow share, which must
// stay within its capacity and compute nothing that the passes never reach,
// at any number of threads.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/earth_shadow.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/integration/gauss_radau.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/speed/worker_pool.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

constexpr Mjd kEpoch = 58909.0L;  // 2020-03-01 0 h UTC, three weeks before the equinox

std::shared_ptr<const EarthOrientation> Table() {
    auto table = std::make_shared<EarthOrientation>();
    table->lines = {{58908.0L, 0.0612L, 0.3571L, -0.1994L, 0.0004L},
                    {58909.0L, 0.0625L, 0.3580L, -0.1998L, 0.0005L},
                    {58910.0L, 0.0638L, 0.3587L, -0.2003L, 0.0005L},
                    {58911.0L, 0.0650L, 0.3590L, -0.2008L, 0.0005L}};
    table->fileLines = {1, 2, 3, 4};
    table->found = true;
    return table;
}

// Radiation-pressure coefficients of a navigation satellite, km/s^2 at 1 AU.
constexpr EmpiricalCoefficients kCoefficients{-1.05e-10L, 6.0e-13L, 1.5e-12L, -2.5e-12L, 1.8e-12L};

Vector3 Unit(const Vector3& v) { return (1.0L / Norm(v)) * v; }

// An orbit of semi-major axis a (km) and eccentricity e at perigee, its
// plane tilted by beta (degrees) out of the direction of the Sun
// (inclination about i degrees; equatorial: in the equator), its perigee w
// degrees past the point of the orbit a quarter revolution before the
// anti-Sun side.  A plane near the Sun's direction takes the satellite
// through the Earth's shadow on every revolution.
struct OrbitClass {
    const char* name;
    Real a, e, i, beta, w;
    bool equatorial;
    Real gridStep;  // s, the one GridStepOf chooses
};

void PrintTo(const OrbitClass& c, std::ostream* os) { *os << c.name; }

PositionVelocity StartOf(const OrbitClass& c, const EarthOrientation& table) {
    const Vector3 s = Unit(ComputePreciseEnvironment(kEpoch, table).radiationSun);
    const Vector3 z(0.0L, 0.0L, 1.0L);
    Vector3 n = z;
    if (!c.equatorial) {
        const Vector3 zPerp = Unit(z - Dot(z, s) * s);
        const Vector3 across = Unit(Cross(s, z));
        const Real i = c.i * Pi / 180.0L, beta = c.beta * Pi / 180.0L;
        n = Unit(std::cos(beta) * (std::cos(i) * zPerp + std::sin(i) * across) + std::sin(beta) * s);
    }
    const Vector3 along = Unit(Cross(n, s));
    const Real w = c.w * Pi / 180.0L;
    const Vector3 p = std::cos(w) * along + std::sin(w) * Cross(n, along);
    const Real perigee = c.a * (1.0L - c.e);
    return {perigee * p, std::sqrt(EarthGM * (1.0L + c.e) / perigee) * Unit(Cross(n, p))};
}

// The equations of motion without the steps at the boundaries.
struct WithoutBoundaries {
    ForceModel model;
    void operator()(Mjd t, const Vector3& r, const Vector3& v, Vector3& a) { model(t, r, v, a); }
};

constexpr int kSamples = 288;  // every 300 s over a day
Mjd SampleEpoch(int k) { return kEpoch + k * 300.0L / SecondsPerDay; }

}  // namespace

// Perigee speeds of the eccentric orbits: 600-s steps turn a transfer orbit
// through 0.93 rad there, a Molniya orbit through 0.78 rad.
const OrbitClass kClasses[] = {
    {"low 400 km, equatorial", EarthRadius + 400.0L, 0.001L, 0.0L, 0.0L, 0.0L, true, 300.0L},
    {"low 400 km, i 51.6, eclipse season", EarthRadius + 400.0L, 0.001L, 51.6L, 5.0L, 0.0L, false, 300.0L},
    {"low 250 km", EarthRadius + 250.0L, 0.001L, 51.6L, 0.0L, 0.0L, false, 300.0L},
    {"polar 500 km", EarthRadius + 500.0L, 0.001L, 90.0L, 10.0L, 0.0L, false, 300.0L},
    {"sun-synchronous 700 km", EarthRadius + 700.0L, 0.001L, 98.2L, 20.0L, 0.0L, false, 300.0L},
    {"navigation, eclipse season", 29600.0L, 0.0L, 56.0L, 5.0L, 0.0L, false, 600.0L},
    {"geostationary, eclipse season", 42164.0L, 0.0002L, 0.0L, 0.0L, 0.0L, true, 600.0L},
    {"transfer 200 x 35786 km", (6578.0L + 42164.0L) / 2.0L, 35586.0L / 48742.0L, 28.0L, 5.0L, 180.0L, false,
     200.0L},
    {"Molniya", 26554.0L, 0.72L, 63.4L, 10.0L, 270.0L, false, 200.0L},
};

class ADayOfAnOrbitClass : public ::testing::TestWithParam<OrbitClass> {};

TEST_P(ADayOfAnOrbitClass, WithinACentimetreOfSmallSteps) {
    const OrbitClass& c = GetParam();
    const auto table = Table();
    // On a store of the environments, so that each instant is computed
    // once (the same bits as without).
    const ForceModel model =
        orbittest::PreciseModel(LoadGravityField(), table, kCoefficients,
                                ShareEnvironments(EnvironmentCacheOf(PreciseEnvironment, table)));
    const PositionVelocity start = StartOf(c, *table);
    Propagation<ForceModel> bounded(model, kEpoch, start.position, start.velocity);
    EXPECT_EQ(bounded.GridStep(), c.gridStep);

    // The reference: plain 10-s steps through the kinks (two of them, 10
    // and 20 s, differ by at most 7 mm after a day of a low orbit).
    GaussRadauIntegrator<WithoutBoundaries> reference(WithoutBoundaries{model});
    Mjd t0 = kEpoch, t = kEpoch;
    Vector3 x0, v0, x = start.position, v = start.velocity;
    Real largest = 0.0L;
    int dark = 0;
    for (int k = 1; k <= kSamples; ++k) {
        for (int j = 0; j < 30; ++j) reference.IntegrationStep(10.0L, t0, x0, v0, t, x, v);
        const Vector3 position = bounded.StateAt(SampleEpoch(k)).position;
        largest = std::max(largest, Norm(position - x));
        dark += SunlitFraction(x, model.Environment(SampleEpoch(k)).radiationSun) < 1.0L;
    }
    std::printf("%-38s grid %3.0Lf s, %4ld steps, %3d samples in shadow: %.3Lf mm from 10-s steps\n", c.name,
                bounded.GridStep(), bounded.StepCount(), dark, largest * 1e6L);
    if (c.beta < 10.0L) {
        EXPECT_GT(dark, 0) << "the orbit passes through the shadow";
    }
    EXPECT_LT(largest, 1e-5L) << "within a centimetre after a day";
}

INSTANTIATE_TEST_SUITE_P(PreciseSteps, ADayOfAnOrbitClass, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<OrbitClass>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(PreciseSteps, GridStepFromThePerigeeSpeed) {
    // 600/n s, n the least that turns the orbit through at most 0.36 rad at
    // its perigee speed |r x v| / q^2.
    struct Row {
        Real perigee, e;  // km
        Real step;        // s
    };
    const Row rows[] = {
        {26560.0L, 0.0L, 600.0L},   // navigation: 0.087 rad in 600 s
        {7000.0L, 0.0L, 300.0L},    // low: 0.65 rad
        {6578.0L, 0.73L, 200.0L},   // transfer: 0.93 rad
        {6578.0L, 0.9L, 200.0L},    // 0.98 rad
        {6628.0L, 0.0L, 300.0L},    // 250 km: 0.70 rad
        {6478.0L, 0.0L, 200.0L},    // 100 km: 0.73 rad
        {7000.0L, 0.99L, 200.0L},   // near escape: 0.91 rad
        {7000.0L, 1.5L, 200.0L},    // hyperbolic: 1.02 rad
    };
    for (const Row& row : rows) {
        const Real speed = std::sqrt(EarthGM * (1.0L + row.e) / row.perigee);
        EXPECT_EQ(GridStepOf(Vector3(row.perigee, 0.0L, 0.0L), Vector3(0.0L, speed, 0.0L), EarthGM), row.step)
            << row.perigee << " km, e " << row.e;
    }
    EXPECT_EQ(GridStepOf(Vector3(7000.0L, 0.0L, 0.0L), Vector3(1.0L, 0.0L, 0.0L), EarthGM), ShortestGridStep)
        << "no angular momentum";
    EXPECT_EQ(GridStepOf(Vector3(100.0L, 0.0L, 0.0L), Vector3(0.0L, 60.0L, 0.0L), EarthGM), ShortestGridStep)
        << "deep inside the Earth";
}

TEST(PreciseSteps, StoreOfAFitAcrossTheShadowStaysWithinWhatThePassesReach) {
    // One iteration of the fit's passes over half a day of a low orbit
    // that crosses the shadow eight times: the store computes the instants
    // of the passes' steps and of the look-ahead on the grid, nearly the
    // same with one thread or eight, and never holds more than its
    // capacity.
    const auto table = Table();
    const OrbitClass low{"low", EarthRadius + 400.0L, 0.001L, 51.6L, 5.0L, 0.0L, false, 300.0L};
    const PositionVelocity start = StartOf(low, *table);
    std::vector<PartialsRecord> records(kSamples / 2);
    for (int k = 0; k < kSamples / 2; ++k) records[static_cast<std::size_t>(k)].Epoch = SampleEpoch(k);

    std::vector<PartialsRecord> byOne;
    std::uint64_t computedByOne = 0;
    for (const int threads : {1, 8}) {
        WorkerPool pool(threads);
        const auto store = EnvironmentCacheOf(PreciseEnvironment, table, EnvironmentCache::DefaultCapacity, &pool);
        std::vector<PartialsRecord> shared = records;
        ComputePartials(kEpoch, start.position, start.velocity,
                        orbittest::PreciseModel(LoadGravityField(), table, kCoefficients, ShareEnvironments(store)),
                        1, shared, [](const PassEcho&) {}, pool);
        if (threads == 1) byOne = shared;
        EXPECT_EQ(shared, byOne) << threads << " threads: the bits of one";
        const EnvironmentCache::Statistics stats = store->Stats();
        std::printf("%d threads: %llu environments computed, %zu held (capacity %zu)\n", threads,
                    static_cast<unsigned long long>(stats.computations), stats.entries, store->Capacity());
        EXPECT_LE(stats.entries, store->Capacity()) << threads;
        if (threads == 1) {
            computedByOne = stats.computations;
            // The grid of half a day in 300-s steps holds 144 steps of
            // eight instants; each of the twelve passes adds those of its
            // steps to, from and past its 32 boundaries.
            EXPECT_LT(stats.computations, 144u * 8u + 12u * 32u * 3u * 8u);
        } else {
            // Helpers compute ahead only on the grid, at most a window of
            // steps beyond the last epoch.
            EXPECT_LE(stats.computations, computedByOne + (DeepLookAheadSteps + 2) * IntegratorNodeCount) << threads;
        }
    }
}
