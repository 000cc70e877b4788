// tessoma's position table in process, on small fixtures without a fit: a
// fixed improved element set, grid files written by the grid writer or by
// hand, and the force model of the program.  The oracles are the start
// state of the elements, the step-end state of an independent propagation
// (carried over a fraction of a millisecond by its velocity), the frame
// rotation of each line's Earth orientation, and the fixed field widths.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/tessoma/restore_positions.h"
#include "orbitlib/core/decimals.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/positions_file.h"
#include "tests/support/check.h"
#include "tests/support/determination.h"
#include "tests/support/files.h"
#include "tests/support/models.h"

namespace {

namespace fs = std::filesystem;
using orbitlib::ElementSet;
using orbitlib::Fixed;
using orbitlib::ForceModel;
using orbitlib::Mjd;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::Vector3;

// The improved elements of the bundled example (a Galileo-like orbit) at
// its fit epoch, 2020-03-01 0 h UTC.
ElementSet ImprovedFixture() {
    ElementSet e;
    e.epoch = 58909.0L;
    e.perigee = 290.2567380107L;
    e.node = 77.5323693041L;
    e.inclination = 55.9624054754L;
    e.eccentricity = 0.0005110636L;
    e.meanAnomaly = 176.7030447072L;
    e.meanMotion = 1.7047363572L;
    e.meanMotionRate = 0.0L;
    return e;
}
constexpr Real FixtureReflection = 1.1e-10L;  // km/s^2
constexpr Mjd T0 = 58909.0L;

// The start state of the table: the elements at their epoch in the CRS.
PositionVelocity StartState(const ElementSet& e) {
    const PositionVelocity ofDate = orbitlib::ElementsToState(e, e.epoch);
    return orbitlib::TrueOfDateToCrs(e.epoch, ofDate.position, ofDate.velocity);
}

using orbittest::FileLines;

std::vector<std::string> Lines(const std::ostringstream& text) {
    std::istringstream in(text.str());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void Write(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << '\n';
}

// A grid epoch with its Earth orientation (xp, yp in arcseconds, UT1 - UTC
// in seconds).
orbitlib::OrientedEpoch GridLine(Mjd t, Real xp = 0.0L, Real yp = 0.0L, Real dut = 0.0L) {
    return {t, {xp * orbitlib::ArcsecondToRadian, yp * orbitlib::ArcsecondToRadian, dut}};
}
// The epoch as the classic model's table takes it: as xyz.tmp holds it.
Mjd Held(Mjd t) { return orbitlib::RoundToDecimals(t, 10); }

// The three coordinates of a triple of a table line, km.
Vector3 Triple(const std::string& line, std::size_t at) {
    Vector3 p;
    const std::size_t width[] = {16, 14, 14};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(orbitlib::ParseReal(line.substr(at, width[k - 1]), p(k))) << line;
        at += width[k - 1];
    }
    return p;
}
constexpr std::size_t DateWidth = 24;
constexpr std::size_t TripleWidth = 44;

// A scratch directory with the report open, the console captured and the
// force model of the fixture.
class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = orbittest::ScratchDirectory("tessoma");
        report_.Open((dir_ / "tessoma.prt").string(), orbitlib::TextWriter::Mode::Create);
    }
    void TearDown() override {
        if (report_.IsOpen()) report_.Close();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string Grid() const { return (dir_ / "xyz.tmp").string(); }

    // The fixture's improved orbit as a determination result.
    orbitlib::OrbitDetermination Determination() const {
        orbitlib::ParameterValues values;
        values.force[0] = FixtureReflection;
        return orbittest::DeterminationOf(elements_, values);
    }

    // The table of the grid epochs; xyz.tmp, which the table deletes, is
    // made first when the grid writer has not.
    tessoma::RestorationSummary Restore() {
        if (!fs::exists(Grid())) orbitlib::TextWriter(Grid(), orbitlib::TextWriter::Mode::Create).Close();
        const tessoma::RestorationSummary summary = tessoma::RestorePositions(Determination(), grid_, {}, out_, Grid());
        report_.Close();
        return summary;
    }

    // The table lines of the report: after the five heading lines.
    std::vector<std::string> ReportTable() const {
        std::vector<std::string> lines = FileLines(dir_ / "tessoma.prt");
        EXPECT_GE(lines.size(), 5u);
        if (lines.size() < 5) return {};
        return std::vector<std::string>(lines.begin() + 5, lines.end());
    }

    // Grids through the grid writer of the program, from settings lines
    // (begin, end, step per grid), with no ERP file.
    void WriteGrids(const std::vector<std::string>& settingsLines) {
        const fs::path settings = dir_ / "grids.ini";
        Write(settings, settingsLines);
        orbitlib::TextReader reader(settings.string());
        for (std::size_t k = 1; 3 * k <= settingsLines.size(); ++k) {
            const auto epochs = orbitlib::WriteOrientationGrid(reader, static_cast<int>(k), "", out_, Grid());
            grid_.insert(grid_.end(), epochs.written.begin(), epochs.written.end());
        }
        reader.Close();
    }

    std::vector<orbitlib::OrientedEpoch> grid_;

    fs::path dir_;
    std::ostringstream console_;
    orbitlib::TextWriter report_;
    const orbitlib::OutputContext out_{console_, report_};
    const ElementSet elements_ = ImprovedFixture();
    const ForceModel model_ = orbittest::ClassicModel(orbitlib::LoadGravityField(), FixtureReflection);
};

TEST_F(TableFixture, OneHourGridOfOneMinuteFromTheFitEpochGivesSixtyOneLines) {
    WriteGrids({"2020 3 1 0 0 0", "2020 3 1 1 0 0", "60"});
    const tessoma::RestorationSummary summary = Restore();
    EXPECT_EQ(summary.lines, 61);
    EXPECT_EQ(summary.steps, 6) << "one hour is six steps of 600 s";
    const std::vector<std::string> table = ReportTable();
    ASSERT_EQ(table.size(), 61u);
    EXPECT_EQ(Lines(console_).size(), 61u);
    EXPECT_EQ(table.front().substr(0, DateWidth), " 2020  3  1   0  0  0.00");
    EXPECT_EQ(table.back().substr(0, DateWidth), " 2020  3  1   1  0  0.00");
    // The first line is the improved state after its conversion to elements
    // and back, to the digit.
    EXPECT_EQ(table.front().substr(DateWidth, TripleWidth), tessoma::PositionText(StartState(elements_).position));
    EXPECT_FALSE(fs::exists(Grid())) << "xyz.tmp is deleted";
}

TEST_F(TableFixture, TwoGridsFormOneContinuousTableOfOneIntegration) {
    // The second grid begins where the first ends: that epoch is tabulated
    // twice, and the integration continues.
    WriteGrids({"2020 3 1 0 0 0", "2020 3 1 0 30 0", "300", "2020 3 1 0 30 0", "2020 3 1 1 10 0", "300"});
    // The epochs as the grid writer wrote them (10 decimals of a day).
    std::vector<Mjd> epochs;
    for (const std::string& line : FileLines(fs::path(Grid()))) {
        Mjd t = 0;
        EXPECT_TRUE(orbitlib::ParseReal(line.substr(0, 20), t)) << line;
        epochs.push_back(t);
    }
    ASSERT_EQ(epochs.size(), 16u);
    const tessoma::RestorationSummary summary = Restore();
    EXPECT_EQ(summary.lines, 7 + 9);
    EXPECT_EQ(summary.steps, 7) << "one forward integration over 70 minutes, not a new one per grid";
    const std::vector<std::string> table = ReportTable();
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(table[6], table[7]) << "the shared epoch 0:30 gives the same line in both grids";

    // Every line is the state of one independent propagation at its epoch.
    const PositionVelocity start = StartState(elements_);
    orbitlib::Propagation<ForceModel> reference(model_, T0, start.position, start.velocity);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int minutes = static_cast<int>(i <= 6 ? 5 * i : 5 * (i - 1));
        EXPECT_EQ(table[i].substr(0, DateWidth),
                  orbitlib::Integer(2020, 5) + orbitlib::Integer(3, 3) + orbitlib::Integer(1, 3) +
                      orbitlib::Integer(minutes / 60, 4) + orbitlib::Integer(minutes % 60, 3) + "  0.00");
        const Mjd t = epochs[i];
        const Vector3 crs = reference.StateAt(t).position;
        EXPECT_EQ(table[i], tessoma::DateTimeText(t) + tessoma::PositionText(crs) +
                                tessoma::PositionText(orbitlib::CrsToTrs(t, 0.0L, 0.0L, 0.0L, crs)))
            << "line " << i + 1;
    }
}

// Epochs at and around the end of the first step.  The integration steps
// while the step end is earlier than the epoch less 1e-8 day (0.864 ms), so
// an epoch up to 0.864 ms after the end is served by the first step; every
// such epoch gets its line.
TEST_F(TableFixture, EpochsAtAndJustAfterAStepEndAreTabulated) {
    const PositionVelocity start = StartState(elements_);
    orbitlib::Propagation<ForceModel> reference(model_, T0, start.position, start.velocity);
    reference.AdvanceTo(T0 + 300.0L / orbitlib::SecondsPerDay);
    ASSERT_EQ(reference.StepCount(), 1);
    const Mjd stepEnd = reference.StepEnd();
    struct Case {
        Real after;  // s after the end of the first step
        long steps;  // steps the table takes
        const char* why;
    } cases[] = {
        {0.0L, 1, "exactly at the step end: offset 600 s of the first step"},
        {-0.0005L, 1, "0.5 ms before the step end"},
        {0.0005L, 1, "0.5 ms after the step end: no step is taken for it, offset 600.0005 s"},
        {0.00085L, 1, "0.85 ms after, the edge of the window"},
        {0.0009L, 2, "0.9 ms after: beyond the window, the second step serves it"},
        {1.0L, 2, "one second after"},
    };
    for (const Case& c : cases) {
        const Mjd t = stepEnd + c.after / orbitlib::SecondsPerDay;
        std::ostringstream console;
        orbitlib::TextWriter report((dir_ / "case.prt").string(), orbitlib::TextWriter::Mode::Create);
        orbitlib::TextWriter(Grid(), orbitlib::TextWriter::Mode::Create).Close();
        const tessoma::RestorationSummary summary = tessoma::RestorePositions(
            Determination(), {GridLine(T0), GridLine(t)}, {}, orbitlib::OutputContext{console, report}, Grid());
        report.Close();
        EXPECT_EQ(summary.lines, 2) << c.why;
        EXPECT_EQ(summary.steps, c.steps) << c.why;
        const std::vector<std::string> lines = FileLines(dir_ / "case.prt");
        ASSERT_EQ(lines.size(), 5u + 2u) << c.why;
        // Over at most a second the position moves with the step-end
        // velocity; the acceleration adds (1/2) a dt^2 < 0.3 m at 1 s and
        // under 1e-9 km within the window.  The table rounds to 1e-6 km.
        const Real dt = (Held(t) - stepEnd) * orbitlib::SecondsPerDay;
        const Real tolerance = (c.after > 0.5L ? 3.0e-4L : 1.0e-6L);
        const Vector3 got = Triple(lines[6], DateWidth);
        for (int k = 1; k <= 3; ++k)
            EXPECT_VVD(got(k), reference.StepEndPosition()(k) + reference.StepEndVelocity()(k) * dt, tolerance,
                       c.why);
    }
}

TEST_F(TableFixture, HeaderWidthsAndTheTwoDecimalSeconds) {
    const Mjd half = T0 + 60.5L / orbitlib::SecondsPerDay;
    grid_ = {GridLine(T0), GridLine(half), GridLine(T0 + 0.5L)};
    Restore();
    const std::vector<std::string> report = FileLines(dir_ / "tessoma.prt");
    ASSERT_EQ(report.size(), 5u + 3u);
    EXPECT_EQ(report[0], "");
    EXPECT_EQ(report[1], " to restore positions of the selected object");
    EXPECT_EQ(report[2], "");
    EXPECT_EQ(report[3],
              "    y  m  d   h  m  s        X(km) (CRS)   Y(km) (CRS)   Z(km) (CRS)"
              "     X(km) (TRS)   Y(km) (TRS)   Z(km) (TRS)");
    EXPECT_EQ(report[3].size(), 24u + 44u + 44u);
    EXPECT_EQ(report[4], "");
    for (std::size_t i = 5; i < report.size(); ++i) EXPECT_EQ(report[i].size(), 24u + 44u + 44u) << report[i];
    for (const std::string& line : Lines(console_)) EXPECT_EQ(line.size(), 24u + 44u) << line;
    EXPECT_EQ(report[6].substr(0, DateWidth), " 2020  3  1   0  1  0.50") << "0.5 s past a minute";
    EXPECT_EQ(report[7].substr(0, DateWidth), " 2020  3  1  12  0  0.00");
    // Six decimals of a kilometre in every coordinate.
    for (std::size_t at : {DateWidth + 16 - 7, DateWidth + 30 - 7, DateWidth + 44 - 7})
        EXPECT_EQ(report[5][at], '.') << report[5];

    struct Case {
        Mjd t;
        const char* text;
    } cases[] = {
        {T0, " 2020  3  1   0  0  0.00"},
        {T0 + (23 * 3600 + 55 * 60) / orbitlib::SecondsPerDay, " 2020  3  1  23 55  0.00"},
        {T0 + 1.0L + 59.25L / orbitlib::SecondsPerDay, " 2020  3  2   0  0 59.25"},
        {T0 + 366.0L, " 2021  3  2   0  0  0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(tessoma::DateTimeText(c.t), c.text);
}

// The console shows the TRS triple only; the report the CRS, then the TRS,
// and the TRS is the CRS rotated with the pole and UT1 - UTC of each line.
TEST_F(TableFixture, ConsoleShowsTheTerrestrialTripleAndTheReportBoth) {
    struct Orientation {
        Real xp, yp, dut;  // arcseconds, arcseconds, s
    } lines[] = {{0.0L, 0.0L, 0.0L}, {0.145507L, 0.311622L, 0.3469742L}, {-0.2L, 0.05L, -0.6L}};
    for (const auto& o : lines) grid_.push_back(GridLine(T0, o.xp, o.yp, o.dut));
    Restore();
    const std::vector<std::string> table = ReportTable();
    const std::vector<std::string> console = Lines(console_);
    ASSERT_EQ(table.size(), 3u);
    ASSERT_EQ(console.size(), 3u);
    const Vector3 crs = StartState(elements_).position;
    for (std::size_t i = 0; i < 3; ++i) {
        const Orientation& o = lines[i];
        // The pole and UT1 - UTC as xyz.tmp holds them.
        const orbitlib::PoleAndUt1 held = orbitlib::RoundAsPositionsFile(GridLine(T0, o.xp, o.yp, o.dut)).orientation;
        const Vector3 trs = orbitlib::CrsToTrs(T0, held.xp, held.yp, held.ut1MinusUtc, crs);
        EXPECT_EQ(table[i], tessoma::DateTimeText(T0) + tessoma::PositionText(crs) + tessoma::PositionText(trs));
        EXPECT_EQ(console[i], tessoma::DateTimeText(T0) + tessoma::PositionText(trs));
    }
    EXPECT_NE(console[0], console[1]) << "the pole and UT1 - UTC of the line move the TRS position";
    EXPECT_NE(console[1], console[2]);
}

// The grid check of the main sequence: every epoch at or after the fit
// epoch and at or after the epoch above it.
TEST_F(TableFixture, GridOrderRefusesEpochsBeforeTheFitEpochOrOutOfOrder) {
    const Real minute = 60.0L / orbitlib::SecondsPerDay;
    struct Case {
        std::vector<std::vector<Mjd>> grids;
        int refusedGrid;       // 0: all accepted
        const char* message;   // a part of the refusal
        const char* why;
    } cases[] = {
        {{{T0, T0 + minute}, {T0 + minute, T0 + 2 * minute}}, 0, "",
         "from the fit epoch, the second grid beginning where the first ends"},
        {{{T0 + 10 * minute}, {T0 + 20 * minute, T0 + 30 * minute}, {T0 + 30 * minute}}, 0, "",
         "a later start and single-epoch grids"},
        {{{T0 - minute, T0}}, 1,
         "grid 1 (grids.ini, line 1): epoch 2020-02-29 23:59:00.00 (MJD 58908.9993055556) precedes the fit epoch "
         "2020-03-01 00:00:00.00 (MJD 58909.0000000000)",
         "a grid that begins a minute before the fit epoch"},
        {{{T0, T0 + 10 * minute}, {T0 + 5 * minute, T0 + 15 * minute}}, 2,
         "grid 2 (grids.ini, line 4): epoch 2020-03-01 00:05:00.00 (MJD 58909.0034722222) precedes the epoch "
         "2020-03-01 00:10:00.00 (MJD 58909.0069444444) of grid 1: the grids must be listed in time order",
         "grids that overlap"},
        {{{T0 + 60 * minute}, {T0 + 120 * minute}, {T0 + 30 * minute}}, 3, "of grid 2", "a grid listed last that comes first"},
    };
    for (const Case& c : cases) {
        tessoma::GridOrder order;
        int refused = 0;
        std::string message;
        for (std::size_t k = 1; k <= c.grids.size() && refused == 0; ++k) {
            std::vector<orbitlib::OrientedEpoch> epochs;
            for (Mjd t : c.grids[k - 1]) epochs.push_back(GridLine(t));
            try {
                order.CheckGrid(epochs, static_cast<int>(k), T0,
                                "grids.ini, line " + std::to_string(3 * k - 2));
            } catch (const tessoma::GridEpochError& e) {
                refused = static_cast<int>(k);
                message = e.what();
            }
        }
        EXPECT_EQ(refused, c.refusedGrid) << c.why << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
    }

    // Grid 1 begins the list anew: a new first grid is checked from its start.
    tessoma::GridOrder order;
    order.CheckGrid({GridLine(T0 + minute)}, 1, T0, "first run");
    EXPECT_NO_THROW(order.CheckGrid({GridLine(T0)}, 1, T0, "the list begun anew"));
}

}  // namespace
