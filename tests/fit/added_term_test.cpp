// A term of the tests' own with its own parameter, added to the classic
// recipe: the fit takes its parameter from the model's list, after the
// state and the ReflectionCoefficient, and recovers it from a truth orbit,
// with nothing in the fit written for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/speed_machinery.h"
#include "tests/support/check.h"
#include "tests/support/test_terms.h"
#include "tests/support/truth_orbit.h"

using namespace orbitlib;
using namespace orbittest;

namespace {

// The names of the unknowns of every solution.
class SolutionNames : public FitObserver {
public:
    void Solved(const NormalEquationsResult& solution) override {
        std::string line;
        for (const EstimatedParameter& p : solution.corrections.parameters) line += std::string(p.name) + " ";
        names.push_back(line);
    }
    std::vector<std::string> names;
};

}  // namespace

TEST(AddedTerm, ParametersOfARecipeAreTheStateThenItsForceParameters) {
    static constexpr ModelRecipe recipe =
        MakeRecipe("along-track and early", ClassicEnvironment, {&GravityTerm, &AlongTrackTerm, &EarlyTerm});
    const ParameterList list = ParametersOf(recipe);
    ASSERT_EQ(list.size(), 8u);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(list[j].name, StateParameters[j].name);
    EXPECT_EQ(list[6].name, "AlongTrack");
    EXPECT_EQ(list[6].target, ParameterTarget::Force);
    EXPECT_EQ(list[6].index, 0);
    EXPECT_FALSE(list[6].epoch.has_value());
    EXPECT_EQ(list[7].name, "Early");
    EXPECT_EQ(list[7].index, 1);
    EXPECT_EQ(list[7].epoch, EarlyEpoch) << "a parameter bound to an instant keeps its epoch";

    ParameterValues values;
    AddToParameter(list[7], 2.5e-11L, values);
    EXPECT_EQ(values.force, ForceValues({0.0L, 2.5e-11L}));
    EXPECT_EQ(ParameterValueNamed(list, values, "Early"), 2.5e-11L);
    EXPECT_EQ(ParameterValueNamed(list, values, "ReflectionCoefficient"), 0.0L) << "none of that name";
}

TEST(AddedTerm, TheFitRecoversItsParameterFromATruthOrbit) {
    // A day of positions every 5 minutes from the truth with the along-track
    // term, in the TRS of fixed Earth orientation, without noise; the fit
    // starts kilometres and decimetres per second off, both force
    // parameters at their start values.
    const GravityField field = LoadGravityField();
    constexpr Real along = 4e-11L;  // km/s^2
    const ForceModel truth(ClassicWithAlongTrack, field, ForceValues{TruthCoefficient, along});
    Propagation<ForceModel> orbit(truth, TruthEpoch, TruthPosition, TruthVelocity);
    ObservationSet observations;
    observations.fitEpoch = TruthEpoch;
    for (int k = 0; k < 288; ++k) {
        PartialsRecord record;
        record.Epoch = TruthEpoch + k * 300.0L / SecondsPerDay;
        record.PoleX = TruthPoleX * ArcsecondToRadian;
        record.PoleY = TruthPoleY * ArcsecondToRadian;
        record.Ut1MinusUtc = TruthUt1MinusUtc;
        record.Observed = CrsToTrs(record.Epoch, record.PoleX, record.PoleY, record.Ut1MinusUtc,
                                   orbit.StateAt(record.Epoch).position);
        observations.records.push_back(record);
    }
    const PositionVelocity displaced = CrsToTrueOfDate(TruthEpoch, TruthPosition + Vector3(2.0L, -1.5L, 1.0L),
                                                       TruthVelocity + Vector3(1.5e-4L, -2.0e-4L, 1.0e-4L));
    ElementSet initial = StateToElements(TruthEpoch, displaced.position, displaced.velocity);
    ElementSet improved;
    SpeedMachinery speed(RunOptions{4, true});
    ForceModel model = speed.Model(ClassicWithAlongTrack, field, StartValues(ClassicWithAlongTrack));
    SolutionNames observer;
    const FitResult result = ImproveOrbit(initial, improved, model, observations, observer, &speed.Workers());

    const ForceValues& found = result.parameters.force;
    std::printf("truth recovery (classic with an along-track term): position %.3Lg m, velocity %.3Lg mm/s,\n"
                "  ReflectionCoefficient %.3Lg, AlongTrack %.3Lg km/s^2 off, RMS %.3Lg m, rank %d\n",
                Norm(result.position - TruthPosition) * 1e3L, Norm(result.velocity - TruthVelocity) * 1e6L,
                found[0] - TruthCoefficient, found[1] - along, result.lastSolution.rmsAfter,
                result.lastSolution.rank);
    ASSERT_EQ(observer.names.size(), 4u);
    EXPECT_EQ(observer.names.back(), "x y z vx vy vz ReflectionCoefficient AlongTrack ");
    EXPECT_EQ(result.lastSolution.rank, 8);
    EXPECT_EQ(ParameterValueNamed(ParametersOf(model), result.parameters, "AlongTrack"), found[1]);
    EXPECT_GT(result.lastSolution.standardDeviations(8), 0.0L);
    // Without noise the fit ends at the rounding (some 1e-22 km/s^2, 1e-11
    // m): the bounds leave room for other arithmetic and still catch a
    // partial of the wrong size or sign, which leaves the parameters off by
    // a part in a thousand or more.
    EXPECT_VVD(found[1], along, 1e-18L, "AlongTrack");
    EXPECT_VVD(found[0], TruthCoefficient, 1e-18L, "ReflectionCoefficient");
    EXPECT_LT(Norm(result.position - TruthPosition), 1e-9L) << "position within 1 um";
    EXPECT_LT(Norm(result.velocity - TruthVelocity), 1e-12L) << "velocity within 1 nm/s";
}
