// The orbit determination as a library call: the rounding of the classic
// model's values against the text round trip it stands for, a truth orbit
// that the determination recovers, the force model of a result on the
// run's store, and the one prediction loop (its second epoch of a row, its
// refusals, the same bits on any number of threads).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/environment_cache.h"
#include "tests/support/models.h"
#include "tests/support/truth_observations.h"
#include "tests/support/truth_orbit.h"

namespace {

using namespace orbitlib;

// A field of an xyz.tmp line written with `decimals` decimals and read back.
Real TextRoundTrip(Real x, int decimals) {
    char text[128];
    std::snprintf(text, sizeof text, "%.*Lf", decimals, x);
    return std::strtold(text, nullptr);
}

TEST(RoundAsPositionsFile, IsTheTextRoundTripOfEveryField) {
    std::mt19937_64 random(20121101);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        const Real arcsecX = 0.5L * unit(random), arcsecY = 0.5L * unit(random);
        Observation o;
        o.utc = 56232.0L + 3.0L * unit(random) + 1e-13L * unit(random);
        o.position = Vector3(30000.0L * unit(random), 30000.0L * unit(random), 30000.0L * unit(random));
        o.orientation = {arcsecX * ArcsecondToRadian, arcsecY * ArcsecondToRadian, 0.9L * unit(random)};
        const Observation r = RoundAsPositionsFile(o);
        ASSERT_EQ(r.utc, TextRoundTrip(o.utc, 10));
        for (int k = 1; k <= 3; ++k) ASSERT_EQ(r.position(k), TextRoundTrip(o.position(k), 6));
        // xyz.tmp holds the pole in arcseconds, read back into radians.
        ASSERT_EQ(r.orientation.xp, TextRoundTrip(arcsecX, 6) * ArcsecondToRadian);
        ASSERT_EQ(r.orientation.yp, TextRoundTrip(arcsecY, 6) * ArcsecondToRadian);
        ASSERT_EQ(r.orientation.ut1MinusUtc, TextRoundTrip(o.orientation.ut1MinusUtc, 7));
        ASSERT_EQ(RoundAsPositionsFile(o.Epoch()), r.Epoch()) << "a grid epoch rounds as an observation's";
    }
    const ModelDescription precise{ModelKind::Precise, nullptr, std::nullopt};
    const Observations some = {Observation{56232.1234567890123L, Vector3(1.23456789L, 0, 0), {}}};
    EXPECT_EQ(ValuesForModel(precise, some), some) << "the precise model takes the values as read";
    EXPECT_NE(ValuesForModel(ModelDescription{}, some), some) << "the classic model those of xyz.tmp";
}

// The initial orbit a few kilometres off the truth.
ElementSet OffTheTruth() {
    const PositionVelocity ofDate = CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition + Vector3(3, -2, 1),
                                                    orbittest::TruthVelocity + Vector3(2e-4L, 0, -1e-4L));
    return StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity);
}

// Records every step the observer is told, by name.
class StepLog : public FitObserver {
public:
    std::vector<std::string> steps;
    void RecordsFormed(const std::vector<PartialsRecord>&) override { steps.push_back("records"); }
    void StartingElements(const ElementSet&) override { steps.push_back("start"); }
    void IterationStarted(int n) override { steps.push_back("iteration " + std::to_string(n)); }
    void Corrected(const IterationResult&) override { steps.push_back("corrected"); }
};

TEST(DetermineOrbit, RecoversATruthOrbitAndReportsEveryStep) {
    const Observations observations = orbittest::TruthObservations(289);
    StepLog log;
    const auto speed = std::make_shared<SpeedMachinery>(RunOptions{4, true});
    const OrbitDetermination found = DetermineOrbit(observations, OffTheTruth(), ModelDescription{}, speed, &log);

    EXPECT_EQ(found.FitEpoch(), orbittest::TruthEpoch);
    ASSERT_EQ(found.Iterations().size(), 4u);
    EXPECT_FALSE(found.Failure().has_value());
    // The classic model sees the epochs to 1e-10 day (4 us, some 15 mm along
    // the orbit at most) and the positions to 1e-6 km.
    EXPECT_LT(found.Iterations().back().rmsAfter, 0.01L);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(double(found.Improved().position(k)), double(orbittest::TruthPosition(k)), 1e-5);
        EXPECT_NEAR(double(found.Improved().velocity(k)), double(orbittest::TruthVelocity(k)), 1e-9);
    }
    EXPECT_NEAR(double(found.Improved().force[0]), double(orbittest::TruthCoefficient), 1e-13);
    EXPECT_EQ(found.Deviations().size(), found.Parameters().size());
    const PositionVelocity start = found.StartState();
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(double(start.position(k)), double(found.Improved().position(k)), 1e-9)
            << "the improved elements rebuild the improved state";
    const std::vector<std::string> expected = {"records", "start", "iteration 1", "corrected", "iteration 2",
                                               "corrected", "iteration 3", "corrected", "iteration 4", "corrected"};
    EXPECT_EQ(log.steps, expected);

    // The comparison with the truth itself: the differences of a fit to the
    // rounding.
    const Observations nextHours = orbittest::TruthObservations(289 + 36);
    const Observations later(nextHours.begin() + 289, nextHours.end());
    long compared = 0;
    CompareOrbit(found, later, {}, [&](const ComparedPosition& c) {
        ++compared;
        for (int k = 1; k <= 3; ++k) EXPECT_LT(std::fabs(double(c.difference(k))), 0.03) << c.index;
    });
    EXPECT_EQ(compared, 36);

    Observations backwards = observations;
    std::swap(backwards[10], backwards[11]);
    EXPECT_THROW(DetermineOrbit(backwards, OffTheTruth(), ModelDescription{}, speed), OrbitDomainError);
    EXPECT_THROW(DetermineOrbit({}, OffTheTruth(), ModelDescription{}, speed), OrbitDomainError);
}

TEST(ForceModelOf, SharesTheStoreOfTheRunWithTheCoefficientExactly) {
    for (const bool sharing : {true, false}) {
        const SpeedMachinery speed(RunOptions{3, sharing});
        ParameterValues values;
        values.force[0] = 1.1e-10L;
        const ForceModel model = ForceModelOf(ModelDescription{}, LoadGravityField(), values, speed);
        EXPECT_EQ(model.SharesEnvironments(), sharing) << "the store of the run, or none with ORBIT_ENV_CACHE=0";
        EXPECT_EQ(model.Values()[0], 1.1e-10L);
        Vector3 acceleration;
        model.EquationsOfMotion(56232.25L, Vector3(7000.0L, 0.0L, 0.0L), Vector3(), acceleration);
        if (sharing) {
            EXPECT_EQ(speed.Environments()->Stats().computations, 1u);
        }
    }
}

// A result made from the truth state, without a fit.
OrbitDetermination TruthResult(int threads) {
    auto data = std::make_shared<OrbitDetermination::Data>();
    const PositionVelocity ofDate =
        CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition, orbittest::TruthVelocity);
    data->improvedElements = RefineElements(StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity),
                                            ofDate.position, ofDate.velocity);
    data->initialElements = data->improvedElements;
    data->fit.fitEpoch = orbittest::TruthEpoch;
    data->fit.parameters.force[0] = orbittest::TruthCoefficient;
    data->speed = std::make_shared<SpeedMachinery>(RunOptions{threads, true});
    data->field = std::make_shared<const GravityField>(LoadGravityField());
    return OrbitDetermination(data);
}

TEST(PredictOrbit, TheSecondEpochOfARowIsTheOrbitAtThatEpoch) {
    const OrbitDetermination result = TruthResult(4);
    std::vector<OrientedEpoch> exact, held;
    for (int i = 0; i < 200; ++i) {
        exact.push_back({orbittest::TruthEpoch + (i * 437.0L + 0.3L) / SecondsPerDay, {1e-6L, 2e-6L, 0.3L}});
        held.push_back(RoundAsPositionsFile(exact.back()));
    }
    std::vector<PositionVelocity> second;
    PredictionOptions options;
    options.terrestrialVelocity = true;
    options.alsoAt = exact;
    PredictOrbit(result, held, options, [&](const PredictedState& s, const AlsoAtState* also) {
        ASSERT_NE(also, nullptr);
        EXPECT_EQ(also->utc, exact[s.index].utc);
        second.push_back(also->crs);
    });
    // The same orbit evaluated at the exact epochs in a loop of their own.
    std::size_t i = 0;
    PredictOrbit(result, exact, {}, [&](const PredictedState& s, const AlsoAtState*) {
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.crs.position(k), second[i].position(k)) << i;
        ++i;
    });
    EXPECT_EQ(i, exact.size());
}

TEST(PredictOrbit, SameBitsOnOneThreadAndOnFour) {
    std::vector<OrientedEpoch> epochs;
    for (int i = 0; i < 3000; ++i) epochs.push_back({orbittest::TruthEpoch + i * 60.0L / SecondsPerDay, {}});
    std::vector<Vector3> one, four;
    PredictOrbit(TruthResult(1), epochs, {}, [&](const PredictedState& s, const AlsoAtState*) { one.push_back(s.trsPosition); });
    PredictOrbit(TruthResult(4), epochs, {}, [&](const PredictedState& s, const AlsoAtState*) { four.push_back(s.trsPosition); });
    EXPECT_EQ(one, four);
}

TEST(PredictOrbit, RefusesEpochsItCannotServeAfterTheEarlierOnes) {
    const OrbitDetermination result = TruthResult(2);
    const Mjd t0 = orbittest::TruthEpoch;
    struct Case {
        std::vector<Mjd> epochs;
        std::size_t refused;
        bool beforeFitEpoch;
    } cases[] = {
        {{t0 - 0.01L}, 0, true},
        {{t0, t0 + 0.1L, t0 + 0.05L}, 2, false},
    };
    for (const Case& c : cases) {
        std::vector<OrientedEpoch> epochs;
        for (Mjd t : c.epochs) epochs.push_back({t, {}});
        std::size_t visited = 0;
        try {
            PredictOrbit(result, epochs, {}, [&](const PredictedState&, const AlsoAtState*) { ++visited; });
            ADD_FAILURE() << "not refused";
        } catch (const EpochOrderError& e) {
            EXPECT_EQ(e.index, c.refused);
            EXPECT_EQ(e.beforeFitEpoch, c.beforeFitEpoch);
            EXPECT_EQ(visited, c.refused) << "the epochs before it are handed on first";
        }
    }
}

// The head start outlives every other holder of the pool (a run that fails
// while it integrates): the pool must be released on the caller's thread,
// never by one of its own threads, which cannot join itself (the run ended
// in std::terminate).  Dropped early, midway and after the job ended.
TEST(PredictionHeadStart, ReleasedLastAnywhereInItsJob) {
    for (const int waitMs : {0, 1, 5, 20, 200}) {
        SCOPED_TRACE(waitMs);
        std::unique_ptr<PredictionHeadStart> headStart;
        {
            const OrbitDetermination result = TruthResult(3);
            headStart = std::make_unique<PredictionHeadStart>(result, orbittest::TruthEpoch + 0.5L);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        headStart.reset();
    }
    const OrbitDetermination result = TruthResult(2);
    PredictionHeadStart headStart(result, orbittest::TruthEpoch + 0.25L);
    std::vector<OrientedEpoch> epochs = {{orbittest::TruthEpoch + 0.25L, {}}, {orbittest::TruthEpoch + 0.5L, {}}};
    std::vector<Vector3> ahead, plain;
    PredictionOptions options;
    options.headStart = &headStart;
    PredictOrbit(result, epochs, options, [&](const PredictedState& s, const AlsoAtState*) { ahead.push_back(s.crs.position); });
    PredictOrbit(result, epochs, {}, [&](const PredictedState& s, const AlsoAtState*) { plain.push_back(s.crs.position); });
    EXPECT_EQ(ahead, plain);
}

}  // namespace

TEST(DragWarning, NamesThePerigeeHeightOfAnOrbitBelow1500Kilometres) {
    // The improved state at perigee of orbits of the given perigee height
    // and eccentricity: below 1500 km the warning gives the height.
    struct Row {
        Real perigeeHeight, e;  // km
        bool warned;
    };
    const Row rows[] = {
        {400.0L, 0.001L, true},      // a low orbit
        {1450.0L, 0.0L, true},       // just below
        {1550.0L, 0.0L, false},      // just above
        {250.0L, 0.73L, true},       // a transfer orbit: its apogee at 35786 km does not save it
        {20200.0L, 0.0L, false},     // a navigation satellite
    };
    for (const Row& row : rows) {
        auto data = std::make_shared<OrbitDetermination::Data>();
        const Real q = EarthRadius + row.perigeeHeight;
        data->fit.position = Vector3(0.6L * q, -0.8L * q, 0.0L);
        data->fit.velocity = std::sqrt(EarthGM * (1.0L + row.e) / q) * Vector3(0.0L, 0.0L, 1.0L);
        const std::string warning = OrbitDetermination(data).DragWarning();
        EXPECT_EQ(!warning.empty(), row.warned) << row.perigeeHeight << " km: " << warning;
        if (row.warned) {
            char height[32];
            std::snprintf(height, sizeof height, "down to %.0Lf km", row.perigeeHeight);
            EXPECT_NE(warning.find(height), std::string::npos) << warning;
            EXPECT_NE(warning.find("drag"), std::string::npos) << warning;
        }
    }
}
