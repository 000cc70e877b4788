// tessoma run as a user runs it: the built program started without
// arguments in a scratch working directory.  A short fixture (the first hour
// of the bundled example's fitting file) keeps the fit quick for the cases
// about the grids; the bundled example and the real data check the table
// against the SP3 positions of the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "orbitlib/io/calendar.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/sp3_positions.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using orbitlib::Real;

using orbittest::Lines;
using orbittest::Scratch;
using orbittest::Text;
using orbittest::WriteLines;

using orbittest::ExampleDir;

struct RunOutcome {
    int status = -1;
    std::string console;
    std::string errors;
    std::string report;
};

RunOutcome RunProgram(const std::string& program, const fs::path& dir) {
    const orbittest::ProcessOutcome process = orbittest::RunProgram(dir, program);
    RunOutcome run;
    run.status = process.status;
    run.console = process.console;
    run.errors = process.errors;
    run.report = Text(dir / (program + ".prt"));
    return run;
}

// An epoch of a table line, to the minute: year, month, day, hour, minute.
using Epoch = std::tuple<int, int, int, int, int>;

// A date of a table line or an SP3 epoch line: five integers.
bool ReadEpoch(const std::string& text, Epoch& epoch) {
    std::istringstream in(text);
    int v[5];
    for (int& x : v)
        if (!(in >> x)) return false;
    epoch = {v[0], v[1], v[2], v[3], v[4]};
    return true;
}

// The positions (km) of one object in an SP3 file, by epoch.
std::map<Epoch, std::array<Real, 3>> Sp3Positions(const fs::path& file, const std::string& pattern) {
    std::map<Epoch, std::array<Real, 3>> positions;
    Epoch epoch{};
    for (const std::string& line : Lines(Text(file))) {
        if (line.rfind("* ", 0) == 0) {
            EXPECT_TRUE(ReadEpoch(line.substr(2), epoch)) << line;
        } else if (line.rfind(pattern, 0) == 0) {
            std::array<Real, 3> p{};
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(orbitlib::ParseReal(line.substr(4 + 14 * k, 14), p[k])) << line;
            positions[epoch] = p;
        }
    }
    return positions;
}

// A line of the table: its date and time fields and one or two triples.
struct TableLine {
    Epoch epoch;
    std::string seconds;        // the seconds field as printed
    std::vector<Real> numbers;  // km: TRS (console) or CRS then TRS (report)
};

// The table lines of a console or a report: lines of 24 + 44 (console) or
// 24 + 44 + 44 characters (report) beginning with a date.
std::vector<TableLine> TableLines(const std::string& text, std::size_t triples) {
    std::vector<TableLine> table;
    for (const std::string& line : Lines(text)) {
        TableLine t;
        if (line.size() != 24 + 44 * triples || !ReadEpoch(line.substr(0, 18), t.epoch)) continue;
        t.seconds = line.substr(18, 6);
        Real x = 0;
        bool numbers = true;
        for (std::size_t k = 0; k < 3 * triples && numbers; ++k) {
            const std::size_t at = 24 + 44 * (k / 3) + (k % 3 == 0 ? 0 : 16 + 14 * (k % 3 - 1));
            numbers = orbitlib::ParseReal(line.substr(at, k % 3 == 0 ? 16 : 14), x);
            t.numbers.push_back(x);
        }
        if (numbers) table.push_back(t);
    }
    return table;
}

// The last "RMS error in metr" of a report, m.
Real LastFitRms(const std::string& report) {
    Real rms = -1;
    const std::string label = "RMS error in metr";
    for (const std::string& line : Lines(report))
        if (const auto at = line.find(label); at != std::string::npos) {
            EXPECT_TRUE(orbitlib::ParseReal(line.substr(at + label.size()), rms)) << line;
        }
    return rms;
}

// Differences table - SP3 of the TRS positions, m, per line (x, y, z), at
// the table epochs of one day that the SP3 file holds.
struct Differences {
    std::vector<std::array<Real, 3>> lines;
    Real CoordinateRms() const {
        Real sum = 0;
        for (const auto& d : lines) sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        return std::sqrt(sum / (3 * lines.size()));
    }
    Real Rms3d() const { return std::sqrt(3) * CoordinateRms(); }
    Real Max3d() const {
        Real largest = 0;
        for (const auto& d : lines) largest = std::fmax(largest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        return largest;
    }
};

Differences AgainstSp3(const std::vector<TableLine>& console, const std::map<Epoch, std::array<Real, 3>>& truth,
                       int day) {
    Differences d;
    for (const TableLine& line : console) {
        if (std::get<2>(line.epoch) != day) continue;
        const auto found = truth.find(line.epoch);
        if (found == truth.end()) continue;  // no SP3 position at this epoch
        std::array<Real, 3> m{};
        for (int k = 0; k < 3; ++k) m[k] = (line.numbers[k] - found->second[k]) * 1000.0L;
        d.lines.push_back(m);
    }
    return d;
}

// The same differences for table lines whose UTC epochs lie `seconds`
// before the SP3 epochs (an SP3 file in GPS time): lines first .. first +
// count - 1 of the table, each matched with the SP3 epoch `seconds` later.
Differences AgainstSp3After(const std::vector<TableLine>& console, std::size_t first, std::size_t count,
                            const std::map<Epoch, std::array<Real, 3>>& truth, int seconds) {
    Differences d;
    for (std::size_t i = first; i < first + count && i < console.size(); ++i) {
        const TableLine& line = console[i];
        const auto [year, month, day, hour, minute] = line.epoch;
        Real second = 0;
        EXPECT_TRUE(orbitlib::ParseReal(line.seconds, second)) << line.seconds;
        const orbitlib::CalendarDate later = orbitlib::MjdToCalendar(
            orbitlib::CalendarToMjd(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                                    static_cast<std::int16_t>(year), static_cast<std::int16_t>(hour),
                                    static_cast<std::int16_t>(minute), second + static_cast<Real>(seconds)));
        EXPECT_LT(std::fabs(later.second), 0.01L) << "an SP3 epoch is a whole minute here";
        const auto found = truth.find(Epoch{later.year, later.month, later.day, later.hour, later.minute});
        if (found == truth.end()) continue;  // no SP3 position at this epoch
        std::array<Real, 3> m{};
        for (int k = 0; k < 3; ++k) m[k] = (line.numbers[k] - found->second[k]) * 1000.0L;
        d.lines.push_back(m);
    }
    return d;
}

// The settings of tessoma with the fitting files and the grids as lines.
std::vector<std::string> Settings(const std::vector<std::string>& fitting, const std::string& count,
                                  const std::vector<std::string>& grids, const std::string& elements = "elements.txt",
                                  const std::string& name = "E31", const std::string& object = "PE31") {
    std::vector<std::string> lines = {"tessoma test", elements, name, object,
                                      std::to_string(fitting.size() / 2) + "  fitting files"};
    lines.insert(lines.end(), fitting.begin(), fitting.end());
    lines.push_back(count);
    lines.insert(lines.end(), grids.begin(), grids.end());
    return lines;
}

// The short fixture: the example's element set and ERP file and the first
// hour (13 epochs) of its fitting SP3 file, ended with the EOF line.  The fit takes well under a
// second.
void WriteShortFixture(const fs::path& dir) {
    fs::copy_file(ExampleDir() / "elements.txt", dir / "elements.txt");
    fs::copy_file(ExampleDir() / "exm0301.erp", dir / "exm0301.erp");
    std::vector<std::string> sp3;
    for (const std::string& line : Lines(Text(ExampleDir() / "exm0301.sp3"))) {
        if (line.rfind("*  2020  3  1  1  5", 0) == 0) break;
        sp3.push_back(line);
    }
    sp3.push_back("EOF");
    WriteLines(dir / "short.sp3", sp3);
}
const std::vector<std::string> ShortFitting = {"short.sp3", "exm0301.erp"};

TEST(TessomaProcess, OneHourGridFromTheFitEpochOnTheShortFixture) {
    const Scratch scratch("tessoma");
    const fs::path& dir = scratch.Path();
    WriteShortFixture(dir);
    WriteLines(dir / "tessoma.ini",
               Settings(ShortFitting, "1  grid", {"2020  3  1  0  0  0", "2020  3  1  1  0  0", "60"}));
    const RunOutcome run = RunProgram("tessoma", dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    const std::vector<TableLine> console = TableLines(run.console, 1);
    const std::vector<TableLine> report = TableLines(run.report, 2);
    ASSERT_EQ(console.size(), 61u);
    ASSERT_EQ(report.size(), 61u);
    for (std::size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].epoch, Epoch(2020, 3, 1, static_cast<int>(i / 60), static_cast<int>(i % 60)));
        EXPECT_EQ(report[i].seconds, "  0.00");
        EXPECT_EQ(console[i].epoch, report[i].epoch);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(console[i].numbers[k], report[i].numbers[3 + k]) << "the console's triple is the TRS";
    }
    // The initial orbit is the element set as read: no two-line state, and
    // the improvement starts from the set's own epoch and elements.
    EXPECT_EQ(run.report.find("position km velosity km/s"), std::string::npos);
    EXPECT_NE(run.report.find("\n t    58908.7500000000\n e        0.0005013000\n i       55.9827000000\n"),
              std::string::npos)
        << run.report.substr(0, 800);

    // The report ends with the table: heading, header and the 61 lines.
    const std::vector<std::string> lines = Lines(run.report);
    ASSERT_GE(lines.size(), 66u);
    EXPECT_EQ(lines[lines.size() - 65], " to restore positions of the selected object");
    EXPECT_EQ(lines[lines.size() - 63].substr(0, 24), "    y  m  d   h  m  s   ");

    // The truth of the example at the 13 SP3 epochs of the hour.  Its
    // positions carry +-2 cm of noise, which the fit over one hour follows
    // only in part (measured: 3 cm at most); 10 cm leaves room for that,
    // while a fault of a frame, a time scale or a stage costs metres.
    // The table starts from the improved elements, whose conversion back to
    // a state keeps the improved state to well under a millimetre.
    const Differences d = AgainstSp3(console, Sp3Positions(ExampleDir() / "exm0301.sp3", "PE31"), 1);
    EXPECT_EQ(d.lines.size(), 13u);
    EXPECT_LT(d.Max3d(), 0.10L) << "3D RMS " << d.Rms3d() << " m";
    std::cout << "[ figures  ] short fixture, first hour: table - SP3 3D RMS " << d.Rms3d() << " m, max "
              << d.Max3d() << " m; fit RMS " << LastFitRms(run.report) << " m\n";

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"console.out", "elements.txt", "errors.out", "exm0301.erp", "short.sp3",
                                              "tessoma.csv", "tessoma.ini", "tessoma.json", "tessoma.prt",
                                              "tessoma.sp3", "tessoma_residuals.csv"}))
        << "xyz.tmp and der.tmp are gone";
}

TEST(TessomaProcess, GridsBeforeTheFitEpochOrOutOfOrderAreRefused) {
    const Scratch scratch("tessoma");
    const fs::path& dir = scratch.Path();
    WriteShortFixture(dir);
    struct Case {
        std::vector<std::string> grids;
        std::string message;
        const char* why;
    } cases[] = {
        {{"2020  2 29 23 55  0", "2020  3  1  0 30  0", "300"},
         "tessoma: stopped: grid 1 (tessoma.ini, line 9): epoch 2020-02-29 23:55:00.00 (MJD 58908.9965277778) "
         "precedes the fit epoch 2020-03-01 00:00:00.00 (MJD 58909.0000000000): the positions are integrated "
         "forward from the fit epoch only\n",
         "a grid that begins before the fit epoch"},
        {{"2020  3  1  0 30  0", "2020  3  1  1  0  0", "600", "2020  3  1  0 50  0", "2020  3  1  2  0  0", "600"},
         "tessoma: stopped: grid 2 (tessoma.ini, line 12): epoch 2020-03-01 00:50:00.00 (MJD 58909.0347222222) "
         "precedes the epoch 2020-03-01 01:00:00.00 (MJD 58909.0416666667) of grid 1: the grids must be listed "
         "in time order\n",
         "a second grid that begins before the first ends"},
    };
    for (const Case& c : cases) {
        WriteLines(dir / "tessoma.ini", Settings(ShortFitting, std::to_string(c.grids.size() / 3), c.grids));
        const RunOutcome run = RunProgram("tessoma", dir);
        EXPECT_EQ(run.status, 1) << c.why;
        EXPECT_EQ(run.errors, c.message) << c.why;
        EXPECT_EQ(run.report.find("to restore positions"), std::string::npos) << c.why << ": no table is begun";
        EXPECT_NE(run.report.find("\n t    58909.0000000000"), std::string::npos)
            << c.why << ": the element table is written before the grids";
    }
}

TEST(TessomaProcess, IntervalCountWithLowEightBitsZeroIsRefused) {
    const Scratch scratch("tessoma");
    const fs::path& dir = scratch.Path();
    WriteShortFixture(dir);
    for (const char* count : {"0", "256"}) {
        WriteLines(dir / "tessoma.ini",
                   Settings(ShortFitting, count, {"2020  3  1  0  0  0", "2020  3  1  1  0  0", "60"}));
        const RunOutcome run = RunProgram("tessoma", dir);
        EXPECT_EQ(run.status, 106) << count;
        EXPECT_EQ(run.errors.rfind("tessoma: read failed: file 'tessoma.ini', line 8: IntervalCount " +
                                       std::string(count),
                                   0),
                  0u)
            << run.errors;
        EXPECT_EQ(run.report.find("to restore positions"), std::string::npos) << count;
    }
}

// The bundled example: E31 fitted on exm0301.sp3, two grids of hourly
// epochs over 2020-03-02; the truth of that day is exm0302.sp3.
TEST(TessomaProcess, BundledExampleAgreesWithTheTruthOfTheNextDay) {
    const Scratch scratch("tessoma");
    const fs::path& dir = scratch.Path();
    fs::copy(ExampleDir(), dir, fs::copy_options::recursive);
    const RunOutcome run = RunProgram("tessoma", dir);
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::vector<TableLine> console = TableLines(run.console, 1);
    const std::vector<TableLine> report = TableLines(run.report, 2);
    ASSERT_EQ(console.size(), 24u) << "12 + 12 epochs of the two grids";
    ASSERT_EQ(report.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(report[i].epoch, Epoch(2020, 3, 2, static_cast<int>(i), 0)) << "one continuous table, in order";

    // The example was generated with the system's own model, so the table
    // differs from the truth only by what the 1.2 cm noise of the fitting
    // day leaves in the fitted state, grown along the orbit over the next
    // day (measured: 9 cm at most); 20 cm leaves room for that, while a
    // fault of a frame, a time scale or a stage costs metres or more.
    const Differences d = AgainstSp3(console, Sp3Positions(dir / "exm0302.sp3", "PE31"), 2);
    EXPECT_EQ(d.lines.size(), 24u);
    EXPECT_LT(d.Max3d(), 0.20L) << "3D RMS " << d.Rms3d() << " m";
    std::cout << "[ figures  ] example, 2020-03-02: table - SP3 3D RMS " << d.Rms3d() << " m, max " << d.Max3d()
              << " m; fit RMS " << LastFitRms(run.report) << " m\n";
}

// The bundled example without a file with elements (line 2 empty): the
// start from the positions of exm0301.sp3 ends at the orbit of the start
// from the element set, so both runs print the same table (the report's
// CRS and TRS positions to 1e-6 km) and the same fit RMS.
TEST(TessomaProcess, BundledExampleFromTheSp3AloneTabulatesTheSameOrbit) {
    const Scratch scratch("tessoma_alone");
    const fs::path elementsDir = scratch.Path() / "elements";
    const fs::path aloneDir = scratch.Path() / "alone";
    for (const fs::path& dir : {elementsDir, aloneDir}) fs::copy(ExampleDir(), dir, fs::copy_options::recursive);
    std::vector<std::string> settings = Lines(Text(aloneDir / "tessoma.ini"));
    settings[1] = "";
    WriteLines(aloneDir / "tessoma.ini", settings);
    auto elementsRun = std::async(std::launch::async, [&] { return RunProgram("tessoma", elementsDir); });
    const RunOutcome alone = RunProgram("tessoma", aloneDir);
    const RunOutcome elements = elementsRun.get();
    ASSERT_EQ(alone.status, 0) << alone.errors;
    ASSERT_EQ(elements.status, 0) << elements.errors;
    EXPECT_NE(alone.report.find(" no file with elements (line 2 of tessoma.ini is empty)"), std::string::npos);
    EXPECT_EQ(LastFitRms(alone.report), LastFitRms(elements.report));
    const std::vector<TableLine> a = TableLines(alone.report, 2);
    const std::vector<TableLine> b = TableLines(elements.report, 2);
    ASSERT_EQ(a.size(), 24u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].epoch, b[i].epoch);
        for (std::size_t k = 0; k < a[i].numbers.size(); ++k)
            EXPECT_NEAR(double(a[i].numbers[k]), double(b[i].numbers[k]), 1.5e-6) << "km, line " << i << ", " << k;
    }
}

// Real data: Galileo E11 fitted on 2012-11-01 (tum17124.sp3, GPS time),
// tabulated every 300 s at the UTC instants of the SP3 epochs of that day and
// the next (16 s before them: 0 h GPS is 23:59:44 UTC of the day before);
// kovarin predicts the same fit to the next day (tum17125.sp3) beside it.
TEST(TessomaProcess, RealDataAgreesWithTheSp3OfTheFittingDayAndTheNextDay) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "no real data in ../shared/data";
    const Scratch scratch("tessoma_real");
    const fs::path tessomaDir = scratch.Path() / "tessoma";
    const fs::path kovarinDir = scratch.Path() / "kovarin";
    for (const fs::path& dir : {tessomaDir, kovarinDir}) {
        fs::create_directories(dir);
        for (const char* name : {"tum17124.sp3", "tum17125.sp3", "igs17127.erp", "tle_gnss_121101.txt"})
            fs::copy_file(data / name, dir / name);
    }
    const std::vector<std::string> fitting = {"tum17124.sp3", "igs17127.erp"};
    WriteLines(tessomaDir / "tessoma.ini",
               Settings(fitting, "2 grids",
                        {"2012 10 31 23 59 44", "2012 11  1 23 54 44", "300", "2012 11  1 23 59 44",
                         "2012 11  2 23 54 44", "300"},
                        "tle_gnss_121101.txt", "E11", "PE11"));
    WriteLines(kovarinDir / "kovarin.ini",
               {"kovarin beside tessoma", "tle_gnss_121101.txt", "E11", "PE11", "1", "tum17124.sp3", "igs17127.erp",
                "1", "tum17125.sp3", "igs17127.erp"});
    auto kovarinRun = std::async(std::launch::async, [&] { return RunProgram("kovarin", kovarinDir); });
    const RunOutcome run = RunProgram("tessoma", tessomaDir);
    const RunOutcome kovarin = kovarinRun.get();
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::vector<TableLine> console = TableLines(run.console, 1);
    ASSERT_EQ(console.size(), 2u * 288u);
    EXPECT_EQ(console.front().epoch, Epoch(2012, 10, 31, 23, 59));
    EXPECT_EQ(console.front().seconds, " 44.00") << "the table prints UTC";

    // The fitting day: the table is the fitted orbit (its start, the
    // improved elements converted back, keeps the improved state), so it
    // meets the SP3 positions with the fit's RMS per coordinate, printed to
    // the millimetre; 1 cm above it allows for the grid epochs held to 10
    // decimals of a day (up to 4 microseconds, 1.7 cm along the orbit at
    // most).  No orbit of the same model fits better than the least squares.
    // A table at the GPS instants instead of UTC would be 16 s late: some
    // 50 km along the orbit.
    const Real fitRms = LastFitRms(run.report);
    const Differences day1 = AgainstSp3After(console, 0, 288, Sp3Positions(tessomaDir / "tum17124.sp3", "PE11"), 16);
    ASSERT_EQ(day1.lines.size(), 288u);
    EXPECT_GT(day1.CoordinateRms(), fitRms - 0.001L);
    EXPECT_LT(day1.CoordinateRms(), fitRms + 0.01L);

    // The next day: metres, as kovarin's prediction of the same fit shows.
    // An independent fit of a model of this class predicts 1.7 m RMS, 2.9 m
    // at most; tens of metres would point to a fault in the chain.
    const Differences day2 =
        AgainstSp3After(console, 288, 288, Sp3Positions(tessomaDir / "tum17125.sp3", "PE11"), 16);
    ASSERT_EQ(day2.lines.size(), 288u);
    EXPECT_LT(day2.Rms3d(), 5.0L);
    EXPECT_LT(day2.Max3d(), 10.0L);
    std::cout << "[ figures  ] E11: fit RMS " << fitRms << " m; 2012-11-01 table - SP3 per coordinate RMS "
              << day1.CoordinateRms() << " m, 3D RMS " << day1.Rms3d() << " m, max " << day1.Max3d()
              << " m; 2012-11-02 3D RMS " << day2.Rms3d() << " m, max " << day2.Max3d() << " m\n";

    // kovarin's comparison lines of the next day are the same differences:
    // both programs fit the same orbit and carry it forward alike.  Both
    // round to the millimetre (the table its km to 6 decimals, kovarin its
    // metres to 3).
    ASSERT_EQ(kovarin.status, 0) << kovarin.errors;
    std::vector<std::array<Real, 3>> comparison;
    for (const std::string& line : Lines(kovarin.report)) {
        Epoch e;
        if (line.size() != 24 + 36 + 2 || line.substr(line.size() - 2) != " m" || !ReadEpoch(line, e)) continue;
        std::array<Real, 3> m{};
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(orbitlib::ParseReal(line.substr(24 + 12 * k, 12), m[k])) << line;
        comparison.push_back(m);
    }
    ASSERT_EQ(comparison.size(), day2.lines.size());
    for (std::size_t i = 0; i < comparison.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_VVD(day2.lines[i][k], comparison[i][k], 0.0015L, "line " + std::to_string(i + 1));
}

}  // namespace

namespace {

// The epochs (UTC) and positions of an object in an SP3 file as the
// project's SP3 reader takes them, from the time system of its header.
std::vector<std::pair<orbitlib::Mjd, std::array<Real, 3>>> ReadBack(const fs::path& file, const std::string& pattern) {
    orbitlib::TextReader reader(file.string());
    const orbitlib::Sp3Positions read = orbitlib::ReadSp3Positions(reader, pattern);
    reader.Close();
    std::vector<std::pair<orbitlib::Mjd, std::array<Real, 3>>> out;
    for (const orbitlib::Sp3Epoch& e : read.epochs)
        if (e.position) out.push_back({e.utc, {e.position->position(1), e.position->position(2), e.position->position(3)}});
    return out;
}

}  // namespace

// A table in GPS time ('time GPS' after the grids) is the UTC table of the
// same instants: its grid lines, given at whole minutes of GPS time, are the
// instants of a UTC grid that begins GPS - UTC earlier (18 s in 2020, 16 s
// in 2012).  Both runs tabulate the same positions; the GPS run's table,
// SP3, CSV and JSON label them in GPS time (the SP3 read back by the
// project's reader from its GPS header gives the UTC run's epochs), and on
// the real data the GPS table read against tum17125.sp3 at the same GPS
// epochs gives the UTC table's differences to 1 mm.
TEST(TessomaProcess, GpsTimeTableIsTheUtcTableOfTheSameInstants) {
    struct Case {
        const char* name;
        bool realData;
        std::vector<std::string> gpsGrid, utcGrid;
        int gpsMinusUtc;
    };
    const std::vector<Case> cases = {
        {"example, 2020", false, {"2020  3  2  0  0  0", "2020  3  2 11  0  0", "3600"},
         {"2020  3  1 23 59 42", "2020  3  2 10 59 42", "3600"}, 18},
        {"E11, 2012", true, {"2012 11  2  0  0  0", "2012 11  2 23 55  0", "300"},
         {"2012 11  1 23 59 44", "2012 11  2 23 54 44", "300"}, 16},
    };
    const fs::path data = orbittest::SharedData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.realData && data.empty()) {
            std::cout << "[ skipped  ] " << c.name << ": no real data in ../shared/data\n";
            continue;
        }
        const Scratch scratch("tessoma_gps");
        const fs::path gpsDir = scratch.Path() / "gps", utcDir = scratch.Path() / "utc";
        std::string pattern = "PE31";
        for (const fs::path& dir : {gpsDir, utcDir}) {
            fs::create_directories(dir);
            if (!c.realData) {
                fs::copy(ExampleDir(), dir, fs::copy_options::recursive);
                continue;
            }
            for (const char* name : {"tum17124.sp3", "tum17125.sp3", "igs17127.erp", "tle_gnss_121101.txt"})
                fs::copy_file(data / name, dir / name);
        }
        const std::vector<std::string> fitting =
            c.realData ? std::vector<std::string>{"tum17124.sp3", "igs17127.erp"}
                       : std::vector<std::string>{"exm0301.sp3", "exm0301.erp"};
        const auto settings = [&](const std::vector<std::string>& grid) {
            return c.realData ? Settings(fitting, "1 grid", grid, "tle_gnss_121101.txt", "E11", "PE11")
                              : Settings(fitting, "1 grid", grid);
        };
        if (c.realData) pattern = "PE11";
        std::vector<std::string> gpsSettings = settings(c.gpsGrid);
        gpsSettings.push_back("time GPS");
        WriteLines(gpsDir / "tessoma.ini", gpsSettings);
        WriteLines(utcDir / "tessoma.ini", settings(c.utcGrid));
        auto utcRun = std::async(std::launch::async, [&] { return RunProgram("tessoma", utcDir); });
        const RunOutcome gps = RunProgram("tessoma", gpsDir);
        const RunOutcome utc = utcRun.get();
        ASSERT_EQ(gps.status, 0) << gps.errors;
        ASSERT_EQ(utc.status, 0) << utc.errors;

        // The same positions, labelled GPS - UTC later: the GPS table begins
        // at the whole minute of its grid line.
        const std::vector<TableLine> g = TableLines(gps.report, 2), u = TableLines(utc.report, 2);
        ASSERT_EQ(g.size(), u.size());
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(g.front().seconds, "  0.00") << "GPS labels at the grid line's whole minute";
        EXPECT_EQ(u.front().seconds, " " + std::to_string(60 - c.gpsMinusUtc) + ".00");
        for (std::size_t i = 0; i < g.size(); ++i)
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(double(g[i].numbers[k]), double(u[i].numbers[k]), 1e-6) << "km, line " << i;
        EXPECT_NE(gps.report.find(" epochs in GPS time: GPS = UTC + (TAI - UTC) - 19 s"), std::string::npos);
        EXPECT_EQ(utc.report.find("GPS time"), std::string::npos);

        // The SP3 files read back: the same UTC instants and positions.
        const auto sp3Gps = ReadBack(gpsDir / "tessoma.sp3", pattern);
        const auto sp3Utc = ReadBack(utcDir / "tessoma.sp3", pattern);
        ASSERT_EQ(sp3Gps.size(), g.size());
        ASSERT_EQ(sp3Utc.size(), sp3Gps.size());
        for (std::size_t i = 0; i < sp3Gps.size(); ++i) {
            EXPECT_NEAR(double(sp3Gps[i].first), double(sp3Utc[i].first), 1e-11) << "epoch, UTC, line " << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(double(sp3Gps[i].second[k]), double(sp3Utc[i].second[k]), 1e-6) << "km, line " << i;
        }
        const std::vector<std::string> sp3Lines = Lines(Text(gpsDir / "tessoma.sp3"));
        EXPECT_EQ(sp3Lines[12].substr(9, 3), "GPS");
        EXPECT_EQ(Lines(Text(gpsDir / "tessoma.csv")).front().substr(0, 12), "gps,mjd_gps,");
        EXPECT_EQ(Lines(Text(utcDir / "tessoma.csv")).front().substr(0, 12), "utc,mjd_utc,");
        const std::string json = Text(gpsDir / "tessoma.json");
        EXPECT_NE(json.find("\"time_system\": \"GPS\""), std::string::npos);
        EXPECT_EQ(json.find("Z\""), std::string::npos) << "no ISO text of UTC";

        if (!c.realData) continue;
        // The GPS table read against the SP3 of the day in GPS time, epoch by
        // epoch label, and the UTC table 16 s before those epochs: the same
        // differences, to the millimetre.
        const std::vector<TableLine> gpsConsole = TableLines(gps.console, 1), utcConsole = TableLines(utc.console, 1);
        const auto truth = Sp3Positions(gpsDir / "tum17125.sp3", "PE11");
        const Differences byGps = AgainstSp3(gpsConsole, truth, 2);
        const Differences byUtc = AgainstSp3After(utcConsole, 0, utcConsole.size(), truth, c.gpsMinusUtc);
        ASSERT_EQ(byGps.lines.size(), 288u);
        ASSERT_EQ(byUtc.lines.size(), byGps.lines.size());
        for (std::size_t i = 0; i < byGps.lines.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(double(byGps.lines[i][k]), double(byUtc.lines[i][k]), 1e-3) << "m, line " << i;
        std::cout << "[ figures  ] E11, 2012-11-02 against tum17125.sp3: GPS table 3D RMS " << byGps.Rms3d()
                  << " m, max " << byGps.Max3d() << " m; UTC table " << byUtc.Rms3d() << " m, max " << byUtc.Max3d()
                  << " m\n";
    }
}
