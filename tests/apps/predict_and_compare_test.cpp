// kovarin's prediction and comparison in process: the line layout to the
// character, the start from the improved elements, the forward stepping
// through the comparison epochs, and the refusals (epochs before the fit
// epoch or out of order, empty comparison data).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kovarin/predict_and_compare.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "tests/support/check.h"
#include "tests/support/determination.h"
#include "tests/support/files.h"
#include "tests/support/models.h"

namespace {

namespace fs = std::filesystem;
using namespace orbitlib;
using kovarin::ComparisonLine;
using kovarin::PredictAndCompare;

using orbittest::FileLines;

TEST(ComparisonLine, FieldsToTheCharacter) {
    const Vector3 observed(-17320.793950L, -4939.192142L, 23501.247256L);
    struct Case {
        Mjd t;
        Vector3 offset;  // predicted - observed, km
        const char* expected;
        const char* why;
    } cases[] = {
        {CalendarToMjd(2, 11, 2012, 12, 0, 0.0L), Vector3(0.0015L, -0.0015L, 0.0L),
         " 2012 11  2  12  0  0.00       1.500      -1.500       0.000 m",
         "12 h prints two blanks and 12, 0 min two blanks and 0, 0 s two blanks and 0.00; 1.5 m larger prints "
         "1.500 and 1.5 m smaller -1.500"},
        {CalendarToMjd(31, 12, 2020, 0, 5, 30.25L), Vector3(-0.0123456L, 1.2345678L, 0.0000004L),
         " 2020 12 31   0  5 30.25     -12.346    1234.568       0.000 m",
         "the second keeps two decimals; the differences are in metres with three decimals"},
        {CalendarToMjd(1, 3, 2020, 23, 55, 0.0L), Vector3(-123.4567891L, 0.0L, 98.765L),
         " 2020  3  1  23 55  0.00 -123456.789       0.000   98765.000 m",
         "a difference of twelve characters fills its field without a separator"},
    };
    for (const auto& c : cases) {
        const Vector3 predicted = observed + c.offset;
        EXPECT_EQ(ComparisonLine(c.t, predicted, observed), c.expected) << c.why;
    }
}

TEST(WriteComparisonLine, ConsoleThenReportTheSameLine) {
    const fs::path dir = orbittest::ScratchDirectory("kovarin");
    std::ostringstream console;
    TextWriter report((dir / "kovarin.prt").string(), TextWriter::Mode::Create);
    const OutputContext out{console, report};
    const Vector3 p(1.0L, 2.0L, 3.0L);
    kovarin::WriteComparisonLine(CalendarToMjd(2, 11, 2012, 0, 0, 0.0L), p + Vector3(0.001L, 0, 0), p, out);
    report.Close();
    const std::string line = " 2012 11  2   0  0  0.00       1.000       0.000       0.000 m";
    EXPECT_EQ(console.str(), line + "\n");
    EXPECT_EQ(FileLines(dir / "kovarin.prt"), std::vector<std::string>{line});
    fs::remove_all(dir);
}

// A Galileo-like improved orbit: the elements of a CRS state at the fit
// epoch, as the improvement leaves them.
struct Fixture {
    Mjd t0 = 58909.0L;  // 2020-03-01 0 h UTC
    ElementSet elements;
    ForceModel model = orbittest::ClassicModel(LoadGravityField(), 1.1e-10L);
    Fixture() {
        const PositionVelocity crs{Vector3(-17320.793950634824569L, -4939.192142544637835L, 23501.247256327076604L),
                                   Vector3(-0.190016240803611L, -3.554581426252773L, -0.886639616805129L)};
        const PositionVelocity tod = CrsToTrueOfDate(t0, crs.position, crs.velocity);
        elements = StateToElements(t0, tod.position, tod.velocity);
    }
    // The result whose improved orbit these are.
    OrbitDetermination Determination() const {
        ParameterValues values;
        values.force[0] = 1.1e-10L;
        return orbittest::DeterminationOf(elements, values);
    }
    // The CRS start state of the prediction: the elements at their epoch.
    PositionVelocity Start() const {
        const PositionVelocity tod = ElementsToState(elements, t0);
        return TrueOfDateToCrs(t0, tod.position, tod.velocity);
    }
};

// A comparison position: epoch, TRS position (km), pole (arcseconds) and
// UT1 - UTC (s).
struct Position {
    Mjd t;
    Vector3 trs;
    Real xp, yp, dut;
};
Observations ObservationsOf(const std::vector<Position>& positions) {
    Observations observations;
    for (const Position& p : positions)
        observations.push_back(Observation{p.t, p.trs, {p.xp * ArcsecondToRadian, p.yp * ArcsecondToRadian, p.dut}});
    return observations;
}

class Prediction : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = orbittest::ScratchDirectory("kovarin");
        report_.Open((dir_ / "kovarin.prt").string(), TextWriter::Mode::Create);
    }
    void TearDown() override {
        if (report_.IsOpen()) report_.Close();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Positions() const { return (dir_ / "xyz.tmp").string(); }
    std::vector<std::string> Report() {
        report_.Close();
        return FileLines(dir_ / "kovarin.prt");
    }
    // The comparison of the fixture's orbit with these positions; xyz.tmp,
    // which the comparison deletes, is made first.
    kovarin::ComparisonSummary Run(const Fixture& f, const std::vector<Position>& positions) {
        TextWriter(Positions(), TextWriter::Mode::Create).Close();
        return PredictAndCompare(f.Determination(), ObservationsOf(positions), OutputContext{console_, report_},
                                 Positions());
    }

    fs::path dir_;
    TextWriter report_;
    std::ostringstream console_;
};

TEST_F(Prediction, AtTheFitEpochTheStartStateInTheTerrestrialFrame) {
    const Fixture f;
    // Earth orientation in the units of xyz.tmp: arcseconds and seconds.
    const Real xp = 0.2L, yp = 0.3L, dut = 0.1L;
    const Vector3 predicted =
        CrsToTrs(f.t0, xp * 4.84813681109536e-06L, yp * 4.84813681109536e-06L, dut, f.Start().position);
    // The SP3 position 1.5 m below the prediction in X, 1.5 m above in Y,
    // 0.25 m below in Z.
    const Vector3 observed = predicted + Vector3(-0.0015L, 0.0015L, -0.00025L);
    const kovarin::ComparisonSummary summary = Run(f, {{f.t0, observed, xp, yp, dut}});
    // The classic model compares with the position as xyz.tmp holds it, to
    // 1e-6 km: the differences are those to within half a millimetre.
    const Observation held = RoundAsPositionsFile(ObservationsOf({{f.t0, observed, xp, yp, dut}}).front());
    const std::string line = kovarin::ComparisonLine(f.t0, predicted, held.position);
    EXPECT_EQ(line.substr(0, 24), " 2020  3  1   0  0  0.00");
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(static_cast<double>((predicted(k) - held.position(k)) * 1000.0L),
                    k == 1 ? 1.5 : k == 2 ? -1.5 : 0.25, 5e-4);
    EXPECT_EQ(console_.str(), line + "\n") << "the console gets the comparison lines only";
    EXPECT_EQ(Report(), (std::vector<std::string>{"", " to prognoz and to compare positions in metr", "", line}));
    EXPECT_EQ(summary.epochs, 1);
    EXPECT_EQ(summary.steps, 0) << "an epoch at the start is served without a step";
    EXPECT_FALSE(fs::exists(Positions())) << "xyz.tmp is deleted";
}

TEST_F(Prediction, EpochsShareTheirStepAndADayIsBridgedByOneForwardPass) {
    const Fixture f;
    // The reference: one propagation of the same start state straight to
    // each epoch on its own; dense output must not change the stepping, so
    // one forward pass through all epochs gives the same numbers.
    const std::vector<Real> offsets = {0.0L, 100.0L, 300.0L, 600.0L, 86400.0L, 86400.0L, 86700.0L};
    std::vector<Position> observations;
    for (Real s : offsets) {
        // The epoch as xyz.tmp carries it (10 decimals of a day).
        Mjd t = 0.0L;
        ASSERT_TRUE(ParseReal(Fixed(f.t0 + s / 86400.0L, 16, 10), t));
        Propagation<ForceModel> alone(f.model, f.t0, f.Start().position, f.Start().velocity);
        observations.push_back({t, CrsToTrs(t, 0.0L, 0.0L, 0.0L, alone.StateAt(t).position), 0.0L, 0.0L, 0.0L});
    }
    const kovarin::ComparisonSummary summary = Run(f, observations);
    EXPECT_EQ(summary.epochs, static_cast<long>(offsets.size()));
    EXPECT_EQ(summary.steps, 145) << "epochs inside a step share it; a day is 144 steps of 600 s, 300 s more one";
    // The reference positions are compared as xyz.tmp holds them, to 1e-6 km.
    for (int k = 1; k <= 3; ++k) EXPECT_LE(summary.largest(k), 5e-4L) << "coordinate " << k;
    const auto report = Report();
    ASSERT_EQ(report.size(), 3 + offsets.size());
    EXPECT_EQ(report[3 + 4].substr(0, 24), " 2020  3  2   0  0  0.00");
    EXPECT_EQ(report[3 + 6].substr(0, 24), " 2020  3  2   0  5  0.00");
}

TEST_F(Prediction, EpochsBeforeTheFitEpochOrOutOfOrderAreRefused) {
    const Fixture f;
    const Vector3 somewhere(20000.0L, 10000.0L, 15000.0L);
    struct Case {
        std::vector<Real> offsets;  // s after the fit epoch
        const char* expectedText;
        const char* why;
    } cases[] = {
        {{-300.0L}, "comparison epoch 2020-02-29 23:55:00.00", "an epoch before the fit epoch"},
        {{0.0L, 3600.0L, 1800.0L}, "comparison epoch 2020-03-01 00:30:00.00",
         "an epoch earlier than the one before it"},
    };
    for (const auto& c : cases) {
        std::vector<Position> observations;
        for (Real s : c.offsets) observations.push_back({f.t0 + s / 86400.0L, somewhere, 0.0L, 0.0L, 0.0L});
        try {
            Run(f, observations);
            ADD_FAILURE() << c.why << ": not refused";
        } catch (const kovarin::ComparisonEpochError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expectedText), std::string::npos) << c.why << ": "
                                                                                          << error.what();
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(2 + c.offsets.size())),
                      std::string::npos)
                << c.why << ": " << error.what();
        }
    }
}

TEST_F(Prediction, EmptyComparisonDataSkipsTheBlock) {
    const Fixture f;
    const kovarin::ComparisonSummary summary = Run(f, {});
    EXPECT_EQ(summary.epochs, 0);
    EXPECT_NE(console_.str().find("no comparison position"), std::string::npos) << console_.str();
    EXPECT_TRUE(Report().empty()) << "no block without comparison positions";
    EXPECT_FALSE(fs::exists(Positions())) << "xyz.tmp is deleted all the same";
}

}  // namespace
