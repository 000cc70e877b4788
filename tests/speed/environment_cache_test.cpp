#include "orbitlib/speed/environment_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "orbitlib/ephemerides/sun_moon.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/point_masses.h"
#include "orbitlib/forces/tides.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/speed/run_options.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/check.h"
#include "tests/support/models.h"

using namespace orbitlib;
using orbittest::ClassicModel;

namespace {

// The ten significant bytes of an extended real (the rest is padding).
bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a(1), b(1)) && SameBits(a(2), b(2)) && SameBits(a(3), b(3));
}

// Every number of an environment compared bit by bit (a value comparison
// would let -0 pass for +0).
static_assert(sizeof(TimeEnvironment) % sizeof(Real) == 0, "an environment is a sequence of extended reals");
bool SameBits(const TimeEnvironment& a, const TimeEnvironment& b) {
    Real x[sizeof(TimeEnvironment) / sizeof(Real)];
    Real y[sizeof(TimeEnvironment) / sizeof(Real)];
    std::memcpy(x, &a, sizeof a);
    std::memcpy(y, &b, sizeof b);
    for (std::size_t i = 0; i < std::size(x); ++i)
        if (!SameBits(x[i], y[i])) return false;
    return true;
}

// A Galileo-like position and velocity in the CRS, km and km/s.
const Vector3 kPosition(-20547.4795L, 14314.4873L, 15770.5875L);
const Vector3 kVelocity(-0.1820743L, -2.8292484L, 2.3310383L);

struct Instant {
    Mjd t;
    Vector3 position;
    const char* why;
};
const Instant Instants[] = {
    {56232.0L, kPosition, "a fit epoch"},
    {56232.0L, Vector3(7000.0L, -1200.0L, 300.0L), "the same instant, another position"},
    {std::nextafter(56232.0L, 60000.0L), kPosition, "one unit in the last place later"},
    {56232.0L + 600.0L * 0.352624717113169637L / 86400.0L, kPosition, "a Radau node of the first step"},
    {51544.5L, Vector3(42164.0L, 0.0L, 0.0L), "J2000, geostationary radius"},
    {58849.999988425926L, Vector3(-5000.0L, 4000.0L, 3000.0L), "a second before 2020"},
};

// Instants of a day at 600 s steps and their Radau nodes, as an integration
// would ask for them.
std::vector<Mjd> StepInstants(int steps) {
    std::vector<Mjd> instants;
    for (int i = 0; i < steps; ++i)
        for (Real fraction : {0.0L, 0.056262560536922146L, 0.352624717113169637L, 0.977520613561287501L})
            instants.push_back(56232.0L + (600.0L * (i + fraction)) / 86400.0L);
    return instants;
}

}  // namespace

TEST(EnvironmentCache, CachedEvaluationsAreTheUncachedOnesBitForBit) {
    const GravityField field = LoadGravityField();
    const ForceModel uncached = ClassicModel(field, 1.3e-10L);
    const auto cache = std::make_shared<EnvironmentCache>();
    const ForceModel cached = ClassicModel(field, 1.3e-10L, ShareEnvironments(cache));
    // Twice through the table: the second round is served from the cache.
    for (int round = 1; round <= 2; ++round) {
        for (const Instant& s : Instants) {
            Vector3 a;
            Vector3 b;
            uncached.EquationsOfMotion(s.t, s.position, kVelocity, a);
            cached.EquationsOfMotion(s.t, s.position, kVelocity, b);
            EXPECT_TRUE(SameBits(a, b)) << s.why << ", round " << round;
            EXPECT_TRUE(SameBits(cache->At(s.t), ComputeTimeEnvironment(s.t))) << s.why;
            EXPECT_TRUE(SameBits(uncached.Environment(s.t), ComputeTimeEnvironment(s.t))) << s.why;
        }
    }
    // Five distinct instants (two rows share one), each computed once.
    const EnvironmentCache::Statistics stats = cache->Stats();
    EXPECT_EQ(stats.computations, 5u) << "one computation per distinct bit pattern of the epoch";
    EXPECT_EQ(stats.entries, 5u);
    EXPECT_EQ(stats.evictions, 0u);
}

TEST(EnvironmentCache, CopiesOfAModelShareItsCacheWhateverTheirCoefficient) {
    const auto cache = std::make_shared<EnvironmentCache>();
    const ForceModel model = ClassicModel(LoadGravityField(), 0.0L, ShareEnvironments(cache));
    ForceModel copy = model;
    copy.SetValues(ForceValues{1e-10L});
    EXPECT_TRUE(copy.SharesEnvironments());
    Vector3 a;
    Vector3 b;
    model.EquationsOfMotion(56232.25L, kPosition, kVelocity, a);
    copy.EquationsOfMotion(56232.25L, kPosition, kVelocity, b);
    EXPECT_EQ(cache->Stats().computations, 1u) << "the copy found the instant computed";
    const ForceModel fresh = ClassicModel(LoadGravityField(), 1e-10L);
    Vector3 c;
    fresh.EquationsOfMotion(56232.25L, kPosition, kVelocity, c);
    EXPECT_TRUE(SameBits(b, c)) << "the shared environment serves the other coefficient exactly";
    EXPECT_FALSE(SameBits(a, b)) << "while the coefficient still acts";
}

TEST(EnvironmentCache, RecentEnvironmentsHoldTheLastEightByTheirExactBits) {
    RecentEnvironments recent;
    std::vector<Mjd> t;
    for (int i = 0; i < 9; ++i) t.push_back(56232.0L + i / 7.0L);
    for (int i = 0; i < 8; ++i) recent.Keep(t[i], ComputeTimeEnvironment(t[i]));
    for (int i = 0; i < 8; ++i) {
        const TimeEnvironment* held = recent.Find(t[i]);
        ASSERT_NE(held, nullptr) << i;
        EXPECT_TRUE(SameBits(*held, ComputeTimeEnvironment(t[i]))) << i;
    }
    EXPECT_EQ(recent.Find(std::nextafter(t[3], 0.0L)), nullptr) << "one unit in the last place is another instant";
    recent.Keep(t[8], ComputeTimeEnvironment(t[8]));
    EXPECT_EQ(recent.Find(t[0]), nullptr) << "the ninth takes the place of the first";
    EXPECT_NE(recent.Find(t[1]), nullptr);
    EXPECT_NE(recent.Find(t[8]), nullptr);

    // The model's own right-hand side (non-const, with its recent set) and
    // its const equations of motion give the same bits, with or without a
    // cache.
    for (const bool shared : {false, true}) {
        ForceModel model =
            ClassicModel(LoadGravityField(), 1e-10L, ShareEnvironments(shared ? std::make_shared<EnvironmentCache>() : nullptr));
        for (int round = 0; round < 2; ++round) {
            for (const Instant& s : Instants) {
                Vector3 a;
                Vector3 b;
                model(s.t, s.position, kVelocity, a);
                model.EquationsOfMotion(s.t, s.position, kVelocity, b);
                EXPECT_TRUE(SameBits(a, b)) << s.why << (shared ? ", shared" : ", unshared");
            }
        }
    }
}

TEST(EnvironmentCache, KeepsTheCapacityByDroppingTheLeastRecentlyUsed) {
    EnvironmentCache cache(4);
    const Mjd t[] = {56232.0L, 56232.1L, 56232.2L, 56232.3L, 56232.4L, 56232.5L};
    for (int i = 0; i < 4; ++i) cache.At(t[i]);
    cache.At(t[0]);  // t[0] becomes the most recently used; t[1] the least
    cache.At(t[4]);  // drops t[1]
    EXPECT_EQ(cache.Stats().entries, 4u);
    EXPECT_EQ(cache.Stats().evictions, 1u);
    const auto before = cache.Stats().computations;
    cache.At(t[0]);
    cache.At(t[2]);
    EXPECT_EQ(cache.Stats().computations, before) << "t[0] and t[2] are still held";
    EXPECT_TRUE(SameBits(cache.At(t[1]), ComputeTimeEnvironment(t[1]))) << "a dropped instant is computed again";
    EXPECT_EQ(cache.Stats().computations, before + 1);
    EXPECT_EQ(cache.Stats().entries, 4u);

    // A larger cache spreads over shards but never holds more than its
    // capacity.
    EnvironmentCache sharded(600);
    const std::vector<Mjd> instants = StepInstants(400);  // 1600 instants
    for (Mjd s : instants) sharded.At(s);
    EXPECT_LE(sharded.Stats().entries, 600u);
    EXPECT_EQ(sharded.Stats().evictions, instants.size() - sharded.Stats().entries);
}

TEST(EnvironmentCache, ConcurrentUseGivesTheSameBitsAndComputesEachInstantOnce) {
    const std::vector<Mjd> instants = StepInstants(12);  // 48 instants
    std::vector<TimeEnvironment> reference;
    for (Mjd t : instants) reference.push_back(ComputeTimeEnvironment(t));

    // Eight threads walk the same instants in the same order (as the fit's
    // passes do), half of them announcing them first; the cache has helpers.
    for (const int helpers : {0, 3}) {
        WorkerPool pool(helpers + 1);
        EnvironmentCache cache(EnvironmentCache::DefaultCapacity, &pool);
        constexpr int Threads = 8;
        std::vector<int> mismatches(Threads, 0);
        std::vector<std::thread> threads;
        for (int k = 0; k < Threads; ++k) {
            threads.emplace_back([&, k] {
                for (std::size_t i = 0; i < instants.size(); ++i) {
                    const int ahead = static_cast<int>(std::min<std::size_t>(8, instants.size() - i));
                    if (k % 2 == 1 && i % 4 == 0) cache.Prefetch(&instants[i], ahead, 4);
                    if (!SameBits(cache.At(instants[i]), reference[i])) ++mismatches[k];
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (int k = 0; k < Threads; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k << ", helpers " << helpers;
        const EnvironmentCache::Statistics stats = cache.Stats();
        EXPECT_EQ(stats.computations, instants.size()) << "nobody computed an instant another was computing";
        EXPECT_EQ(stats.lookups, Threads * instants.size());
    }

    // Under eviction pressure (room for a tenth of the instants) the values
    // stay exact.
    WorkerPool smallPool(3);
    EnvironmentCache small(5, &smallPool);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(6, 0);
    for (int k = 0; k < 6; ++k) {
        threads.emplace_back([&, k] {
            for (std::size_t n = 0; n < instants.size(); ++n) {
                const std::size_t i = (n * (2 * k + 1)) % instants.size();
                if (k == 0) small.Prefetch(&instants[i], 1, 0);
                if (!SameBits(small.At(instants[i]), reference[i])) ++mismatches[k];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
    EXPECT_LE(small.Stats().entries, 5u);
}

TEST(EnvironmentCache, PropagationsWithAndWithoutItAgreeBitForBit) {
    const GravityField field = LoadGravityField();
    // Without helpers a step computes its own eight instants; with them it
    // also has the eight of each of the next steps computed ahead.
    struct Case {
        std::shared_ptr<EnvironmentCache> cache;
        const char* why;
    };
    WorkerPool pool(5);
    constexpr int Steps = 6;
    // From 2012-11-01 0 h, and from 2016-12-31 23:30:00 through the leap
    // second (a day of 86401 s; 300 s of elapsed time apart, the epochs
    // after it read one second earlier on the clock), whose steps tell the
    // model and the store the UTC of their instants.
    struct Start {
        Mjd start;
        Mjd (*epoch)(int);
        const char* what;
    };
    const Start starts[] = {
        {56232.0L, [](int i) { return 56232.0L + i * 300.0L / 86400.0L; }, "2012-11-01 0 h"},
        {57753.0L + 84600.0L / 86401.0L,
         [](int i) {
             const Real elapsed = i * 300.0L;
             return elapsed <= 1800.0L ? 57753.0L + (84600.0L + elapsed) / 86401.0L
                                       : 57754.0L + (elapsed - 1801.0L) / 86400.0L;
         },
         "2016-12-31 23:30, across the leap second"},
    };
    for (const Start& from : starts) {
        const Case cases[] = {
            {nullptr, "no cache"},
            {std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity), "cache without helpers"},
            {std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity, &pool), "cache with helpers"},
        };
        std::vector<PositionVelocity> first;
        for (const Case& c : cases) {
            Propagation<ForceModel> propagation(ClassicModel(field, 1e-10L, ShareEnvironments(c.cache)), from.start,
                                                kPosition, kVelocity);
            std::vector<PositionVelocity> states;
            for (int i = 1; i <= 2 * Steps; ++i) states.push_back(propagation.StateAt(from.epoch(i)));
            ASSERT_EQ(propagation.StepCount(), Steps) << c.why << ", " << from.what;
            if (first.empty()) {
                first = states;
            } else {
                for (std::size_t i = 0; i < states.size(); ++i) {
                    EXPECT_TRUE(SameBits(states[i].position, first[i].position))
                        << c.why << ", epoch " << i << ", " << from.what;
                    EXPECT_TRUE(SameBits(states[i].velocity, first[i].velocity))
                        << c.why << ", epoch " << i << ", " << from.what;
                }
            }
            if (c.cache) {
                // The instants announced before each step are exactly those the
                // step evaluates: any other bits would be computed in vain, and
                // the step's own would be computed again.  (Entries count those
                // still being computed ahead.)  The propagation's model asks the
                // shared cache once per instant; the other 21 of the 29
                // evaluations of a step find the environment among its recent ones.
                const EnvironmentCache::Statistics stats = c.cache->Stats();
                EXPECT_EQ(stats.lookups, 8u * Steps) << c.why;
                const int ahead = GaussRadauIntegrator<ForceModel>::LookAheadSteps;
                const std::size_t expected = 8u * (c.cache->Workers() != nullptr ? Steps + ahead : Steps);
                EXPECT_EQ(stats.entries, expected) << c.why << ", " << from.what;
                EXPECT_LE(stats.computations, expected) << c.why << ", " << from.what;
            }
        }
    }
}

// The environment as each of its terms forms it on its own: every term
// computes its own TT, TDB, precession, obliquity and Delaunay arguments.
TimeEnvironment EachTermOnItsOwn(Mjd t) {
    TimeEnvironment environment;
    environment.utc = t;
    const TerrestrialRotation rotation = CrsToTrsMatrix(t, 0.0L);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.tides = TidalCorrections(environment.tdb, environment.toTerrestrial);
    environment.toMeanJ2000 = Transpose(PrecessionMatrix(J2000, environment.tdb));
    environment.moon = MoonPosition(environment.tdb, environment.toMeanJ2000);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000);
    environment.radiationSun = RadiationPressureSunPosition(environment.tdb, environment.toMeanJ2000);
    return environment;
}

TEST(TimeEnvironment, WhatItsTermsShareIsFormedOnceWithTheSameBits) {
    std::vector<Mjd> instants = StepInstants(150);
    for (const Instant& i : Instants) instants.push_back(i.t);
    // Far from the fit's days: before and after J2000, near leap seconds,
    // and a negative offset from J2000 where the reductions keep their sign.
    for (const Mjd t : {36934.0L, 41317.0L - 1e-6L, 44239.25L, 51544.0L, 57753.99999L, 57754.00001L, 62502.7L,
                        69807.123L})
        instants.push_back(t);
    int checked = 0;
    for (const Mjd t : instants) {
        EXPECT_TRUE(SameBits(ComputeTimeEnvironment(t), EachTermOnItsOwn(t))) << "MJD " << static_cast<double>(t);
        const EpochQuantities q = EpochQuantitiesOf(t);
        const TerrestrialRotation shared = CrsToTrsMatrix(t, 0.3L, q);
        const TerrestrialRotation own = CrsToTrsMatrix(t, 0.3L);
        EXPECT_TRUE(SameBits(shared.tdb, own.tdb));
        for (int k = 0; k < 9; ++k) EXPECT_TRUE(SameBits(shared.matrix.e[k], own.matrix.e[k])) << "element " << k;
        ++checked;
    }
    EXPECT_GT(checked, 600);
}

// A computation that fails at one instant, for the look-ahead's failures.
constexpr Mjd FailingInstant = 56232.5L;
TimeEnvironment FailsAtOneInstant(Mjd t) {
    if (t == FailingInstant) throw std::runtime_error("no environment at this instant");
    return ComputeTimeEnvironment(t);
}

TEST(EnvironmentCache, QueuedInstantsAreTakenOverAndFailuresReachWhoeverNeedsThem) {
    const std::vector<Mjd> instants = StepInstants(40);  // 160 instants
    std::vector<Mjd> withFailure = instants;
    withFailure.insert(withFailure.begin() + 80, FailingInstant);
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool pool(threads);
        EnvironmentCache cache(EnvironmentCache::DefaultCapacity, &pool, FailsAtOneInstant);
        // Everything announced as needed later: the helpers take what they
        // can while this thread asks for every instant at once, taking over
        // whatever is still queued.
        cache.Prefetch(withFailure.data(), static_cast<int>(withFailure.size()), 0);
        for (std::size_t i = 0; i < withFailure.size(); ++i) {
            if (withFailure[i] == FailingInstant) {
                EXPECT_THROW(cache.At(withFailure[i]), std::runtime_error) << "the failure reaches the caller";
                EXPECT_THROW(cache.At(withFailure[i]), std::runtime_error) << "and again: nothing was stored";
            } else {
                EXPECT_TRUE(SameBits(cache.At(withFailure[i]), ComputeTimeEnvironment(withFailure[i]))) << i;
            }
        }
        EXPECT_EQ(cache.Stats().computations, instants.size()) << "every instant once, by a helper or the caller";
    }
    // A store that goes while its look-ahead is queued: the pool's helpers
    // find nothing left to do, and the pool joins them.
    WorkerPool pool(4);
    {
        EnvironmentCache cache(EnvironmentCache::DefaultCapacity, &pool, FailsAtOneInstant);
        cache.Prefetch(withFailure.data(), static_cast<int>(withFailure.size()), 0);
    }
    pool.Run(4, [](int) {});
}

TEST(EnvironmentCache, ReserveRaisesTheCapacityWithinItsBound) {
    EnvironmentCache cache(600);
    EXPECT_EQ(cache.Capacity(), 600u);
    cache.Reserve(100);
    EXPECT_EQ(cache.Capacity(), 600u) << "never lowered";
    cache.Reserve(2000);
    EXPECT_EQ(cache.Capacity(), 2000u);
    const std::vector<Mjd> instants = StepInstants(400);  // 1600 instants
    for (Mjd t : instants) cache.At(t);
    // The instants held exceed the capacity before Reserve, and the next pass over
    // them computes little again (the shards hold them unevenly).
    EXPECT_GT(cache.Stats().entries, 600u);
    EXPECT_LE(cache.Stats().entries, 2000u);
    cache.Reserve(EnvironmentCache::MaximumCapacity * 4);
    EXPECT_EQ(cache.Capacity(), EnvironmentCache::MaximumCapacity);
    // Through a model: the hint of the fit reaches the store with room to
    // spare.
    auto store = std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity);
    const ForceModel model = ClassicModel(LoadGravityField(), 0.0L, ShareEnvironments(store));
    model.ReserveInstants(40000);
    EXPECT_GE(store->Capacity(), 40000u);
    EXPECT_LE(store->Capacity(), EnvironmentCache::MaximumCapacity);
    ForceModel().ReserveInstants(40000);  // without a store: nothing
}

TEST(RunOptions, ThreadsAndSharingFromTheTwoVariables) {
    const int hardware = DefaultThreadCount();
    EXPECT_GE(hardware, 1);
    EXPECT_LE(hardware, MaxRunThreads);
    struct Case {
        const char* threads;
        const char* cache;
        int expectedThreads;  // 0: the hardware's
        bool expectedSharing;
        const char* why;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, true, "both unset: the defaults"},
        {"1", "0", 1, false, "sequential and unshared, as for diagnosis"},
        {"8", "off", 8, false, "'off' turns sharing off"},
        {" 4 ", "FALSE", 4, false, "blanks around the number, any case"},
        {"256", "no", 256, false, "the largest count"},
        {"257", "1", 0, true, "too many threads: the default"},
        {"0", "on", 0, true, "zero threads: the default"},
        {"-2", "yes", 0, true, "a sign is not a count"},
        {"3x", "", 0, true, "not a whole number; empty sharing text keeps it on"},
        {"", "00", 0, true, "empty count; only the listed words turn sharing off"},
    };
    for (const Case& c : cases) {
        const RunOptions options = ParseRunOptions(c.threads, c.cache);
        EXPECT_EQ(options.threads, c.expectedThreads == 0 ? hardware : c.expectedThreads) << c.why;
        EXPECT_EQ(options.environmentSharing, c.expectedSharing) << c.why;
    }
}
