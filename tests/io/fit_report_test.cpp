// The console and report text of the fit, rendered from hand-set values of
// one iteration, against golden files.  The values are chosen so that every
// field can be checked by eye against its width and decimals: the golden
// files are the layout of the blocks written out once.
#include "orbitlib/io/fit_report.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/core/errors.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/output.h"
#include "tests/support/test_terms.h"

using namespace orbitlib;

namespace {

using orbittest::ExpectGolden;

ElementSet SampleElements() {
    ElementSet e;
    e.epoch = 56232.25L;
    e.perigee = 12.5L;
    e.node = 300.125L;
    e.inclination = 56.0625L;
    e.eccentricity = 0.000375L;
    e.meanAnomaly = 180.5L;
    e.meanMotion = 1.703125L;
    return e;
}

// A solution of two records: six points, full rank, residuals in eighths of
// a metre.
NormalEquationsResult SampleSolution() {
    NormalEquationsResult s;
    s.points = 6;
    s.rank = 7;
    s.list = {1, 2, 3, 4, 5, 6, 7};
    s.rmsBefore = 2.625L;
    s.rmsAfter = 0.125L;
    for (int j = 1; j <= 3; ++j) s.corrections(j) = 0.5L * j;        // km
    for (int j = 4; j <= 6; ++j) s.corrections(j) = -0.0001L * j;    // km/s
    s.corrections(7) = 1.5e-11L;                                      // km/s^2
    s.table = {{1, Vector3(1.5L, -2.25L, 3.0L), Vector3(0.125L, -0.25L, 0.0L)},
               {4, Vector3(-1234.5L, 0.375L, 12.0L), Vector3(-0.5L, 0.0625L, 0.25L)}};
    s.residuals.smallest = -0.5L;
    s.residuals.largest = 0.25L;
    return s;
}

}  // namespace

// One iteration as the fit tells it, through the writer of its text: the
// starting elements, the heading, two echo lines, the solution and the
// corrected state.
TEST(FitReport, OneIterationMatchesTheGoldenText) {
    const auto dir = orbittest::ScratchDirectory("fit_report");
    orbittest::Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    FitReportWriter writer(o.out);
    writer.StartingElements(SampleElements());
    writer.IterationStarted(1);
    writer.PassProgress(PassEcho{1, 0, 56232.25L, Vector3(1.5L, -2.25L, 3.0L)});
    writer.PassProgress(PassEcho{1, 7, 56232.25L, Vector3(0.001L, -0.0005L, 1234567.125L)});
    std::vector<PartialsRecord> records;
    writer.PartialsComputed(records);
    writer.Solved(SampleSolution());
    IterationResult iteration;
    iteration.iterationNumber = 1;
    iteration.fitEpoch = 56232.25L;
    iteration.parameters = ParameterValues{Vector3(-20547.5L, 14314.25L, 15770.625L),
                                           Vector3(-0.182L, -2.829L, 2.331L), {1.09e-10L}};
    writer.Corrected(iteration);
    o.report.Close();

    ExpectGolden(o.console.str(), "fit_iteration.console");
    ExpectGolden(orbittest::Text(dir / "report.prt"), "fit_iteration.prt");
}

// The text stops where the fit refuses a value that is not finite: what
// stands before it is written, nothing after.
TEST(FitReport, ANonFiniteValueStopsTheText) {
    struct Row {
        const char* why;
        void (*spoil)(NormalEquationsResult&);
        const char* lastConsoleLine;
    };
    const Row rows[] = {
        {"RMS before", [](NormalEquationsResult& s) { s.rmsBefore = 0.0L / 0.0L; }, "on variables :   1   2   3   4   5   6   7"},
        {"a correction", [](NormalEquationsResult& s) { s.corrections(5) = 1.0L / 0.0L; }, ""},
        {"RMS after", [](NormalEquationsResult& s) { s.rmsAfter = 0.0L / 0.0L; }, "        1.50000000000e-11  in km/s^2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto dir = orbittest::ScratchDirectory("fit_report");
        orbittest::Outputs o;
        o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
        NormalEquationsResult s = SampleSolution();
        row.spoil(s);
        EXPECT_THROW(WriteSolution(s, o.out), OrbitDomainError);
        o.report.Close();
        const std::string console = o.console.str();
        ASSERT_FALSE(console.empty());
        const std::string last = console.substr(0, console.size() - 1);
        EXPECT_EQ(last.substr(last.rfind('\n') + 1), row.lastConsoleLine);
    }
}

// The precise model's eleven unknowns: the five coefficients each on a
// named line, in the corrections block and in the improved state.
TEST(FitReport, NamesEachCoefficientOfThePreciseModel) {
    const auto dir = orbittest::ScratchDirectory("fit_report");
    orbittest::Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    CorrectionVector c;
    c.parameters = ParametersOf(ModelKind::Precise);
    for (int j = 1; j <= 11; ++j) c(j) = j <= 6 ? 0.5L * j : -1e-12L * j;
    WriteCorrections(c, o.out);
    IterationResult iteration;
    iteration.fitEpoch = 56232.25L;
    iteration.solution.corrections = c;
    iteration.parameters =
        ParameterValues{Vector3(1, 2, 3), Vector3(4, 5, 6), ForceValues{-1.1e-10L, 2e-13L, -3e-13L, 4e-13L, -5e-13L}};
    WriteImprovedState(iteration, o.out);
    o.report.Close();
    const std::vector<std::string> console = orbittest::Lines(o.console.str());
    const std::vector<std::string> expected = {
        " corrections to position and velosity",
        "        0.5000000000        1.0000000000        1.5000000000  in km",
        "        2.0000000000        2.5000000000        3.0000000000  in km/s",
        " corrections to radiation pressure",
        "   D0    -7.00000000000e-12  in km/s^2",
        "   Y0    -8.00000000000e-12  in km/s^2",
        "   B0    -9.00000000000e-12  in km/s^2",
        "   Bc    -1.00000000000e-11  in km/s^2",
        "   Bs    -1.10000000000e-11  in km/s^2",
        " after improving",
        " position and velosity",
        "      56232.2500000000",
        " 1        1.000000000000000 km        4.000000000000000 km/s ",
        " 2        2.000000000000000 km        5.000000000000000 km/s ",
        " 3        3.000000000000000 km        6.000000000000000 km/s ",
        " radiation pressure",
        "   D0    -1.10000000000e-10 km/s^2",
        "   Y0     2.00000000000e-13 km/s^2",
        "   B0    -3.00000000000e-13 km/s^2",
        "   Bc     4.00000000000e-13 km/s^2",
        "   Bs    -5.00000000000e-13 km/s^2",
    };
    EXPECT_EQ(console, expected);
}

// A recipe with a term of its own: its parameter, of no group, gets a named
// line of its own after the groups of the model's terms, in both blocks.
TEST(FitReport, RendersTheParametersOfAnAddedTermFromTheList) {
    const auto dir = orbittest::ScratchDirectory("fit_report");
    orbittest::Outputs o;
    o.report.Open((dir / "report.prt").string(), TextWriter::Mode::Create);
    CorrectionVector c;
    c.parameters = ParametersOf(orbittest::ClassicWithAlongTrack);
    for (int j = 1; j <= 6; ++j) c(j) = 0.5L * j;
    c(7) = 1.5e-11L;
    c(8) = -2.5e-12L;
    WriteCorrections(c, o.out);
    IterationResult iteration;
    iteration.fitEpoch = 56232.25L;
    iteration.solution.corrections = c;
    iteration.parameters = ParameterValues{Vector3(1, 2, 3), Vector3(4, 5, 6), ForceValues{1.09e-10L, 3e-11L}};
    WriteImprovedState(iteration, o.out);
    o.report.Close();
    const std::vector<std::string> expected = {
        " corrections to position and velosity",
        "        0.5000000000        1.0000000000        1.5000000000  in km",
        "        2.0000000000        2.5000000000        3.0000000000  in km/s",
        " correction  to reflection coefficient",
        "        1.50000000000e-11  in km/s^2",
        "   AlongTrack    -2.50000000000e-12  in km/s^2",
        " after improving",
        " position and velosity",
        "      56232.2500000000",
        " 1        1.000000000000000 km        4.000000000000000 km/s ",
        " 2        2.000000000000000 km        5.000000000000000 km/s ",
        " 3        3.000000000000000 km        6.000000000000000 km/s ",
        " reflection coefficient",
        "          1.09000000000e-10 km/s^2",
        "   AlongTrack     3.00000000000e-11 km/s^2",
    };
    EXPECT_EQ(orbittest::Lines(o.console.str()), expected);
}
