#include "orbitlib/fit/improve.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/output.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/truth_orbit.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

constexpr Mjd kEpoch = orbittest::TruthEpoch;
const Vector3& kPosition = orbittest::TruthPosition;
const Vector3& kVelocity = orbittest::TruthVelocity;
constexpr Real kCoefficient = orbittest::TruthCoefficient;
// The pole as xyz.tmp writes it, arcseconds.
constexpr Real kPoleX = orbittest::TruthPoleX;
constexpr Real kPoleY = orbittest::TruthPoleY;
constexpr Real kUt1MinusUtc = orbittest::TruthUt1MinusUtc;

using orbittest::Lines;
using orbittest::FileLines;

Real Parsed(const std::string& text) {
    Real value = 0.0L;
    EXPECT_TRUE(ParseReal(text, value)) << text;
    return value;
}

// Writes xyz.tmp in layout A with the truth orbit (by default the one
// above) observed every `spacing` seconds, `count` epochs from kEpoch.  The epochs, pole and UT1 - UTC used
// for the truth are those of the written text read back, so that the only
// difference between file and truth is the rounding of the positions to
// 1e-6 km (uniform within +-0.5 mm).
void WriteTruthObservations(const std::string& path, int count, Real spacing, const Vector3& position = kPosition,
                            const Vector3& velocity = kVelocity) {
    const ForceModel truth = orbittest::ClassicModel(LoadGravityField(), kCoefficient);
    Propagation<ForceModel> orbit(truth, kEpoch, position, velocity);
    std::ofstream out(path, std::ios::binary);
    out << "pattern in file to find object  'PE11'\n";
    out << "the first  file with  SP3 data  'truth.sp3'\n";
    const std::string pole = Fixed(kPoleX, 10, 6) + Fixed(kPoleY, 10, 6) + Fixed(kUt1MinusUtc, 11, 7);
    const Real xp = Parsed(Fixed(kPoleX, 10, 6)) * ArcsecondToRadian;
    const Real yp = Parsed(Fixed(kPoleY, 10, 6)) * ArcsecondToRadian;
    const Real dut = Parsed(Fixed(kUt1MinusUtc, 11, 7));
    for (int i = 0; i < count; ++i) {
        const std::string epochText = Fixed(kEpoch + i * spacing / SecondsPerDay, 16, 10);
        const Mjd t = Parsed(epochText);
        const Vector3 crs = orbit.StateAt(t).position;
        const Vector3 trs = CrsToTrs(t, xp, yp, dut, crs);
        out << epochText << Fixed(trs(1), 14, 6) << Fixed(trs(2), 14, 6) << Fixed(trs(3), 14, 6) << pole << "\n";
    }
}

// The elements, true equator and equinox of date, of the truth displaced by
// kilometres and decimetres per second.
ElementSet DisplacedStart() {
    const Vector3 position = kPosition + Vector3(2.0L, -1.5L, 1.0L);
    const Vector3 velocity = kVelocity + Vector3(1.5e-4L, -2.0e-4L, 1.0e-4L);
    const PositionVelocity tod = CrsToTrueOfDate(kEpoch, position, velocity);
    ElementSet set = StateToElements(kEpoch, tod.position, tod.velocity);
    return set;
}

using orbittest::Outputs;

using orbittest::ExpectGolden;

}  // namespace

TEST(BuildPartials, RecordsFromTheObservations) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string xyz = (dir / "xyz.tmp").string();
    const std::string der = (dir / "der.tmp").string();
    {
        std::ofstream out(xyz);
        out << "pattern in file to find object  'PE11'\n"
            << "the first  file with  SP3 data  'tum17124.sp3'\n"
            << "  56232.0000000000 -16851.871939   2781.596914  24169.753071  0.145507  0.311622  0.3469742\n"
            << "\n"
            << "  56232.0034722222 -17003.887433   2070.738693  24134.672634  0.145507  0.311622  0.3469386\n"
            << "  56232.0034722222 -17003.887433   2070.738693  24134.672634  0.145507  0.311622  0.3469386\n";
    }
    EXPECT_EQ(BuildPartialsFile(xyz, der), 56232.0L);
    PartialsFile file(der, PartialsFile::Mode::Read);
    EXPECT_EQ(file.RecordCount(), 3) << "the blank line is skipped, equal epochs are kept";
    PartialsRecord r;
    ASSERT_TRUE(file.ReadNext(r));
    ASSERT_TRUE(file.ReadNext(r));
    EXPECT_EQ(r.Epoch, 56232.0034722222L);
    EXPECT_EQ(r.Observed, Vector3(-17003.887433L, 2070.738693L, 24134.672634L));
    EXPECT_EQ(r.PoleX, 0.145507L * ArcsecondToRadian);
    EXPECT_EQ(r.PoleY, 0.311622L * ArcsecondToRadian);
    EXPECT_EQ(r.Ut1MinusUtc, 0.3469386L);
    EXPECT_EQ(r.Residual, Vector3());
    EXPECT_EQ(r.Computed, Vector3());
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 7; ++j) EXPECT_EQ(r.Partial(k, j), 0.0L);
}

TEST(BuildPartials, RefusesWhatCannotBeFitted) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string xyz = (dir / "xyz.tmp").string();
    const std::string der = (dir / "der.tmp").string();
    const std::string header = "pattern in file to find object  'PE11'\nthe first  file with  SP3 data  'a.sp3'\n";
    std::ofstream(xyz) << header;
    try {
        BuildPartialsFile(xyz, der);
        FAIL() << "no data line";
    } catch (const IoError& e) {
        EXPECT_EQ(e.File(), xyz);
        EXPECT_NE(e.Reason().find("no position"), std::string::npos) << e.Reason();
    }
    EXPECT_FALSE(std::filesystem::exists(der)) << "der.tmp is not built";

    std::ofstream(xyz) << header << "  56232.0 1 2 3 0 0 0\n  56232.1 1 2 3 0 0 0\n  56232.05 1 2 3 0 0 0\n";
    try {
        BuildPartialsFile(xyz, der);
        FAIL() << "epochs going backwards";
    } catch (const OrbitDomainError& e) {
        EXPECT_NE(std::string(e.what()).find("56232.0500000000"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 5"), std::string::npos) << e.what();
    }

    std::ofstream(xyz) << header << "  56232.0 1 2 3 0 0 0\n  56232.1 1 2 3x 0 0 0\n";
    try {
        BuildPartialsFile(xyz, der);
        FAIL() << "a malformed number";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Code(), IoInvalidNumber);
        EXPECT_EQ(e.Line(), 4);
    }
    std::ofstream(xyz) << header << "  56232.0 1 2 3 0 0\n";
    EXPECT_THROW(BuildPartialsFile(xyz, der), IoError) << "six numbers instead of seven";
}

TEST(ApplyCorrections, StateCoefficientAndBlock) {
    const auto dir = orbittest::ScratchDirectory("fit");
    Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    CorrectionVector c;
    for (int j = 1; j <= 6; ++j) c(j) = j * (j <= 3 ? 0.5L : 1e-5L);
    c(7) = 1.25e-10L;
    IterationResult iteration;
    iteration.fitEpoch = kEpoch;
    iteration.parameters = ParameterValues{kPosition, kVelocity, {-0.25e-10L}};
    ApplyCorrections(c, iteration.parameters);
    WriteImprovedState(iteration, o.out);
    o.report.Close();
    EXPECT_EQ(iteration.parameters.position, kPosition + Vector3(0.5L, 1.0L, 1.5L));
    EXPECT_EQ(iteration.parameters.velocity, kVelocity + Vector3(4e-5L, 5e-5L, 6e-5L));
    EXPECT_EQ(iteration.parameters.force, ForceValues{-0.25e-10L + 1.25e-10L});

    const std::vector<std::string> console = Lines(o.console.str());
    const std::vector<std::string> expected = {
        " after improving",
        " position and velosity",
        "      56232.0000000000",
        " 1   -20546.979500000000000 km       -0.182034300000000 km/s ",
        " 2    14315.487300000000000 km       -2.829198400000000 km/s ",
        " 3    15772.087500000000000 km        2.331098300000000 km/s ",
        " reflection coefficient",
        "          1.00000000000e-10 km/s^2",
    };
    EXPECT_EQ(console, expected);
    std::vector<std::string> report = {"", " after improving", ""};
    report.insert(report.end(), expected.begin() + 1, expected.end());
    EXPECT_EQ(FileLines(dir / "report.prt"), report);
}

TEST(ImproveOrbit, ReportAndConsoleLayout) {
    // A short fixture: seven epochs 5 minutes apart (three steps per pass).
    const auto dir = orbittest::ScratchDirectory("fit");
    FitFiles files{(dir / "xyz.tmp").string(), (dir / "der.tmp").string()};
    WriteTruthObservations(files.observations, 7, 300.0L);
    ElementSet initial = DisplacedStart();
    const ElementSet asRead = initial;
    ElementSet improved;
    ForceModel model = orbittest::ClassicModel(LoadGravityField(), 0.0L);
    Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    const FitResult result = ImproveOrbit(initial, improved, model, o.out, files);
    o.report.Close();

    EXPECT_EQ(result.fitEpoch, kEpoch);
    EXPECT_EQ(result.iterationNumber, 4);
    EXPECT_FALSE(std::filesystem::exists(files.partials)) << "der.tmp is deleted";
    EXPECT_TRUE(std::filesystem::exists(files.observations)) << "xyz.tmp stays";
    EXPECT_EQ(initial.epoch, kEpoch);
    EXPECT_EQ(improved.epoch, kEpoch);
    EXPECT_EQ(initial.meanMotionRate, 0.0L);

    // The whole text of the fit against golden files: the elements as read,
    // then per iteration its heading, the corrections, the residual table of
    // the seven records (points 1 to 19), the RMS lines and the improved
    // state; on the console the echo of the passes and the solution summary.
    ExpectGolden(orbittest::Text(dir / "report.prt"), "improve_7_epochs.prt");
    ExpectGolden(o.console.str(), "improve_7_epochs.console");
    const std::vector<std::string> report = FileLines(dir / "report.prt");
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[1], " t" + Fixed(asRead.epoch, 20, 10)) << "the elements as read open the report";
    // The last "after improving" block shows the returned CRS state.
    const std::string last = " 1" + Fixed(result.position(1), 25, 15) + " km" + Fixed(result.velocity(1), 25, 15) +
                             " km/s ";
    ASSERT_GE(report.size(), 5u);
    EXPECT_EQ(report[report.size() - 5], last);

    // With the model's own orbit as observations the fit ends at the rounding
    // of the positions (1 mm steps): well below 1 mm RMS.
    EXPECT_LT(result.lastSolution.rmsAfter, 1e-3L);
}

TEST(ImproveOrbit, RecoversTheTruthOrbit) {
    // Twelve hours of positions every 5 minutes (144 epochs, 72 steps per
    // pass; half the usual fitting day, to keep the run time of the test
    // modest): the fit starts kilometres and decimetres per second off, with
    // the coefficient 0, and must find the truth from the observations alone.
    const auto dir = orbittest::ScratchDirectory("fit");
    FitFiles files{(dir / "xyz.tmp").string(), (dir / "der.tmp").string()};
    WriteTruthObservations(files.observations, 144, 300.0L);
    ElementSet initial = DisplacedStart();
    ElementSet improved;
    ForceModel model = orbittest::ClassicModel(LoadGravityField(), 0.0L);
    Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    const auto begin = std::chrono::steady_clock::now();
    const FitResult result = ImproveOrbit(initial, improved, model, o.out, files);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    o.report.Close();

    const Vector3 dr = result.position - kPosition;
    const Vector3 dv = result.velocity - kVelocity;
    std::printf("truth recovery: position error %.3Lf %.3Lf %.3Lf mm, velocity error %.3Lg %.3Lg %.3Lg mm/s,\n"
                "  coefficient error %.3Lg km/s^2, RMS %.4Lf m, rank %d, %.1f s\n",
                dr(1) * 1e6L, dr(2) * 1e6L, dr(3) * 1e6L, dv(1) * 1e6L, dv(2) * 1e6L, dv(3) * 1e6L,
                result.parameters.force[0] - kCoefficient, result.lastSolution.rmsAfter, result.lastSolution.rank,
                seconds);
    // The observations carry only their rounding to 1 mm steps (0.29 mm RMS
    // per coordinate, 432 of them); the fit averages it down, so a few mm in
    // position, a few um/s in velocity and 1e-13 km/s^2 in the coefficient
    // leave room for the correlations of the seven unknowns.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_VVD(result.position(k), kPosition(k), 3e-6L, "position within 3 mm");
        EXPECT_VVD(result.velocity(k), kVelocity(k), 3e-9L, "velocity within 3 um/s");
    }
    EXPECT_VVD(result.parameters.force[0], kCoefficient, 1e-13L, "coefficient within 1e-13 km/s^2");
    EXPECT_EQ(result.lastSolution.rank, 7);
    EXPECT_LT(result.lastSolution.rmsAfter, 1e-3L) << "millimetre level after iteration 4";
    EXPECT_GT(result.lastSolution.rmsAfter, 1e-4L) << "but not below the rounding of the observations";

    // The improved elements are those of the improved state at the fit
    // epoch, refined so that they rebuild it.
    const PositionVelocity tod = CrsToTrueOfDate(kEpoch, result.position, result.velocity);
    EXPECT_EQ(improved, RefineElements(StateToElements(kEpoch, tod.position, tod.velocity), tod.position, tod.velocity));
}

TEST(ImproveOrbit, TheImprovedElementsOfAnEccentricOrbitRebuildTheFittedState) {
    // A Molniya-like truth (a 26560 km, e 0.74, i 63.4 degrees, perigee in
    // the south) observed for twelve hours from 4 degrees of mean anomaly
    // before its perigee.  The prediction and the restoration table start
    // from ElementsToState of the improved elements: that must be the state
    // the fit found, to the rounding.  Anomalies stopped before they settle
    // put it some 25 km off here, and the elements of the analytic inverse
    // alone miss the velocity by 3.5 um/s (up to 0.07 mm/s elsewhere on this
    // orbit): decimetres after a day.
    const Vector3 position(-1780.9730L, -5019.4751L, -5375.3445L);
    const Vector3 velocity(7.7685505L, 4.4955182L, -3.1277802L);
    const auto dir = orbittest::ScratchDirectory("fit");
    FitFiles files{(dir / "xyz.tmp").string(), (dir / "der.tmp").string()};
    WriteTruthObservations(files.observations, 144, 300.0L, position, velocity);
    const PositionVelocity displaced = CrsToTrueOfDate(kEpoch, position + Vector3(0.5L, -0.3L, 0.2L),
                                                       velocity + Vector3(5e-5L, -3e-5L, 2e-5L));
    ElementSet initial = StateToElements(kEpoch, displaced.position, displaced.velocity);
    ElementSet improved;
    ForceModel model = orbittest::ClassicModel(LoadGravityField(), 0.0L);
    Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    const FitResult result = ImproveOrbit(initial, improved, model, o.out, files);
    o.report.Close();
    EXPECT_LT(result.lastSolution.rmsAfter, 1e-3L) << "the fit itself reaches the rounding of the observations";
    EXPECT_VVD(Norm(result.position - position), 0.0L, 1e-5L, "fitted position, km");

    const PositionVelocity ofDate = ElementsToState(improved, improved.epoch);
    const PositionVelocity start = TrueOfDateToCrs(improved.epoch, ofDate.position, ofDate.velocity);
    EXPECT_VVD(Norm(start.position - result.position), 0.0L, 1e-14L * Norm(result.position), "start position, km");
    EXPECT_VVD(Norm(start.velocity - result.velocity), 0.0L, 1e-14L * Norm(result.velocity), "start velocity, km/s");
}

// The verdict on a fit that ran through its iterations: the RMS figures of
// real and synthetic fits (precise orbits, a slow start, a model that fits
// a LEO to a hundred metres) are plausible; those of fits that went astray
// are not.
TEST(FitFailure, PlausibleFitsPassAndAstrayOnesAreNamed) {
    struct Case {
        std::vector<Real> rms;
        const char* reason;  // fragment, empty: plausible
        const char* why;
    } cases[] = {
        {{0.429L, 0.046L, 0.046L, 0.046L}, "", "Galileo E11 on precise orbits"},
        {{0.416L, 0.388L, 0.388L, 0.388L}, "", "QZSS J01, bounded by the force model"},
        {{0.013L, 0.012L, 0.012L, 0.012L}, "", "the bundled example, 2 cm noise"},
        {{14.095L, 0.345L, 0.343L, 0.343L}, "", "a start 14 m off"},
        {{350.0L, 120.0L, 119.0L, 119.0L}, "", "a poorly modelled orbit, metres to a hundred"},
        {{0.01L, 0.02L, 0.05L, 0.09L}, "", "growth below 1 m is noise"},
        {{990.0L, 995.0L, 999.0L, 999.9L}, "", "just below the limit"},
        {{713430.6L, 23507330.1L, 13769256.1L, 5431914.995L},
         "the RMS after iteration 4 is 5431914.995 m, above 1000 m: the orbit found does not fit the observations",
         "an element set of ten days before"},
        {{0.5L, 0.6L, 3.0L, 12.0L}, "the RMS after iteration 4 is 12.000 m, more than 10 times the 0.500 m after "
                                    "iteration 1: the iterations ran away from the observations",
         "iterations that run away"},
        {{1.0L, 2.0L, 3.0L, std::nanl("")}, "the RMS after iteration 4 is not a finite number", "not a number"},
        {{}, "", "no iteration"},
    };
    for (const auto& c : cases) {
        const std::string failure = FitFailureText(FitFailure(c.rms));
        if (std::string(c.reason).empty()) EXPECT_EQ(failure, "") << c.why;
        else EXPECT_EQ(failure, c.reason) << c.why;
    }
    // A fit whose corrections did not settle names the last change.
    FitFailureReason unsettled;
    unsettled.kind = FitFailureKind::NotConverged;
    unsettled.iterations = 15;
    unsettled.lastRms = 0.15L;
    unsettled.lastChange = 0.0375L;
    EXPECT_EQ(FitFailureText(unsettled), "not converged: the state still changed by 0.038 m in iteration 15, the last "
                                         "allowed (tolerance 0.001 m), RMS 0.150 m");
}

// The verdicts the observations give: fewer coordinates than unknowns
// before the fit; a state parameter dropped by the rank decision after it,
// whatever its RMS; a dropped force parameter is no failure (a warning).
TEST(FitFailure, ObservationsThatDetermineNoOrbit) {
    struct Count {
        long long points;
        int unknowns;
        const char* model;
        const char* reason;  // empty: enough
    } counts[] = {
        {3, 7, "classic", "the fit has 1 position of the object (3 coordinates) for the 7 unknowns of the classic "
                          "model: fewer coordinates than unknowns determine no orbit (at least 3 positions are needed)"},
        {6, 7, "classic", "the fit has 2 positions of the object (6 coordinates) for the 7 unknowns of the classic "
                          "model: fewer coordinates than unknowns determine no orbit (at least 3 positions are needed)"},
        {9, 7, "classic", ""},
        {9, 11, "precise", "the fit has 3 positions of the object (9 coordinates) for the 11 unknowns of the precise "
                           "model: fewer coordinates than unknowns determine no orbit (at least 4 positions are "
                           "needed)"},
        {12, 11, "precise", ""},
        {0, 7, "classic", "the fit has 0 positions of the object (0 coordinates) for the 7 unknowns of the classic "
                          "model: fewer coordinates than unknowns determine no orbit (at least 3 positions are needed)"},
    };
    for (const Count& c : counts) {
        EXPECT_EQ(FitFailureText(UnderdeterminedFit(c.points, c.unknowns, c.model)), c.reason) << c.points;
        if (c.reason[0] != '\0') {
            EXPECT_EQ(FitFailureAdvice(UnderdeterminedFit(c.points, c.unknowns, c.model)->kind),
                      "give fitting SP3 files with more epochs of the object (the report ends there)");
        }
    }

    UndeterminedParameter vz{"vz", "km/s", true, {1, 2, 3, 4}, 4, 1.5L};
    UndeterminedParameter bs{"Bs", "km/s^2", false, {1, 2, 3, 4}, 4, 0.0L};
    UndeterminedParameter b0{"B0", "km/s^2", false, {2}, 4, 2.5e-11L};
    const std::vector<Real> good = {0.4L, 0.05L, 0.05L, 0.05L};
    EXPECT_EQ(FitFailureText(FitFailure(good, {bs, vz})),
              "the observations do not determine the state at the fit epoch: the rank decision dropped vz "
              "(iterations 1, 2, 3, 4)");
    EXPECT_EQ(FitFailure(good, {vz, bs})->dropped.size(), 1u) << "only the state's own";
    EXPECT_FALSE(FitFailure(good, {bs, b0})) << "a force parameter dropped: no failure";
    EXPECT_EQ(FitFailure({1.0L, 5000.0L}, {bs})->kind, FitFailureKind::AboveLimit);
    EXPECT_EQ(UndeterminedWarnings({vz, bs, b0}),
              (std::vector<std::string>{
                  "warning: the fit does not determine Bs: the rank decision dropped it in every iteration (the "
                  "other unknowns explain its partials, or it has none), so it keeps its start value 0 km/s^2; fit "
                  "a longer arc",
                  "warning: the fit hardly determines B0: the rank decision dropped it in iteration 2 of 4, which "
                  "held it at its value; it ends at 2.5e-11 km/s^2; fit a longer arc"}));
}
