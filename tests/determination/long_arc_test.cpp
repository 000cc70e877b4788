// Fits of long arcs with the precise model against a truth orbit of the same
// model: the one-sided partials on increments scaled to the arc against
// central differences, fits of two and four weeks and of sixty days with
// noise that converge to the truth and lose no epoch, positions displaced by metres that the
// editing names and leaves out, and a fit that does not settle in the
// iterations allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/speed_machinery.h"
#include "tests/support/models.h"
#include "tests/support/truth_orbit.h"

using namespace orbitlib;

namespace {

using orbittest::TruthEpoch;

// Galileo-like coefficients, km/s^2 at 1 AU.
constexpr EmpiricalCoefficients kTruth{-1.05e-10L, 6.0e-13L, 1.5e-12L, -2.5e-12L, 1.8e-12L};

// The Earth orientation of the truth held fixed over the arcs (the pole of
// the lines in radians), the same as the records'.
std::shared_ptr<const EarthOrientation> Table() {
    auto table = std::make_shared<EarthOrientation>();
    for (int d = -1; d <= 31; d += 8) {
        table->lines.push_back({TruthEpoch + d, orbittest::TruthPoleX * ArcsecondToRadian,
                                orbittest::TruthPoleY * ArcsecondToRadian, orbittest::TruthUt1MinusUtc, 0.0L});
        table->fileLines.push_back(static_cast<long>(table->lines.size()));
    }
    table->found = true;
    return table;
}

// A deterministic noise of up to amplitude (uniform), km.
class Noise {
public:
    Real operator()(Real amplitude) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return (static_cast<Real>(state_ % 2000001ULL) / 1000000.0L - 1.0L) * amplitude;
    }

private:
    unsigned long long state_ = 88172645463325252ULL;
};

// Positions of the truth every stepMinutes over days, in the TRS, each
// coordinate with up to noise km of noise.
ObservationSet TruthRecords(const std::shared_ptr<const EarthOrientation>& table, int days, int stepMinutes,
                            Real noise) {
    Propagation<ForceModel> orbit(orbittest::PreciseModel(LoadGravityField(), table, kTruth), TruthEpoch,
                                  orbittest::TruthPosition, orbittest::TruthVelocity);
    ObservationSet set;
    set.fitEpoch = TruthEpoch;
    Noise random;
    const int count = days * 24 * 60 / stepMinutes;
    for (int k = 0; k < count; ++k) {
        PartialsRecord record;
        record.Epoch = TruthEpoch + k * stepMinutes * 60.0L / SecondsPerDay;
        record.PoleX = orbittest::TruthPoleX * ArcsecondToRadian;
        record.PoleY = orbittest::TruthPoleY * ArcsecondToRadian;
        record.Ut1MinusUtc = orbittest::TruthUt1MinusUtc;
        record.Observed = CrsToTrs(record.Epoch, record.PoleX, record.PoleY, record.Ut1MinusUtc,
                                   orbit.StateAt(record.Epoch).position);
        for (int c = 1; c <= 3; ++c) record.Observed(c) += random(noise);
        set.records.push_back(record);
    }
    return set;
}

Real SpanSeconds(const ObservationSet& set) { return (set.records.back().Epoch - set.fitEpoch) * SecondsPerDay; }

// The partials of every record with the increments of parameters.
std::vector<PartialsRecord> Partials(const ObservationSet& set, const ForceModel& model,
                                     const ParameterList& parameters, WorkerPool& pool) {
    std::vector<PartialsRecord> records = set.records;
    ComputePartials(set.fitEpoch, orbittest::TruthPosition, orbittest::TruthVelocity, model, parameters, 1, records,
                    [](const PassEcho&) {}, pool, nullptr);
    return records;
}

// The largest relative difference, column by column, of the one-sided
// partials from the central differences on the same increments.
Real LargestDeparture(const ObservationSet& set, const ForceModel& model, const ParameterList& steps,
                      WorkerPool& pool, std::vector<Real>& byColumn) {
    ParameterList backwards;
    for (EstimatedParameter p : steps) {
        p.increment = -p.increment;
        backwards.Append(p);
    }
    const std::vector<PartialsRecord> ahead = Partials(set, model, steps, pool);
    const std::vector<PartialsRecord> behind = Partials(set, model, backwards, pool);
    byColumn.assign(steps.size(), 0.0L);
    for (int j = 1; j <= static_cast<int>(steps.size()); ++j) {
        Real difference = 0.0L, size = 0.0L;
        for (std::size_t i = 0; i < ahead.size(); ++i)
            for (int k = 1; k <= 3; ++k) {
                // behind holds p(-h) - p(0): the central difference per h.
                const Real central = (ahead[i].Partial(k, j) - behind[i].Partial(k, j)) / 2.0L;
                difference += std::pow(ahead[i].Partial(k, j) - central, 2);
                size += central * central;
            }
        byColumn[static_cast<std::size_t>(j - 1)] = std::sqrt(difference / size);
    }
    return *std::max_element(byColumn.begin(), byColumn.end());
}

// The fit of set from a start off the truth by a kilometre and decimetres
// per second, with every coefficient 0.
FitResult FitOf(ObservationSet set, const std::shared_ptr<const EarthOrientation>& table, const FitOptions& options,
                SpeedMachinery& speed) {
    const PositionVelocity displaced =
        CrsToTrueOfDate(TruthEpoch, orbittest::TruthPosition + Vector3(0.6L, -0.5L, 0.4L),
                        orbittest::TruthVelocity + Vector3(5e-5L, -4e-5L, 3e-5L));
    ElementSet initial = StateToElements(TruthEpoch, displaced.position, displaced.velocity);
    ElementSet improved;
    const ForceModel model = speed.Model(RecipeOf(ModelKind::Precise), LoadGravityField(), {}, table);
    FitObserver quiet;
    return ImproveOrbit(initial, improved, model, set, quiet, &speed.Workers(), options);
}

constexpr FitOptions kPreciseOptions{true, true, true};

}  // namespace

TEST(LongArcs, PartialsOnScaledIncrementsAgreeWithCentralDifferences) {
    // Fourteen days every 3 hours, no noise: the one-sided differences of
    // the scaled increments against central differences on the same
    // increments (whose error is of second order); the fixed increments of
    // the list leave the linear range over such an arc.
    const auto table = Table();
    const ObservationSet set = TruthRecords(table, 14, 180, 0.0L);
    SpeedMachinery speed(RunOptions{4, true});
    const ForceModel model =
        speed.Model(RecipeOf(ModelKind::Precise), LoadGravityField(), orbittest::EmpiricalValues(kTruth), table);
    WorkerPool& pool = speed.Workers();
    const ParameterList scaled = FitParameters(model, SpanSeconds(set), kPreciseOptions);
    const ParameterList fixed = ParametersOf(model);
    std::vector<Real> scaledColumns, fixedColumns;
    const Real scaledDeparture = LargestDeparture(set, model, scaled, pool, scaledColumns);
    const Real fixedDeparture = LargestDeparture(set, model, fixed, pool, fixedColumns);
    for (std::size_t j = 0; j < scaled.size(); ++j)
        std::printf("  %-3s increment %10.3Le: departure %9.2Le; fixed %10.3Le: %9.2Le\n",
                    std::string(scaled[j].name).c_str(), scaled[j].increment, scaledColumns[j], fixed[j].increment,
                    fixedColumns[j]);
    EXPECT_LT(scaledDeparture, 2e-5L) << "the scaled one-sided partials are linear to 2e-5";
    EXPECT_GT(fixedDeparture, 10.0L * scaledDeparture) << "the fixed force increments are not";
    for (std::size_t j = 0; j < scaled.size(); ++j) EXPECT_LE(scaled[j].increment, fixed[j].increment);
}

// The fit of days of the truth every stepMinutes, with up to 2 cm of noise
// per coordinate (1.15 cm RMS), from a start a kilometre off: it converges
// to the truth and loses no epoch.
void ExpectTheTruthRecovered(int days, int stepMinutes) {
    SCOPED_TRACE(days);
    const auto table = Table();
    const ObservationSet set = TruthRecords(table, days, stepMinutes, 2e-5L);
    SpeedMachinery speed(RunOptions{4, true});
    const FitResult fit = FitOf(set, table, kPreciseOptions, speed);
    std::printf("  %d days: %d iterations, converged %d, RMS %.4Lf m, position %.4Lf m off, D0 %.3Le off, "
                "%zu edited\n",
                days, fit.iterationNumber, fit.converged ? 1 : 0, fit.lastSolution.rmsAfter,
                Norm(fit.position - orbittest::TruthPosition) * 1e3L, fit.parameters.force[0] - kTruth.d0,
                fit.edited.size());
    EXPECT_TRUE(fit.converged);
    EXPECT_LT(fit.lastChange, ConvergenceTolerance);
    EXPECT_LT(fit.lastSolution.rmsAfter, 0.0125L) << "the RMS of the noise";
    EXPECT_TRUE(fit.edited.empty()) << "clean data lose no epoch";
    EXPECT_EQ(fit.pointsUsed, 3 * static_cast<long long>(set.records.size()));
    EXPECT_LT(Norm(fit.position - orbittest::TruthPosition), 2e-5L) << "position within 2 cm";
    EXPECT_NEAR(static_cast<double>(fit.parameters.force[0]), static_cast<double>(kTruth.d0), 1e-13);
}

TEST(LongArcs, FitsOfWeeksConvergeToTheTruthAndLoseNoEpoch) {
    ExpectTheTruthRecovered(14, 30);
    ExpectTheTruthRecovered(28, 60);
}

TEST(LongArcs, AFitOfSixtyDaysConvergesToTheTruth) {
    // Its normal matrix (the scaled one's eigenvalues some 6e7 apart) is
    // one that Greville's recursion inverts only to 0.4 of the identity;
    // with that inverse the iterations would wander by metres, so the fit
    // takes the Cholesky inverse (CheckedInverseOnKept).
    ExpectTheTruthRecovered(60, 180);
}

TEST(LongArcs, EditingNamesTheDisplacedEpochsAndFitsTheOthers) {
    // Two days every 5 minutes with 2 cm of noise; one epoch in twenty
    // displaced by 1 to 50 m.  The fit leaves out exactly those and ends as
    // the fit of the clean data does.
    const auto table = Table();
    const ObservationSet clean = TruthRecords(table, 2, 5, 2e-5L);
    ObservationSet displaced = clean;
    std::vector<std::size_t> moved;
    for (std::size_t i = 7; i < displaced.records.size(); i += 20) {
        const Real metres = 1.0L + 49.0L * static_cast<Real>(moved.size()) / 28.0L;
        const Vector3 direction(std::cos(0.7L * i), std::sin(0.7L * i), std::cos(1.3L * i));
        displaced.records[i].Observed = displaced.records[i].Observed + (metres / 1000.0L / Norm(direction)) * direction;
        moved.push_back(i);
    }
    SpeedMachinery speed(RunOptions{4, true});
    const FitResult cleanFit = FitOf(clean, table, kPreciseOptions, speed);
    const FitResult editedFit = FitOf(displaced, table, kPreciseOptions, speed);
    FitOptions unedited = kPreciseOptions;
    unedited.editing = false;
    const FitResult plainFit = FitOf(displaced, table, unedited, speed);
    std::printf("  clean RMS %.4Lf m, edited %.4Lf m (%zu epochs), without editing %.4Lf m\n",
                cleanFit.lastSolution.rmsAfter, editedFit.lastSolution.rmsAfter, editedFit.edited.size(),
                plainFit.lastSolution.rmsAfter);
    EXPECT_TRUE(cleanFit.edited.empty());
    ASSERT_TRUE(editedFit.converged);
    ASSERT_EQ(editedFit.edited.size(), moved.size());
    for (std::size_t k = 0; k < moved.size(); ++k) {
        EXPECT_EQ(editedFit.edited[k].index, moved[k]);
        EXPECT_EQ(editedFit.edited[k].utc, displaced.records[moved[k]].Epoch);
        EXPECT_GT(editedFit.edited[k].residual, 0.9L) << "m";
        EXPECT_FALSE(editedFit.edited[k].reason.empty());
    }
    EXPECT_EQ(editedFit.pointsUsed, 3 * static_cast<long long>(displaced.records.size() - moved.size()));
    EXPECT_NEAR(static_cast<double>(editedFit.lastSolution.rmsAfter),
                static_cast<double>(cleanFit.lastSolution.rmsAfter), 0.1 * static_cast<double>(cleanFit.lastSolution.rmsAfter));
    EXPECT_LT(Norm(editedFit.position - cleanFit.position), 5e-6L) << "within 5 mm of the clean fit";
    EXPECT_GT(plainFit.lastSolution.rmsAfter, 10.0L * cleanFit.lastSolution.rmsAfter) << "what editing prevents";
}

TEST(LongArcs, AFitThatDoesNotSettleFailsAsNotConverged) {
    // Two days from a start a kilometre off, allowed two iterations: the
    // second still corrects the state by more than the tolerance, so the
    // fit has not converged and its verdict says so, with the change.
    const auto table = Table();
    const ObservationSet set = TruthRecords(table, 2, 30, 2e-5L);
    SpeedMachinery speed(RunOptions{4, true});
    FitOptions twoIterations = kPreciseOptions;
    twoIterations.maxIterations = 2;
    const FitResult fit = FitOf(set, table, twoIterations, speed);
    EXPECT_FALSE(fit.converged);
    EXPECT_EQ(fit.iterationNumber, 2);
    EXPECT_GE(fit.lastChange, ConvergenceTolerance);
    const std::optional<FitFailureReason> verdict = FitVerdict(fit);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(verdict->kind, FitFailureKind::NotConverged);
    EXPECT_EQ(verdict->lastChange, fit.lastChange);
    EXPECT_EQ(verdict->iterations, 2u);

    // Allowed its iterations, the same fit converges and is plausible.
    const FitResult settled = FitOf(set, table, kPreciseOptions, speed);
    EXPECT_TRUE(settled.converged);
    EXPECT_FALSE(FitVerdict(settled).has_value());
}
