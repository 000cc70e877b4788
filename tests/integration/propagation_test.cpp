#include "orbitlib/integration/propagation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tests/integration/two_body.h"
#include "tests/support/check.h"

using namespace orbitlib;
using namespace orbittest;

namespace {

constexpr Mjd Epoch = 58000.0L;
constexpr Real Day = 86400.0L;

struct CircularOrbit {
    Real a = 1.1L * TestEarthRadius;
    Vector3 position() const { return Vector3(a, 0, 0); }
    Vector3 velocity() const { return Vector3(0, std::sqrt(TestEarthGM / a), 0); }
};

// The callers' loop written out with the integrator itself.
std::vector<PositionVelocity> ByHand(const std::vector<Mjd>& epochs, const Vector3& x, const Vector3& v) {
    GaussRadauIntegrator<TwoBody> integrator{TwoBody{}};
    integrator.InitIntegratorConstants();
    integrator.ResetIntegrator();
    Mjd t0 = Epoch, t = Epoch;
    Vector3 x0 = x, v0 = v, xe = x, ve = v;
    std::vector<PositionVelocity> out;
    for (Mjd tOut : epochs) {
        while (t < tOut - 1e-8L) integrator.IntegrationStep(600.0L, t0, x0, v0, t, xe, ve);
        PositionVelocity state;
        integrator.EvaluateStep((tOut - t0) * 86400.0L, x0, v0, state.position, state.velocity);
        out.push_back(state);
    }
    return out;
}

TEST(Propagation, IsTheCallersLoopBitForBit) {
    const CircularOrbit orbit;
    const std::vector<Mjd> epochs = {Epoch,
                                     Epoch + 30 / Day,
                                     Epoch + 30 / Day,
                                     Epoch + 600 / Day,
                                     Epoch + 600 / Day + 0.5e-8L,
                                     Epoch + 1000 / Day,
                                     Epoch + 0.3L,
                                     Epoch + 1.25L};
    const std::vector<PositionVelocity> expected = ByHand(epochs, orbit.position(), orbit.velocity());
    Propagation propagation(TwoBody{}, Epoch, orbit.position(), orbit.velocity());
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const PositionVelocity state = propagation.StateAt(epochs[i]);
        EXPECT_EQ(state.position, expected[i].position) << "epoch " << i;
        EXPECT_EQ(state.velocity, expected[i].velocity) << "epoch " << i;
    }
}

// One forward propagation through epochs in order: the step count after
// each epoch shows which epochs share a step.
TEST(Propagation, StepsOnlyAsFarAsTheNextEpochNeeds) {
    struct Case {
        Mjd epoch;
        long steps;      // steps taken after the epoch is served
        Real offset;     // s from the start of the current step
        const char* why;
    };
    const Case cases[] = {
        {Epoch, 0, 0.0L, "the start epoch takes no step"},
        {Epoch + 100 / Day, 1, 100.0L, "inside the first step"},
        {Epoch + 599 / Day, 1, 599.0L, "shares the first step"},
        {Epoch + 599 / Day, 1, 599.0L, "a repeated epoch"},
        {Epoch + 600 / Day, 1, 600.0L, "the end of a step is served by that step at 600 s"},
        {Epoch + 600 / Day + 0.9e-8L, 1, 600.0L + 0.9e-8L * Day, "within 1e-8 day after the end: no further step"},
        {Epoch + 600 / Day + 1.1e-8L, 2, 1.1e-8L * Day, "just beyond the window: the next step"},
        {Epoch + 1801 / Day, 4, 1.0L, "three steps at once"},
        {Epoch + 1.0L + 1801 / Day, 148, 1.0L, "a day later: 144 more steps"},
    };
    CountingRhs<TwoBody> counter;
    const CircularOrbit orbit;
    Propagation propagation(std::ref(counter), Epoch, orbit.position(), orbit.velocity());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        propagation.StateAt(c.epoch);
        EXPECT_EQ(propagation.StepCount(), c.steps);
        EXPECT_EQ(counter.calls, 29 * c.steps) << "29 evaluations per step";
        // Near MJD 58000 the unit of the last place is 3.6e-15 day (3.1e-10 s),
        // and each step end t0 + h/86400 adds a rounding: after 148 steps up
        // to 2.3e-8 s.
        EXPECT_VVD(propagation.OffsetInStep(c.epoch), c.offset, 1e-7L, "offset in the step");
        EXPECT_GE(propagation.StepEnd(), c.epoch - 1e-8L) << "the step reaches the epoch within 1e-8 day";
        if (c.steps > 0) {
            EXPECT_LT(propagation.StepStart(), c.epoch - 1e-8L) << "and no further step was taken";
        }
    }
}

TEST(Propagation, TheStartEpochReturnsTheStartStateExactly) {
    CountingRhs<TwoBody> counter;
    const Vector3 x(7000.123456789L, -1234.5L, 42.0L), v(-0.25L, 7.25L, 1.125L);
    Propagation propagation(std::ref(counter), Epoch, x, v);
    for (int i = 0; i < 2; ++i) {
        const PositionVelocity state = propagation.StateAt(Epoch);
        EXPECT_EQ(state.position, x);
        EXPECT_EQ(state.velocity, v);
    }
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(propagation.StepStart(), Epoch);
    EXPECT_EQ(propagation.StepEnd(), Epoch);
}

TEST(Propagation, RefusesAnEpochBeforeTheCurrentStep) {
    const CircularOrbit orbit;
    Propagation propagation(TwoBody{}, Epoch, orbit.position(), orbit.velocity());
    EXPECT_THROW(propagation.StateAt(Epoch - 1 / Day), OrbitDomainError) << "before the start epoch";
    const PositionVelocity later = propagation.StateAt(Epoch + 1300 / Day);
    EXPECT_EQ(propagation.StepCount(), 3);
    EXPECT_NO_THROW(propagation.StateAt(Epoch + 1250 / Day)) << "earlier, but inside the current step";
    EXPECT_THROW(propagation.StateAt(Epoch + 1100 / Day), OrbitDomainError) << "before the current step";
    // Nothing moved: the propagation continues where it was.
    EXPECT_EQ(propagation.StepCount(), 3);
    const PositionVelocity again = propagation.StateAt(Epoch + 1300 / Day);
    EXPECT_EQ(again.position, later.position);
    EXPECT_EQ(again.velocity, later.velocity);
}

// e = 0.7, perigee 7000 km (622 km above the equator), apogee 39667 km,
// period 35471 s, started at the perigee and sampled every 100 s over a day
// (2.4 revolutions) against Kepler's equation.
TEST(Propagation, EccentricOrbitOverADayAgainstKeplersEquation) {
    const Real e = 0.7L;
    const Real perigee = 7000.0L;
    const Real a = perigee / (1.0L - e);
    const Real perigeeSpeed = std::sqrt(TestEarthGM * (1.0L + e) / perigee);
    Propagation propagation(TwoBody{}, 0.0L, Vector3(perigee, 0, 0), Vector3(0, perigeeSpeed, 0));
    Real worstAtStepEnds = 0.0L;
    Real worst = 0.0L;
    for (int i = 1; i <= 864; ++i) {
        const Real seconds = 100.0L * i;
        const Real error = Norm(propagation.StateAt(seconds / Day).position - KeplerPosition(a, e, seconds));
        worst = std::fmax(worst, error);
        if (i % 6 == 0) worstAtStepEnds = std::fmax(worstAtStepEnds, error);
    }
    // At the step ends: measured 1.8e-6 km (1.8 mm), the largest in the
    // perigee passage at 35471 s, where a 600 s step sweeps 0.8 rad of true
    // anomaly at 9.8 km/s; the orbit recovers after the passage.  Inside the
    // steps around the perigee the step polynomial errs more: measured
    // 1.3e-5 km (13 mm) at 35800 s.  The bounds keep a factor 3 to 4; a faulty
    // node, factor or pass count costs metres to kilometres here.
    EXPECT_VVD(worstAtStepEnds, 0.0L, 5e-6L, "eccentric orbit over a day, step ends");
    EXPECT_VVD(worst, 0.0L, 5e-5L, "eccentric orbit over a day, inside the steps");
    RecordProperty("worst_position_error_at_step_ends_km", Show(worstAtStepEnds));
    RecordProperty("worst_position_error_km", Show(worst));
}

// The steps count elapsed seconds: a leap second between the start and an
// output epoch is one second of the motion.  The eccentric orbit above,
// started at UTC epochs around the leap second at the end of 2016-12-31
// (MJD 57753; its fraction counts 86401 s), is asked for UTC epochs; the
// elapsed time to each, by the leap-second history (1 s from 23:59:60 on
// when the start precedes it), is the time of Kepler's equation.  Counting
// UTC as if every day had 86400 s loses that second: some 3 km here.  A
// start and an epoch on the same side take the same bits as a propagation
// on a day without a leap second.
TEST(Propagation, ALeapSecondIsOneSecondOfTheMotion) {
    const Real e = 0.7L;
    const Real perigee = 7000.0L;
    const Real a = perigee / (1.0L - e);
    const Real perigeeSpeed = std::sqrt(TestEarthGM * (1.0L + e) / perigee);
    const Real leapDay = 57753.0L;
    const auto onLeapDay = [&](Real second) { return leapDay + second / 86401.0L; };
    struct Case {
        const char* what;
        Mjd start;
        Mjd epoch;
        Real elapsed;  // s
    } cases[] = {
        {"from the day before to 0 h after the leap second", 57752.5L, 57754.0L, 43200.0L + 86401.0L},
        {"from the day before to the leap second itself", 57752.5L, onLeapDay(86400.0L), 43200.0L + 86400.0L},
        {"from the day before to half a second into it", 57752.5L, onLeapDay(86400.5L), 43200.0L + 86400.5L},
        {"from noon of the leap-second day to 1 h after it", onLeapDay(43200.0L), 57754.0L + 1.0L / 24.0L,
         43201.0L + 3600.0L},
        {"from 23:59:00 to 23:59:60", onLeapDay(86340.0L), onLeapDay(86400.0L), 60.0L},
        {"from the leap second to 0 h", onLeapDay(86400.0L), 57754.0L, 1.0L},
        {"from 0 h after it, no leap second between", 57754.0L, 57754.5L, 43200.0L},
        {"before it, no leap second between", 57751.0L, 57752.0L, 86400.0L},
    };
    for (const Case& c : cases) {
        Propagation propagation(TwoBody{}, c.start, Vector3(perigee, 0, 0), Vector3(0, perigeeSpeed, 0));
        const Real error = Norm(propagation.StateAt(c.epoch).position - KeplerPosition(a, e, c.elapsed));
        EXPECT_LT(error, 1e-4L) << c.what << ": km off Kepler's position after " << Show(c.elapsed) << " s";
        EXPECT_EQ(propagation.Epoch(), c.start) << c.what << ": the start epoch reads back";
    }
    // No leap second between: the steps count the UTC values themselves.
    Propagation plain(TwoBody{}, 57754.0L, Vector3(perigee, 0, 0), Vector3(0, perigeeSpeed, 0));
    plain.AdvanceTo(57754.5L);
    Mjd sum = 57754.0L;
    for (int k = 0; k < 72; ++k) sum = sum + 600.0L / 86400.0L;
    EXPECT_EQ(plain.StepEnd(), sum) << "72 steps of 600 s, summed as UTC values";
}

TEST(Propagation, CircularOrbitOverADayAgainstTheAnalyticPosition) {
    const CircularOrbit orbit;
    const Real n = std::sqrt(TestEarthGM / (orbit.a * orbit.a * orbit.a));
    Propagation propagation(TwoBody{}, 0.0L, orbit.position(), orbit.velocity());
    Real worst = 0.0L;
    for (int i = 1; i <= 288; ++i) {
        const Real seconds = 300.0L * i;
        const Vector3 exact(orbit.a * std::cos(n * seconds), orbit.a * std::sin(n * seconds), 0.0L);
        worst = std::fmax(worst, Norm(propagation.StateAt(seconds / Day).position - exact));
    }
    // Measured 1.9e-5 km after 144 steps (14.9 revolutions at 1.1 Earth
    // radii, 0.65 rad per step), from 1.2e-7 km after ten steps: an
    // along-track drift growing with the square of the time (the radial error
    // stays below 3e-7 km); 5e-5 km bounds it with margin.
    EXPECT_VVD(worst, 0.0L, 5e-5L, "circular orbit over a day");
    RecordProperty("worst_position_error_km", Show(worst));
}

}  // namespace

namespace {

// Two-body motion that records the instants it is evaluated at and those
// it is told ahead.
struct RecordingRhs {
    std::vector<Mjd>* evaluated;
    std::vector<std::vector<Mjd>>* told;
    void operator()(Mjd utc, const Vector3& r, const Vector3& v, Vector3& a) const {
        if (evaluated->empty() || evaluated->back() != utc) evaluated->push_back(utc);
        TwoBody{}(utc, r, v, a);
    }
    void PrepareInstants(const Mjd* instants, int count, int) const { told->emplace_back(instants, instants + count); }
};

}  // namespace

// The instants GridStepInstants forms are, to the bit, those at which a
// propagation evaluates its steps, on days with and without a leap second,
// from the first step and from a later one; and a deep look-ahead tells
// the right-hand side of its steps a stretch at a time, not at every step.
TEST(Propagation, GridStepInstantsAreTheInstantsOfTheSteps) {
    struct Case {
        const char* name;
        Mjd start;  // UTC
        long first, steps;
    };
    const Case cases[] = {
        {"an ordinary day, from the start", Epoch, 0, 40},
        {"an ordinary day, later steps", Epoch + 0.123456789L, 17, 23},
        {"across the leap second of 2016-12-31", 57753.75L, 0, 60},
        {"after the leap second, later steps", 57753.75L, 30, 30},
    };
    const CircularOrbit orbit;
    for (const Case& c : cases) {
        std::vector<Mjd> evaluated;
        std::vector<std::vector<Mjd>> told;
        Propagation<RecordingRhs> p(RecordingRhs{&evaluated, &told}, c.start, orbit.position(), orbit.velocity());
        p.SetLookAheadSteps(DeepLookAheadSteps);
        const long total = c.first + c.steps;
        p.AdvanceTo(c.start + (total * 600.0L - 1.0L) / Day);
        ASSERT_EQ(p.StepCount(), total) << c.name;
        // The distinct instants of each step in the order evaluated: its
        // start, then the seven nodes (passes repeat them).
        std::vector<Mjd> steps;
        for (const Mjd t : evaluated)
            if (std::find(steps.begin(), steps.end(), t) == steps.end()) steps.push_back(t);
        const std::vector<Mjd> formed = GridStepInstants(c.start, 600.0L, c.first, c.steps);
        ASSERT_EQ(formed.size(), static_cast<std::size_t>(c.steps * IntegratorNodeCount)) << c.name;
        for (std::size_t i = 0; i < formed.size(); ++i)
            EXPECT_EQ(formed[i], steps[c.first * IntegratorNodeCount + i]) << c.name << ", instant " << i;
        // Announcements beyond the current step: one per twelve steps of
        // a window of 24, after the first.
        long announcing = 0;
        for (const std::vector<Mjd>& t : told)
            if (t.size() > static_cast<std::size_t>(IntegratorNodeCount)) ++announcing;
        EXPECT_LE(announcing, 1 + total / (DeepLookAheadSteps / 2)) << c.name;
    }
}
