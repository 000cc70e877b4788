// The fit on values, without a disk: the normal equations of records held in
// memory, and the whole improvement of a truth orbit observed in memory,
// with the order in which it tells its steps.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/speed/speed_machinery.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/check.h"
#include "tests/support/truth_orbit.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

constexpr Mjd kEpoch = orbittest::TruthEpoch;
const Vector3& kPosition = orbittest::TruthPosition;
const Vector3& kVelocity = orbittest::TruthVelocity;
constexpr Real kCoefficient = orbittest::TruthCoefficient;
// The pole of the records, radians.
constexpr Real kPoleX = orbittest::TruthPoleX * ArcsecondToRadian;
constexpr Real kPoleY = orbittest::TruthPoleY * ArcsecondToRadian;
constexpr Real kUt1MinusUtc = orbittest::TruthUt1MinusUtc;

// Records whose residuals are exactly P (x / step) for the corrections x,
// with unknown `zeroUnknown` (if any) given no partials.
std::vector<PartialsRecord> SyntheticRecords(int count, const CorrectionVector& x, int zeroUnknown) {
    std::vector<PartialsRecord> records(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        PartialsRecord& rec = records[static_cast<std::size_t>(r)];
        rec.Epoch = kEpoch + r / 288.0L;
        for (int k = 1; k <= 3; ++k) {
            Real sum = 0.0L;
            for (int j = 1; j <= UnknownCount; ++j) {
                rec.Partial(k, j) =
                    j == zeroUnknown ? 0.0L : 40.0L * std::sin(0.9L * r * j + 2.1L * k + 0.77L * j * j);
                sum += rec.Partial(k, j) * x(j) / DifferenceStep(j);
            }
            rec.Residual(k) = sum;
        }
    }
    return records;
}

CorrectionVector SampleCorrections() {
    CorrectionVector x;
    const Real values[] = {1.25L, -0.5L, 2.0L, 1.5e-4L, -2.0e-4L, 0.5e-4L, 1.09e-10L};
    for (int j = 1; j <= UnknownCount; ++j) x(j) = values[j - 1];
    return x;
}

// Remembers the steps the fit tells, one letter per step.
class StepRecorder : public FitObserver {
public:
    std::string steps;
    std::vector<PassEcho> echoes;
    std::vector<IterationResult> iterations;
    void StartingElements(const ElementSet&) override { steps += 'E'; }
    void IterationStarted(int) override { steps += 'I'; }
    void PassProgress(const PassEcho& echo) override {
        echoes.push_back(echo);
        if (steps.back() != 'p') steps += 'p';
    }
    void PartialsComputed(std::vector<PartialsRecord>&) override { steps += 'C'; }
    void Solved(const NormalEquationsResult&) override { steps += 'S'; }
    void Corrected(const IterationResult& iteration) override {
        steps += 'A';
        iterations.push_back(iteration);
    }
};

}  // namespace

TEST(FitOnValues, NormalEquationsOfRecordsInMemory) {
    struct Row {
        int zeroUnknown;        // 0: none
        int rank;
        std::vector<int> list;
        const char* why;
    };
    const Row rows[] = {
        {0, 7, {1, 2, 3, 4, 5, 6, 7}, "every unknown determined: the corrections come back"},
        {7, 6, {1, 2, 3, 4, 5, 6, 7}, "no partials for the coefficient: negligible, listed last, not corrected"},
        {2, 6, {1, 3, 4, 5, 6, 7, 2}, "no partials for y: listed last"},
    };
    const CorrectionVector x = SampleCorrections();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::vector<PartialsRecord> records = SyntheticRecords(20, x, row.zeroUnknown);
        const NormalEquationsResult s = SolveNormalEquations(records);
        EXPECT_EQ(s.points, 60);
        EXPECT_EQ(s.rank, row.rank);
        EXPECT_EQ(s.list, row.list);
        ASSERT_EQ(s.table.size(), records.size());
        EXPECT_EQ(s.table[1].point, 4);
        for (int j = 1; j <= UnknownCount; ++j) {
            if (j == row.zeroUnknown) {
                EXPECT_EQ(s.corrections(j), 0.0L) << j;
            } else if (row.zeroUnknown == 0) {
                EXPECT_TRUE(orbittest::Near(s.corrections(j), x(j), 1e-9L * std::fabs(x(j)))) << j;
            }
        }
        if (row.zeroUnknown == 0) {
            EXPECT_LT(s.rmsAfter, 1e-9L);
        }
    }
}

// A truth orbit observed every 5 minutes for two hours, in memory: the fit
// from a start displaced by kilometres ends on the truth, and tells its
// steps in order.
TEST(FitOnValues, ImprovementRecoversATruthOrbitWithoutFiles) {
    const GravityField field = LoadGravityField();
    const ForceModel truth = orbittest::ClassicModel(field, kCoefficient);
    Propagation<ForceModel> orbit(truth, kEpoch, kPosition, kVelocity);
    ObservationSet observations;
    observations.fitEpoch = kEpoch;
    for (int i = 0; i <= 24; ++i) {
        PartialsRecord r;
        r.Epoch = kEpoch + i * 300.0L / SecondsPerDay;
        r.PoleX = kPoleX;
        r.PoleY = kPoleY;
        r.Ut1MinusUtc = kUt1MinusUtc;
        r.Observed = CrsToTrs(r.Epoch, kPoleX, kPoleY, kUt1MinusUtc, orbit.StateAt(r.Epoch).position);
        observations.records.push_back(r);
    }
    const PositionVelocity start =
        CrsToTrueOfDate(kEpoch, kPosition + Vector3(2.0L, -1.5L, 1.0L), kVelocity + Vector3(1.5e-4L, -2.0e-4L, 1.0e-4L));
    ElementSet initial = StateToElements(kEpoch, start.position, start.velocity);
    ElementSet improved;
    ForceModel model = orbittest::ClassicModel(field, kCoefficient);
    StepRecorder recorder;
    const FitResult result = ImproveOrbit(initial, improved, model, observations, recorder);

    std::string steps = "E";
    for (int i = 0; i < IterationCount; ++i) steps += "IpCSA";
    EXPECT_EQ(recorder.steps, steps);
    EXPECT_EQ(recorder.echoes.size(), 4u * PassCount * EchoedRecords);
    ASSERT_EQ(recorder.iterations.size(), 4u);
    EXPECT_EQ(recorder.iterations.back().parameters.position, result.position);
    EXPECT_EQ(result.iterationNumber, 4);
    EXPECT_EQ(result.rmsAfter.size(), 4u);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(orbittest::Near(result.position(k), kPosition(k), 1e-5L)) << k;      // 1 cm
        EXPECT_TRUE(orbittest::Near(result.velocity(k), kVelocity(k), 1e-8L)) << k;      // 1 cm/s
    }
    EXPECT_LT(result.lastSolution.rmsAfter, 1e-3L);
    EXPECT_EQ(improved.epoch, kEpoch);
}

// ComputePartials on records in memory, on several threads and with shared
// time environments, against the passes run one after another record by
// record (StorePassResult): the same records and the same progress, in the
// same order.
TEST(FitOnValues, PassesSideBySideGiveTheRecordsOfThePassesOneAfterAnother) {
    const GravityField field = LoadGravityField();
    std::vector<PartialsRecord> start;
    for (int i = 0; i < 40; ++i) {
        PartialsRecord r;
        r.Epoch = kEpoch + 90.0L * i / SecondsPerDay;
        r.Observed = Vector3(-20500.0L + 0.01L * i, 14300.0L, 15800.0L - 0.02L * i);
        r.PoleX = kPoleX;
        r.PoleY = kPoleY;
        r.Ut1MinusUtc = kUt1MinusUtc;
        start.push_back(r);
    }

    std::vector<PartialsRecord> expected = start;
    std::vector<PassEcho> expectedEcho;
    const ForceModel oracleModel = orbittest::ClassicModel(field, 2.5e-11L);
    for (int j = 0; j < PassCount; ++j) {
        PartialsPass pass(j, oracleModel, kEpoch,
                          PerturbState(j, ClassicParameters(), ParameterValues{kPosition, kVelocity, {2.5e-11L}}));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            StorePassResult(j, expected[i].Epoch, pass.PositionAt(expected[i].Epoch), expected[i]);
            if (i < static_cast<std::size_t>(EchoedRecords)) expectedEcho.push_back(PassEchoOf(3, j, expected[i]));
        }
    }

    struct Run {
        int threads;
        bool shared;
    };
    for (const Run run : {Run{1, false}, Run{1, true}, Run{3, true}, Run{8, false}}) {
        SCOPED_TRACE(std::to_string(run.threads) + (run.shared ? " threads, shared" : " threads, not shared"));
        WorkerPool pool(run.threads);
        const ForceModel model = orbittest::ClassicModel(
            field, 2.5e-11L,
            ShareEnvironments(run.shared ? std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity, &pool)
                                         : nullptr));
        std::vector<PartialsRecord> records = start;
        std::vector<PassEcho> echo;
        ComputePartials(kEpoch, kPosition, kVelocity, model, 3, records,
                        [&echo](const PassEcho& line) { echo.push_back(line); }, run.threads);
        EXPECT_TRUE(records == expected);
        ASSERT_EQ(echo.size(), expectedEcho.size());
        for (std::size_t i = 0; i < echo.size(); ++i) {
            EXPECT_EQ(echo[i].pass, expectedEcho[i].pass) << i;
            EXPECT_EQ(echo[i].epoch, expectedEcho[i].epoch) << i;
            EXPECT_EQ(echo[i].values, expectedEcho[i].values) << i;
        }
    }
}

namespace {

// The rotations of the observation epochs, formed once for a run, are those
// each pass would form, and are found again only for the same bits of the
// epoch and the Earth orientation.
TEST(ObservationRotations, FormedOnceAndFoundByTheExactBits) {
    std::vector<PartialsRecord> records;
    for (int i = 0; i < 40; ++i) {
        PartialsRecord r;
        r.Epoch = kEpoch + (i / 2) * 300.0L / SecondsPerDay;  // pairs of records share an epoch
        r.PoleX = kPoleX + (i % 2) * 1e-9L;                   // but not their pole
        r.PoleY = kPoleY;
        r.Ut1MinusUtc = kUt1MinusUtc;
        records.push_back(r);
    }
    for (const int threads : {1, 3, 8}) {
        WorkerPool pool(threads);
        const ObservationRotations rotations = FormObservationRotations(records, pool);
        ASSERT_TRUE(rotations.Fit(records));
        for (std::size_t i = 0; i < records.size(); ++i) {
            const PartialsRecord& r = records[i];
            const Matrix3 own = CrsToTrsMatrixWithPole(r.Epoch, r.PoleX, r.PoleY, r.Ut1MinusUtc).matrix;
            EXPECT_EQ(rotations.matrices[i], own) << i;
            const Matrix3* found = rotations.Find(r.Epoch, r.PoleX, r.PoleY, r.Ut1MinusUtc);
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, own) << i << ": the record's own rotation, not its neighbour's";
        }
        EXPECT_EQ(rotations.Find(kEpoch, kPoleX, kPoleY, std::nextafter(kUt1MinusUtc, 1.0L)), nullptr)
            << "another UT1 - UTC by one unit in the last place";
        EXPECT_EQ(rotations.Find(kEpoch + 1e-3L, kPoleX, kPoleY, kUt1MinusUtc), nullptr) << "an epoch between";
        EXPECT_EQ(rotations.Find(kEpoch + 1.0L, kPoleX, kPoleY, kUt1MinusUtc), nullptr) << "after the last";
        std::vector<PartialsRecord> shifted = records;
        shifted[7].Epoch = std::nextafter(shifted[7].Epoch, 60000.0L);
        EXPECT_FALSE(rotations.Fit(shifted)) << "formed for other records";
    }
}

}  // namespace
