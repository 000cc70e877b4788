// The start of a determination from positions alone: the state at the
// first epoch from the positions after it, against a truth orbit sampled
// as SP3 files sample orbits (every 5 and 15 minutes, every 30 s), and the
// determination from that start against the one from elements kilometres
// off the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "orbitlib/core/constants.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/positions_start.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/models.h"
#include "tests/support/truth_orbit.h"

namespace {

using namespace orbitlib;

struct Truth {
    Observations observations;
    std::vector<PositionVelocity> crs;  // the truth at each epoch
};

// The truth orbit at `epochs` epochs `step` seconds apart, in the TRS of an
// Earth orientation that changes from epoch to epoch.
Truth TruthAt(int epochs, Real step) {
    const ForceModel model = orbittest::ClassicModel(LoadGravityField(), orbittest::TruthCoefficient);
    Propagation<ForceModel> truth(model, orbittest::TruthEpoch, orbittest::TruthPosition, orbittest::TruthVelocity);
    Truth t;
    for (int i = 0; i < epochs; ++i) {
        const Mjd utc = orbittest::TruthEpoch + i * step / SecondsPerDay;
        const PoleAndUt1 orientation{(orbittest::TruthPoleX + 1e-3L * i) * ArcsecondToRadian,
                                     (orbittest::TruthPoleY - 2e-3L * i) * ArcsecondToRadian,
                                     orbittest::TruthUt1MinusUtc - 1e-4L * i};
        const PositionVelocity state = truth.StateAt(utc);
        t.crs.push_back(state);
        t.observations.push_back(
            {utc, CrsToTrs(utc, orientation.xp, orientation.yp, orientation.ut1MinusUtc, state.position), orientation});
    }
    return t;
}

Real Distance(const Vector3& a, const Vector3& b) { return Norm(a - b); }

TEST(StartFromPositions, GivesTheStateOfTheOrbitAtTheFirstEpoch) {
    struct Sampling {
        const char* name;
        int epochs;
        Real step;        // s
        std::size_t used;
        Real spans;       // the span allowed, in sixths of the period at the first radius (some 8460 s)
        Real bound;       // km/s, of the velocity
    };
    // The truth is the classic model, Moon and Sun included: the bounds of
    // the velocity are some ten times what the start misses it by.
    for (const Sampling& s : {Sampling{"every 5 minutes", 100, 300.0L, 9, 1.0L, 2e-9L},
                              Sampling{"every 15 minutes", 40, 900.0L, 9, 1.0L, 2e-9L},
                              Sampling{"every 30 s", 400, 30.0L, 9, 1.0L, 2e-9L},
                              Sampling{"every 30 minutes: the first 9 in two sixths", 20, 1800.0L, 9, 2.0L, 1e-7L},
                              Sampling{"every hour: 5 in two sixths", 20, 3600.0L, 5, 2.0L, 2e-5L}}) {
        SCOPED_TRACE(s.name);
        const Truth truth = TruthAt(s.epochs, s.step);
        const PositionsStart start = StartFromPositions(truth.observations);
        EXPECT_EQ(start.epoch, orbittest::TruthEpoch);
        ASSERT_EQ(start.used.size(), s.used);
        EXPECT_EQ(start.used.front(), 0u);
        EXPECT_NEAR(double(start.span), double(8460.0L * s.spans), 30.0 * double(s.spans));
        const Real last = (truth.observations[start.used.back()].utc - start.epoch) * SecondsPerDay;
        EXPECT_LE(last, start.span);
        if (s.spans == 1.0L) {
            EXPECT_GT(last, start.span - s.step) << "the positions spread over the span";
        }
        EXPECT_LT(Distance(start.crs.position, truth.crs[0].position), 1e-9L) << "the first position, back in the CRS";
        EXPECT_LT(Distance(start.crs.velocity, truth.crs[0].velocity), s.bound);
        // The elements rebuild the state.
        const PositionVelocity ofDate = ElementsToState(start.elements, start.epoch);
        const PositionVelocity rebuilt = TrueOfDateToCrs(start.epoch, ofDate.position, ofDate.velocity);
        EXPECT_LT(Distance(rebuilt.position, start.crs.position), 1e-9L);
        EXPECT_LT(Distance(rebuilt.velocity, start.crs.velocity), 1e-12L);
        EXPECT_EQ(start.elements.epoch, start.epoch);
    }
}

TEST(StartFromPositions, RefusesTooFewEpochsWithinTheSpan) {
    const Truth truth = TruthAt(30, 300.0L);
    const Observations& all = truth.observations;
    EXPECT_THROW(StartFromPositions(Observations(all.begin(), all.begin() + 2)), std::invalid_argument);
    // A repeated epoch counts once.
    EXPECT_THROW(StartFromPositions({all[0], all[0], all[1]}), std::invalid_argument);
    // Two epochs, then a gap of more than the longer span (some 16900 s).
    const Observation later = TruthAt(2, 18000.0L).observations[1];
    EXPECT_THROW(StartFromPositions({all[0], all[1], later}), std::invalid_argument);
    EXPECT_NO_THROW(StartFromPositions({all[0], all[1], all[29]}));
    EXPECT_NO_THROW(StartFromPositions({all[0], all[1], all[2]}));
    EXPECT_THROW(StartFromPositions({}), OrbitDomainError);
}

// The improvement from the start of the positions ends where the one from
// elements kilometres off ends, to far below a millimetre.
TEST(StartFromPositions, TheDeterminationEndsWhereAnElementStartEnds) {
    const Observations observations = TruthAt(289, 300.0L).observations;
    const PositionVelocity off = CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition + Vector3(3, -2, 1),
                                                 orbittest::TruthVelocity + Vector3(2e-4L, 0, -1e-4L));
    const ElementSet offElements = StateToElements(orbittest::TruthEpoch, off.position, off.velocity);
    const auto speed = std::make_shared<SpeedMachinery>(RunOptions{4, true});
    const ModelDescription classic{};
    const OrbitDetermination fromElements = DetermineOrbit(observations, offElements, classic, speed);
    const OrbitDetermination fromPositions =
        DetermineOrbit(observations, StartFromPositions(ValuesForModel(classic, observations)).elements, classic, speed);
    EXPECT_EQ(fromPositions.FitEpoch(), fromElements.FitEpoch());
    EXPECT_LT(Distance(fromPositions.Improved().position, fromElements.Improved().position), 1e-6L) << "km";
    EXPECT_LT(Distance(fromPositions.Improved().velocity, fromElements.Improved().velocity), 1e-9L) << "km/s";
    EXPECT_NEAR(double(fromPositions.Iterations().back().rmsAfter), double(fromElements.Iterations().back().rmsAfter),
                1e-6);
    // The start misses the truth by decimetres per hour, the elements by kilometres.
    EXPECT_LT(fromPositions.Iterations().front().rmsBefore, 100.0L) << "m";
    EXPECT_GT(fromElements.Iterations().front().rmsBefore, 1000.0L) << "m";
}

}  // namespace
