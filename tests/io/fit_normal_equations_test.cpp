/*
 * Checks the least-squares solution for seven orbit corrections against equations whose answer is
 * known beforehand. Each test writes a partials file, lets SolveNormalEquations read it, and
 * compares the returned numbers with the corrections put in or with the text sent to console and
 * report. The synthetic residuals are built from the same partials and difference steps that the
 * solver works with, so a disagreement about units or scaling shows up as wrong corrections.
 * Besides the well-determined case, the tests cover fewer equations than unknowns, an unknown
 * without influence and a file without records.
 */
#include "orbitlib/fit/normal_equations.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/output.h"
#include "tests/support/files.h"

using namespace orbitlib;

namespace {

using orbittest::Lines;

// Every line gets a line break, the last one too, so that Lines can split the report just as it
// splits the console text.
std::string ReadAll(const std::string& path) {
    TextReader reader(path);
    std::string text;
    while (!reader.AtEnd()) text += reader.ReadLine() + "\n";
    return text;
}

// Partials of record r, coordinate k, unknown j: fixed, well spread numbers
// of order 1..100 m per step.
Real SyntheticPartial(int r, int k, int j) {
    // The sine makes the numbers repeatable without a random generator. Unknown 7 gets an offset
    // of 3, 6 or 9 by coordinate, so no value exceeds 49 in size.
    return 40.0L * std::sin(0.9L * r * j + 2.1L * k + 0.77L * j * j) + (j == 7 ? 3.0L * k : 0.0L);
}

// Records whose residuals are exactly P (x / step) + noise(r, k) for the
// corrections x: the least squares gives x back when the noise is 0.
void WriteSynthetic(const std::string& path, int records, const CorrectionVector& x, Real noise,
                    int zeroUnknown = 0) {
    PartialsFile file(path, PartialsFile::Mode::Create);
    for (int r = 0; r < records; ++r) {
        PartialsRecord rec;
        // 1/288 day is 300 s, so the epochs rise in steps of five minutes.
        rec.Epoch = 56232.0L + r / 288.0L;
        for (int k = 1; k <= 3; ++k) {
            Real sum = 0.0L;
            for (int j = 1; j <= 7; ++j) {
                // Unknowns count from 1, so the default zeroUnknown of 0 matches none and leaves
                // all seven columns filled.
                rec.Partial(k, j) = j == zeroUnknown ? 0.0L : SyntheticPartial(r, k, j);
                // A partial is in metres per difference step, while x is in km, km/s or km/s^2.
                // Dividing by the step turns the correction into a number of steps, and the sum
                // comes out in metres.
                sum += rec.Partial(k, j) * x(j) / DifferenceStep(j);
            }
            // The cosine keeps the disturbance within the given noise, in metres, and makes it the
            // same in each run.
            rec.Residual(k) = sum + noise * std::cos(1.7L * r + 0.3L * k);
        }
        file.Append(rec);
    }
    // The file is closed here because the solver opens it again by its path.
    file.Close();
}

CorrectionVector SampleCorrections() {
    CorrectionVector x;
    x(1) = 1.25L;        // km
    x(2) = -0.5L;
    x(3) = 2.0L;
    x(4) = 1.5e-4L;      // km/s
    x(5) = -2.0e-4L;
    x(6) = 0.5e-4L;
    x(7) = 1.09e-10L;    // km/s^2
    return x;
}

using orbittest::Outputs;

}  // namespace

TEST(NormalEquations, RecoversConsistentCorrections) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string der = (dir / "der.tmp").string();
    const std::string prt = (dir / "report.prt").string();
    const CorrectionVector x = SampleCorrections();
    WriteSynthetic(der, 20, x, 0.0L);
    Outputs o;
    o.report.Open(prt, TextWriter::Mode::Create);
    const NormalEquationsResult r = SolveNormalEquations(der, o.out);
    o.report.Close();

    // Each record gives three equations, one per coordinate: 20 records make 60 points.
    EXPECT_EQ(r.points, 60);
    EXPECT_EQ(r.rank, 7);
    EXPECT_EQ(r.list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Tolerance: consistent equations are solved to the rounding of the
    // normal matrix (condition some 1e4, 80-bit): 1e-12 relative.
    for (int j = 1; j <= 7; ++j)
        EXPECT_VVD(r.corrections(j), x(j), 1e-12L * std::fabs(x(j)), "consistent corrections come back");
    // Without noise the corrections explain the residuals completely, so only rounding is left of
    // an RMS that was above 100 m.
    EXPECT_LT(r.rmsAfter, 1e-9L);
    EXPECT_GT(r.rmsBefore, 100.0L);
}

TEST(NormalEquations, ConsoleAndReportLayout) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string der = (dir / "der.tmp").string();
    const std::string prt = (dir / "report.prt").string();
    // Two records: 6 points for 7 unknowns, so rmsAfter divides by max(6 - 7, 1) = 1.
    CorrectionVector x = SampleCorrections();
    WriteSynthetic(der, 2, x, 0.25L);
    Outputs o;
    o.report.Open(prt, TextWriter::Mode::Create);
    const NormalEquationsResult r = SolveNormalEquations(der, o.out);
    o.report.Close();
    EXPECT_EQ(r.points, 6);

    const std::vector<std::string> console = Lines(o.console.str());
    // The report has to be closed before it is read back from the same path.
    const std::vector<std::string> report = Lines(ReadAll(prt));
    ASSERT_EQ(console.size(), 15u);
    EXPECT_EQ(console[0], "");
    EXPECT_EQ(console[1], "matrix inverse");
    EXPECT_EQ(console[2], "number of points     6");
    // The rank is compared with the returned value and not with a fixed number, since six
    // equations cannot determine seven unknowns.
    EXPECT_EQ(console[3], "rank of matrix" + Integer(r.rank, 5));
    EXPECT_EQ(console[4].substr(0, 14), "on variables :");
    // The caption takes 14 characters and each of the seven unknowns four, 42 in all.
    EXPECT_EQ(console[4].size(), 14u + 7u * 4u);
    EXPECT_EQ(console[5], "  RMS error in metr" + Fixed(r.rmsBefore, 10, 3));
    EXPECT_EQ(console[6], "");
    EXPECT_EQ(console[7], " corrections to position and velosity");
    EXPECT_EQ(console[8], Fixed(r.corrections(1), 20, 10) + Fixed(r.corrections(2), 20, 10) +
                              Fixed(r.corrections(3), 20, 10) + "  in km");
    // Three numbers of 20 characters fill the line up to offset 60, where the unit starts.
    EXPECT_EQ(console[9].substr(60), "  in km/s");
    EXPECT_EQ(console[10], " correction  to reflection coefficient");
    // The number takes 25 characters and its unit text 11. Seven blanks and a place for the sign
    // come first, then one digit, the point at offset 9, eleven decimals and the exponent from
    // offset 21.
    ASSERT_EQ(console[11].size(), 25u + 11u);
    EXPECT_EQ(console[11].substr(0, 7), "       ") << "18 characters right-aligned in 25";
    EXPECT_EQ(console[11].substr(9, 1), ".");
    EXPECT_EQ(console[11].substr(21, 1), "e");
    EXPECT_EQ(console[11].substr(25), "  in km/s^2");
    EXPECT_EQ(console[12], "");
    EXPECT_EQ(console[13], "  RMS error in metr" + Fixed(r.rmsAfter, 10, 3));
    EXPECT_EQ(console[14], "  residuals    from" + Fixed(r.residuals.smallest, 10, 3) + "     to" +
                               Fixed(r.residuals.largest, 10, 3) + "  in metr");

    // Report: corrections block, residual table, RMS lines; rmsBefore only on the console.
    ASSERT_EQ(report.size(), 5u + 4u + 2u + 3u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(report[i], console[7 + i]);
    EXPECT_EQ(report[5], "");
    EXPECT_EQ(report[6], "             X (O-C) metr            Y (O-C) metr            Z (O-C) metr    ");
    EXPECT_EQ(report[7], "           before     after        before     after        before     after  ");
    EXPECT_EQ(report[8], "");
    EXPECT_EQ(report[9].substr(0, 5), "    1");
    EXPECT_EQ(report[10].substr(0, 5), "    4") << "points are numbered 1, 4, 7, ...";
    EXPECT_EQ(report[9].size(), 5u + 3u * 24u);
    // After the point number each coordinate has a group of 24 characters, which ends in the unit.
    // The first group ends at offset 29 and the third at 77, the end of the row.
    EXPECT_EQ(report[9].substr(27, 2), " m");
    EXPECT_EQ(report[9].substr(75, 2), " m");
    EXPECT_EQ(report[11], "");
    EXPECT_EQ(report[12], console[13]);
    EXPECT_EQ(report[13], console[14]);

    // The rmsAfter of two records: sum of squares of the six after-values / 1.
    Real sum = 0.0L;
    for (int line = 9; line <= 10; ++line)
        for (int k = 0; k < 3; ++k) {
            // The value after the solution starts 12 characters into its group, so for the three
            // coordinates it is read at offsets 17, 41 and 65.
            const Real after = std::stold(report[static_cast<std::size_t>(line)].substr(5 + 24 * k + 12, 10));
            sum += after * after;
        }
    // Six values rounded by up to 0.5 mm each can shift the root of the sum by at most 1.2 mm,
    // which the tolerance of 2 mm covers.
    EXPECT_VVD(r.rmsAfter, std::sqrt(sum), 2e-3L, "divisor 1; the table rounds to 1 mm");
}

TEST(NormalEquations, UnknownWithoutPartials) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string der = (dir / "der.tmp").string();
    const std::string prt = (dir / "report.prt").string();
    CorrectionVector x = SampleCorrections();
    x(3) = 0.0L;
    WriteSynthetic(der, 12, x, 0.0L, 3);
    Outputs o;
    o.report.Open(prt, TextWriter::Mode::Create);
    const NormalEquationsResult r = SolveNormalEquations(der, o.out);
    o.report.Close();
    EXPECT_EQ(r.rank, 6);
    // The unknowns that were solved for come first, as many as the rank; unknown 3, whose column
    // is zero, moves to the end and its correction stays exactly 0.
    EXPECT_EQ(r.list, (std::vector<int>{1, 2, 4, 5, 6, 7, 3}));
    EXPECT_EQ(r.corrections(3), 0.0L);
    for (int j : {1, 2, 4, 5, 6, 7})
        EXPECT_VVD(r.corrections(j), x(j), 1e-12L * std::fabs(x(j)), "the others are still determined");
    EXPECT_EQ(Lines(o.console.str())[4], "on variables :   1   2   4   5   6   7   3");
}

TEST(NormalEquations, NoRecords) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string der = (dir / "der.tmp").string();
    const std::string prt = (dir / "report.prt").string();
    // Creating and closing the file at once leaves one that can be opened but holds no records.
    PartialsFile(der, PartialsFile::Mode::Create).Close();
    Outputs o;
    o.report.Open(prt, TextWriter::Mode::Create);
    const NormalEquationsResult r = SolveNormalEquations(der, o.out);
    o.report.Close();
    EXPECT_EQ(r.points, 0);
    EXPECT_EQ(r.rank, 0);
    // No unknown can be solved for, so all seven count as undetermined; they are listed from the
    // last to the first.
    EXPECT_EQ(r.list, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    for (int j = 1; j <= 7; ++j) EXPECT_EQ(r.corrections(j), 0.0L);
    const std::vector<std::string> console = Lines(o.console.str());
    EXPECT_EQ(console[2], "number of points     0");
    EXPECT_EQ(console[3], "rank of matrix    0");
    EXPECT_EQ(console[4], "on variables :   7   6   5   4   3   2   1");
    // With 0 points the RMS must come out as 0.000 and not as the result of a division by zero.
    EXPECT_EQ(console[5], "  RMS error in metr     0.000");
    // No residual narrows the range, so smallest stays at 1e6 and largest at -1e6. A smallest
    // value above the largest thus marks an empty set.
    EXPECT_EQ(console[14], "  residuals    from 1000000.000     to -1000000.000  in metr");
}
