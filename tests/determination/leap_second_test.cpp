// The fit, the prediction and the table across the leap second at the end of
// 2016-12-31, against a truth orbit integrated in TAI: the truth integrator
// steps in TAI (no clock of its own) and tells the force model the UTC
// epoch of each evaluation by ERFA's TAI -> UTC (eraTaiutc, whose quasi-JD
// fraction of a day that ends with a leap second counts 86401 s, as the UTC
// epochs of orbitlib do).  The observations are the truth's positions at a
// 300-s grid of TAI (the epochs of an SP3 file in GPS time), whose UTC
// epochs from 23:59:60 on are one second earlier on the clock.  A
// propagation that counted the UTC values as if every day had 86400 s would
// lose the leap second: some 3.9 km along this orbit after it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#ifdef ORBIT_HAVE_ERFA
#include <erfa.h>
#endif

#include "orbitlib/core/constants.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/gauss_radau.h"
#include "tests/support/determination.h"
#include "tests/support/models.h"
#include "tests/support/truth_orbit.h"

namespace {

using namespace orbitlib;

#ifdef ORBIT_HAVE_ERFA

constexpr double MjdZero = 2400000.5;
constexpr Real Step = 300.0L;  // s, the grid of the observations and of the truth's steps
// UTC 2016-12-30 0 h, TAI - UTC 36 s; the leap second ends 2016-12-31.
constexpr Mjd TaiStart = 57752.0L + 36.0L / 86400.0L;

// The UTC epoch of a TAI epoch, by ERFA.
Mjd UtcOfTai(Mjd tai) {
    const Real day = std::floor(tai);
    double u1 = 0.0, u2 = 0.0;
    eraTaiutc(MjdZero + static_cast<double>(day), static_cast<double>(tai - day), &u1, &u2);
    return static_cast<Real>(u1 - MjdZero) + static_cast<Real>(u2);
}

// The force model at the UTC epoch of a TAI argument.
struct ForcesOnTai {
    const ForceModel* model;
    void operator()(Mjd tai, const Vector3& x, const Vector3& v, Vector3& a) const {
        (*model)(UtcOfTai(tai), x, v, a);
    }
};

// The truth's CRS states at TaiStart + k Step, k = 0 .. count - 1.
std::vector<PositionVelocity> TruthStates(const ForceModel& model, int count) {
    GaussRadauIntegrator<ForcesOnTai> integrator{ForcesOnTai{&model}};
    std::vector<PositionVelocity> states{{orbittest::TruthPosition, orbittest::TruthVelocity}};
    Mjd t0 = TaiStart, t = TaiStart;
    Vector3 x0, v0, x = orbittest::TruthPosition, v = orbittest::TruthVelocity;
    for (int k = 1; k < count; ++k) {
        integrator.IntegrationStep(Step, t0, x0, v0, t, x, v);
        t = TaiStart + k * Step / SecondsPerDay;  // the step's end, one rounding
        states.push_back({x, v});
    }
    return states;
}

// UT1 - UTC steps up by the leap second: UT1 - TAI runs on.
PoleAndUt1 OrientationAt(Mjd utc) {
    return {orbittest::TruthPoleX * ArcsecondToRadian, orbittest::TruthPoleY * ArcsecondToRadian,
            utc < 57754.0L ? -0.4076L : 0.5920L};
}

Mjd TaiOf(int k) { return TaiStart + k * Step / SecondsPerDay; }

class LeapSecond : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = std::make_unique<ForceModel>(orbittest::ClassicModel(LoadGravityField(), orbittest::TruthCoefficient));
        truth_ = TruthStates(*model_, 3 * 288 + 1);
    }
    static void TearDownTestSuite() { model_.reset(); }

    // The observations at the grid points first .. last.
    static Observations ObservationsOf(int first, int last) {
        Observations observations;
        for (int k = first; k <= last; ++k) {
            const Mjd utc = UtcOfTai(TaiOf(k));
            const PoleAndUt1 o = OrientationAt(utc);
            observations.push_back({utc, CrsToTrs(utc, o.xp, o.yp, o.ut1MinusUtc, truth_[k].position), o});
        }
        return observations;
    }

    // The largest distance (m) of the predicted CRS positions at the grid
    // points first .. last from the truth.
    static Real WorstPrediction(const OrbitDetermination& determination, int first, int last) {
        std::vector<OrientedEpoch> epochs;
        for (int k = first; k <= last; ++k) {
            const Mjd utc = UtcOfTai(TaiOf(k));
            epochs.push_back({utc, OrientationAt(utc)});
        }
        Real worst = 0.0L;
        PredictOrbit(determination, epochs, PredictionOptions{},
                     [&](const PredictedState& state, const AlsoAtState*) {
                         const Vector3& truth = truth_[static_cast<std::size_t>(first) + state.index].position;
                         worst = std::fmax(worst, Norm(state.crs.position - truth) * MetresPerKilometre);
                     });
        return worst;
    }

    static ElementSet ElementsNearTheTruth(int k, const Vector3& offset) {
        const Mjd utc = UtcOfTai(TaiOf(k));
        const PositionVelocity ofDate = CrsToTrueOfDate(utc, truth_[k].position + offset, truth_[k].velocity);
        return StateToElements(utc, ofDate.position, ofDate.velocity);
    }

    static std::unique_ptr<ForceModel> model_;
    static std::vector<PositionVelocity> truth_;
};

std::unique_ptr<ForceModel> LeapSecond::model_;
std::vector<PositionVelocity> LeapSecond::truth_;

// The grid points: 288 a day from 2016-12-30 0 h UTC; the leap second lies
// between 575 (23:55:00) and 576 (2016-12-31 23:59:60); 577 is 00:04:59.
TEST_F(LeapSecond, FitAndPredictionAgainstTheTaiTruth) {
    struct Case {
        const char* what;
        int fitFirst, fitLast, predictFirst, predictLast;
    } cases[] = {
        {"fit 2016-12-30, predict 2017-01-01", 0, 288, 577, 864},
        {"fit 2016-12-31 12 h to 2017-01-01 12 h, across the leap second; predict the next 12 h", 432, 720, 720,
         864},
    };
    for (const Case& c : cases) {
        const auto speed = std::make_shared<SpeedMachinery>(RunOptions{2, true});
        const OrbitDetermination found = DetermineOrbit(ObservationsOf(c.fitFirst, c.fitLast),
                                                        ElementsNearTheTruth(c.fitFirst, Vector3(2, -1, 1)),
                                                        ModelDescription{}, speed);
        ASSERT_FALSE(found.Failure().has_value()) << c.what;
        const Real fitRms = found.Iterations().back().rmsAfter;
        const Real worst = WorstPrediction(found, c.predictFirst, c.predictLast);
        // The classic model sees the epochs to 1e-10 day (4 us, 15 mm along
        // the orbit): centimetres at most, against kilometres for a lost
        // second.
        EXPECT_LT(fitRms, 0.05L) << c.what << ": fit RMS, m";
        EXPECT_LT(worst, 0.1L) << c.what << ": worst prediction, m";
        RecordProperty(std::string(c.what).substr(0, 30) + " worst_m", std::to_string(static_cast<double>(worst)));
        std::printf("%s: fit RMS %.4Lf m, worst prediction %.4Lf m\n", c.what, fitRms, worst);
    }
}

// The table through the leap second from the truth's state at 2016-12-31
// 12 h: the 300-s grid of TAI (23:55:00, 23:59:60, 00:04:59 UTC) and the
// UTC seconds 23:59:59, 23:59:60, 00:00:00, 00:00:01 against the truth
// interpolated by its own integration.
TEST_F(LeapSecond, TableThroughTheLeapSecond) {
    ParameterValues values;
    values.force[0] = orbittest::TruthCoefficient;
    const OrbitDetermination determination = orbittest::DeterminationOf(ElementsNearTheTruth(432, Vector3()), values);
    // The table starts from the elements of the truth's state (rebuilt to
    // some 1e-8 km) and steps 600 s where the truth steps 300 s: measured
    // 26 mm at most over the day, 14 mm around the leap second.
    const Real worst = WorstPrediction(determination, 432, 720);
    EXPECT_LT(worst, 0.05L) << "the TAI grid through the leap second, m";
    std::printf("table 2016-12-31 12 h to 2017-01-01 12 h: worst %.4Lf m\n", worst);

    // One-second epochs, by their TAI seconds from grid point 575.
    GaussRadauIntegrator<ForcesOnTai> truth{ForcesOnTai{model_.get()}};
    Mjd t0 = TaiOf(575), t = t0;
    Vector3 x0, v0, x = truth_[575].position, v = truth_[575].velocity;
    truth.IntegrationStep(Step, t0, x0, v0, t, x, v);
    struct Second {
        const char* label;
        Real taiSeconds;  // after grid point 575 (23:55:00 UTC)
    } seconds[] = {{"23:59:59", 299.0L}, {"23:59:60", 300.0L}, {"23:59:60.5", 300.5L}, {"00:00:00", 301.0L},
                   {"00:00:01", 302.0L}};
    std::vector<OrientedEpoch> epochs;
    for (const Second& s : seconds) {
        const Mjd utc = UtcOfTai(TaiOf(575) + s.taiSeconds / SecondsPerDay);
        epochs.push_back({utc, OrientationAt(utc)});
    }
    std::size_t i = 0;
    PredictOrbit(determination, epochs, PredictionOptions{}, [&](const PredictedState& state, const AlsoAtState*) {
        Vector3 xs, vs;
        truth.EvaluateStep(seconds[i].taiSeconds, x0, v0, xs, vs);
        const Real off = Norm(state.crs.position - xs) * MetresPerKilometre;
        EXPECT_LT(off, 0.05L) << seconds[i].label;
        std::printf("table at %s UTC: %.4Lf m\n", seconds[i].label, off);
        ++i;
    });
    EXPECT_EQ(i, std::size(seconds));
}

#else

TEST(LeapSecond, FitAndPredictionAgainstTheTaiTruth) { GTEST_SKIP() << "ERFA (liberfa-dev) is not installed"; }

#endif

}  // namespace
