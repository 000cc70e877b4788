// The files for other tools: the SP3 file of a restored orbit read back by
// the project's own SP3 reader (positions to the format's millimetre,
// epochs exact, velocities to the format's resolution, 80 columns), the
// grids an SP3 file can hold, the vehicle of an object pattern, the CSV
// tables' shape, and names that are no plain text (a comma, a quote, a
// line break, bytes that are not UTF-8, control characters) read back by
// Python's csv and json modules as the names they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/run_summary.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

namespace {

using namespace orbitlib;
using orbittest::FileLines;
using orbittest::WorkingDirectory;

// Points of a circle-like track every 300 s from 2020-03-02 0 h, with
// coordinates that carry more digits than the format.
std::vector<EphemerisPoint> Track(int count, Real stepSeconds = 300.0L) {
    std::vector<EphemerisPoint> points;
    for (int k = 0; k < count; ++k) {
        const Real s = k * stepSeconds;
        // Off the axes by a phase: a coordinate of 0.000000 is the SP3 mark of
        // a bad value, which the reader skips.
        const Real a = 1.4544e-4L * s + 0.001L;
        EphemerisPoint p;
        p.epoch = 58910.0L + s / 86400.0L;
        p.trs.position = Vector3(29600.123456789L * std::cos(a), -29600.987654321L * std::sin(a), 1234.5678912L + s / 7);
        p.trs.velocity = Vector3(-4.30505L * std::sin(a), -4.30517L * std::cos(a), 1.0L / 7000.0L);
        p.crs = p.trs;
        points.push_back(p);
    }
    return points;
}

// The epoch lines of an SP3 file's lines.
std::vector<std::string> EpochLines(const std::vector<std::string>& lines) {
    std::vector<std::string> epochLines;
    for (const std::string& line : lines)
        if (line.rfind("*  ", 0) == 0) epochLines.push_back(line);
    return epochLines;
}

// The SP3 file's lines written as orbit.sp3 and read back by the project's
// SP3 reader (the object PE31).
Observations ReadBack(const std::vector<std::string>& lines) {
    WriteLinesFile("orbit.sp3", lines);
    std::ostringstream console;
    TextWriter report("report.prt", TextWriter::Mode::Create);
    const OutputContext out{console, report};
    const Observations read = LoadSp3Positions(1, "PE31", "orbit.sp3", "", out, "xyz.tmp");
    report.Close();
    return read;
}

// One more than the number of commas, so an empty line has one column. A comma inside quotes would
// count as a separator too.
std::size_t Columns(const std::string& line) {
    std::size_t n = 1;
    for (const char c : line) n += c == ',';
    return n;
}

TEST(Sp3File, ReadBackByTheSp3ReaderGivesThePositionsToTheMillimetre) {
    WorkingDirectory scratch("sp3_read_back");
    const std::vector<EphemerisPoint> points = Track(12);
    Sp3Description description;
    description.vehicleId = "E31";
    description.coordinateSystem = "IGb14";
    const std::vector<std::string> lines = Sp3Lines(points, description);
    WriteLinesFile("orbit.sp3", lines);

    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(lines.front().substr(0, 3), "#dV");
    EXPECT_EQ(lines.front().substr(32, 7), "     12") << "epoch count, columns 33-39";
    EXPECT_EQ(lines.front().substr(46, 5), "IGb14") << "coordinate system, columns 47-51";
    EXPECT_EQ(lines.front().substr(51, 5), " FIT ") << "orbit type, columns 53-55, blanks around";
    EXPECT_EQ(lines.front().substr(56), "ORBL") << "agency, columns 57-60, the end of the line";
    EXPECT_EQ(lines[1].substr(24, 14), "  300.00000000") << "interval, columns 25-38";
    EXPECT_EQ(lines.back(), "EOF");

    // The reader takes the UTC of the header and the P records.
    std::ostringstream console;
    TextWriter report("report.prt", TextWriter::Mode::Create);
    const OutputContext out{console, report};
    EXPECT_EQ(LoadSp3Positions(1, "PE31", "orbit.sp3", "", out, "xyz.tmp").size(), 12u);
    report.Close();
    EXPECT_NE(console.str().find("UTC"), std::string::npos) << console.str();
    const std::vector<std::string> table = FileLines("xyz.tmp");
    ASSERT_EQ(table.size(), 2u + 12u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::istringstream in(table[k + 2]);
        Real epoch, x, y, z;
        in >> epoch >> x >> y >> z;
        EXPECT_VVD(epoch, points[k].epoch, 1e-10L, "epoch");
        const Vector3 read(x, y, z);
        for (int c = 1; c <= 3; ++c) EXPECT_VVD(read(c), points[k].trs.position(c), 0.5e-6L, "position, km");
    }

    // V records: columns 5-46, dm/s with 6 decimals; clock fields absent.
    std::size_t velocities = 0;
    for (const std::string& line : lines) {
        if (line.rfind("VE31", 0) != 0 && line.rfind("PE31", 0) != 0) continue;
        EXPECT_EQ(line.substr(46), " 999999.999999") << "clock field, columns 47-60";
        if (line[0] != 'V') continue;
        for (int c = 1; c <= 3; ++c) {
            Real v = 0;
            ASSERT_TRUE(ParseReal(line.substr(4 + 14 * (c - 1), 14), v)) << line;
            EXPECT_VVD(v / 1e4L, points[velocities].trs.velocity(c), 0.5e-10L, "velocity, km/s");
        }
        ++velocities;
    }
    EXPECT_EQ(velocities, points.size());
}

TEST(Sp3File, WhichGridsOneFileHolds) {
    const Real minute = 60.0L / 86400.0L;
    struct Case {
        std::vector<Mjd> epochs;
        bool holds;
        const char* why;
    };
    // The rounded hours differ by 0.0416666667 and 0.0416666666 day, about 9 microseconds apart,
    // and must still pass as even. The step of half a millisecond is refused although a single
    // step is even by itself.
    const Case cases[] = {
        {{58910.0L}, true, "one epoch"},
        {{58910.0L, 58910.0L + 5 * minute, 58910.0L + 10 * minute}, true, "even steps"},
        {{58910.0L, 58910.0416666667L, 58910.0833333333L}, true, "even steps as the scratch file rounds them"},
        {{58910.0L, 58910.0L + 5 * minute, 58910.0L + 15 * minute}, false, "a gap: two grids"},
        {{58910.0L, 58910.0L + 5 * minute, 58910.0L + 5 * minute}, false, "a grid that begins where one ends"},
        {{58910.0L, 58910.0L + 0.5L / 86400000.0L}, false, "half a millisecond"},
        {{}, false, "no epoch"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sp3GridProblem(c.epochs).empty(), c.holds) << c.why;
}

TEST(Sp3File, VehicleOfTheObjectPattern) {
    // Blanks around the pattern are dropped and the leading P may be missing. What remains must be
    // a capital letter and exactly two digits, so one digit, three digits, small letters or
    // another record letter give no id.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"PE31", "E31"}, {" PG05  ", "G05"}, {"E31", "E31"}, {"PL52", "L52"},
        {"PE3", std::nullopt}, {"PE311", std::nullopt}, {"pe31", std::nullopt}, {"XE31", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [pattern, id] : cases) EXPECT_EQ(Sp3VehicleId(pattern), id) << "'" << pattern << "'";
}

TEST(EpochText, IsoUtcRoundsToTheMillisecond) {
    EXPECT_EQ(IsoUtc(58910.0416666667L), "2020-03-02T01:00:00.000Z");
    // This is 0.9 microseconds before midnight: the rounding has to carry through seconds, minutes
    // and hours into the date, not print a second 60.
    EXPECT_EQ(IsoUtc(58909.99999999999L), "2020-03-02T00:00:00.000Z") << "rounds into the next day";
    // 0.0123456 day is 1066.65984 s, that is 17 min 46.65984 s; the final zero of .660 is kept.
    EXPECT_EQ(IsoUtc(56232.0L + 0.0123456L), "2012-11-01T00:17:46.660Z");
}

// The leap second at the end of 2016-12-31 (MJD 57753, a day of 86401 s
// whose fraction counts them): 23:59:60 is written as 23:59:60 in every
// calendar field (ISO text of the CSV tables, SP3 epoch lines), and a grid of
// elapsed time across it (23:55:00, 23:59:60, 00:04:59: 300 s each) is one
// SP3 grid of 300 s, read back by the SP3 reader to its epochs.
TEST(EpochText, TheLeapSecondIsLabelled235960) {
    const auto onLeapDay = [](Real second) { return 57753.0L + second / 86401.0L; };
    const struct {
        Mjd utc;
        const char* iso;
    } cases[] = {
        {onLeapDay(86399.0L), "2016-12-31T23:59:59.000Z"},
        {onLeapDay(86400.0L), "2016-12-31T23:59:60.000Z"},
        {onLeapDay(86400.25L), "2016-12-31T23:59:60.250Z"},
        {onLeapDay(86400.9996L), "2017-01-01T00:00:00.000Z"},
        {57754.0L, "2017-01-01T00:00:00.000Z"},
        {onLeapDay(43200.0L), "2016-12-31T12:00:00.000Z"},
        {57752.5L, "2016-12-30T12:00:00.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoUtc(c.utc), c.iso);

    WorkingDirectory scratch("sp3_leap_second");
    std::vector<EphemerisPoint> points = Track(5);
    const Mjd epochs[] = {onLeapDay(86100.0L), onLeapDay(86400.0L), 57754.0L + 299.0L / 86400.0L,
                          57754.0L + 599.0L / 86400.0L, 57754.0L + 899.0L / 86400.0L};
    for (std::size_t k = 0; k < points.size(); ++k) points[k].epoch = epochs[k];
    EXPECT_EQ(Sp3GridProblem(std::vector<Mjd>(std::begin(epochs), std::end(epochs))), "")
        << "300 s of elapsed time each";
    EXPECT_NE(Sp3GridProblem({onLeapDay(86100.0L), 57754.0L, 57754.0L + 300.0L / 86400.0L}), "")
        << "23:55:00, 00:00:00, 00:05:00: 301 s, then 300 s";
    Sp3Description description;
    description.vehicleId = "E31";
    const std::vector<std::string> lines = Sp3Lines(points, description);
    EXPECT_EQ(lines[1].substr(24, 14), "  300.00000000") << "interval, columns 25-38";
    const std::vector<std::string> epochLines = EpochLines(lines);
    EXPECT_EQ(epochLines, (std::vector<std::string>{
                              "*  2016 12 31 23 55  0.00000000", "*  2016 12 31 23 59 60.00000000",
                              "*  2017  1  1  0  4 59.00000000", "*  2017  1  1  0  9 59.00000000",
                              "*  2017  1  1  0 14 59.00000000"}));
    const Observations read = ReadBack(lines);
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_VVD(read[k].utc, epochs[k], 1e-14L, "epoch read back");
    const std::vector<std::string> csv = EphemerisCsvLines(points);
    EXPECT_EQ(csv[2].substr(0, 25), "2016-12-31T23:59:60.000Z,") << "the CSV row of the leap second";
}

// The same points labelled in GPS time (GPS - UTC: 0 s at 1980-01-06, 16 s
// in 2012, 17 s through 2016-12-31 23:59:60, 18 s from 2017): the epoch
// lines of the grid across the leap second run uniformly by 300 s with no
// second 60, the header states GPS and the GPS week and seconds of its first
// epoch, the ISO texts have no Z, the CSV columns are gps and mjd_gps, and
// the project's SP3 reader, converting from the GPS of the header, gives
// back the UTC epochs the points hold.
TEST(EpochText, GpsTimeLabelsAcrossTheLeapSecond) {
    const auto onLeapDay = [](Real second) { return 57753.0L + second / 86401.0L; };
    const struct {
        Mjd utc;
        const char* iso;
    } cases[] = {
        {44244.0L, "1980-01-06T00:00:00.000"},
        {56232.0L + 86384.0L / 86400.0L, "2012-11-02T00:00:00.000"},
        {onLeapDay(43200.0L), "2016-12-31T12:00:17.000"},
        {onLeapDay(86382.0L), "2016-12-31T23:59:59.000"},
        {onLeapDay(86383.0L), "2017-01-01T00:00:00.000"},
        {onLeapDay(86399.0L), "2017-01-01T00:00:16.000"},
        {onLeapDay(86400.0L), "2017-01-01T00:00:17.000"},
        {onLeapDay(86400.25L), "2017-01-01T00:00:17.250"},
        {57754.0L, "2017-01-01T00:00:18.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoEpoch(c.utc, TimeSystem::Gps), c.iso) << IsoUtc(c.utc);
    EXPECT_EQ(IsoEpoch(57754.0L, TimeSystem::Utc), IsoUtc(57754.0L));

    WorkingDirectory scratch("sp3_gps_time");
    std::vector<EphemerisPoint> points = Track(5);
    const Mjd epochs[] = {onLeapDay(86100.0L), onLeapDay(86400.0L), 57754.0L + 299.0L / 86400.0L,
                          57754.0L + 599.0L / 86400.0L, 57754.0L + 899.0L / 86400.0L};
    for (std::size_t k = 0; k < points.size(); ++k) points[k].epoch = epochs[k];
    Sp3Description description;
    description.vehicleId = "E31";
    description.timeSystem = TimeSystem::Gps;
    const std::vector<std::string> lines = Sp3Lines(points, description);
    EXPECT_EQ(lines.front().substr(0, 31), "#dV2016 12 31 23 55 17.00000000");
    // GPS week 1929 began on Sunday 2016-12-25: 23:55:17 of its day 6.
    EXPECT_EQ(lines[1], "## 1929 604517.00000000   300.00000000 57753 0.9967245370370");
    const std::vector<std::string> epochLines = EpochLines(lines);
    EXPECT_EQ(lines[12].substr(0, 12), "%c E  cc GPS") << "the time system, columns 10-12 of the first %c line";
    EXPECT_EQ(epochLines, (std::vector<std::string>{
                              "*  2016 12 31 23 55 17.00000000", "*  2017  1  1  0  0 17.00000000",
                              "*  2017  1  1  0  5 17.00000000", "*  2017  1  1  0 10 17.00000000",
                              "*  2017  1  1  0 15 17.00000000"}));
    const Observations read = ReadBack(lines);
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) EXPECT_VVD(read[k].utc, epochs[k], 1e-14L, "epoch read back");

    const std::vector<std::string> csv = EphemerisCsvLines(points, {}, TimeSystem::Gps);
    EXPECT_EQ(csv[0].substr(0, 21), "gps,mjd_gps,crs_x_km,");
    EXPECT_EQ(csv[2].substr(0, 42), "2017-01-01T00:00:17.000,57754.00019675926,");
    FitResult fit;
    EXPECT_EQ(ResidualCsvLines(fit, TimeSystem::Gps)[0].substr(0, 18), "gps,mjd_gps,point,");
    EXPECT_EQ(ComparisonCsvLines({}, {}, TimeSystem::Gps)[0].substr(0, 17), "gps,mjd_gps,file,");
}

TEST(CsvTables, EveryRowHoldsTheColumnsOfTheHeader) {
    const std::vector<std::string> ephemeris = EphemerisCsvLines(Track(3));
    ASSERT_EQ(ephemeris.size(), 4u);
    EXPECT_EQ(Columns(ephemeris[0]), 14u);
    for (const std::string& row : ephemeris) EXPECT_EQ(Columns(row), 14u) << row;

    ComparisonPoint p;
    p.epoch = 58910.0L;
    p.predicted = Vector3(1.0L, 2.0L, 3.0L);
    // Predicted minus observed is -0.001, 0 and 0.0005 km, which the row must show in metres as
    // -1.000, 0.000 and 0.500.
    p.observed = Vector3(1.001L, 2.0L, 2.9995L);
    const std::vector<std::string> comparison = ComparisonCsvLines({p}, {"exm0302.sp3"});
    ASSERT_EQ(comparison.size(), 2u);
    EXPECT_EQ(Columns(comparison[0]), 15u);
    // The 50 characters end after exm0302, so the check does not depend on how the row goes on
    // after that name.
    EXPECT_EQ(comparison[1].substr(0, 50), "2020-03-02T00:00:00.000Z,58910.00000000000,exm0302");
    EXPECT_NE(comparison[1].find(",-1.000,0.000,0.500,"), std::string::npos) << comparison[1];

    // The residual rows pair the residual table with the observation epochs.
    FitResult fit;
    fit.observationEpochs = {58909.0L, 58909.0L + 300.0L / 86400.0L};
    for (int k = 0; k < 2; ++k) {
        ResidualRow row;
        // Points count coordinates, three to an epoch, so the second epoch starts at point 4.
        row.point = 1 + 3 * k;
        row.before = Vector3(0.01L * (k + 1), -0.02L, 0.03L);
        row.after = Vector3(0.001L, 0.002L, -0.0035L);
        fit.lastSolution.table.push_back(row);
    }
    const std::vector<std::string> residuals = ResidualCsvLines(fit);
    ASSERT_EQ(residuals.size(), 3u);
    EXPECT_EQ(Columns(residuals[0]), 9u);
    // The second row must take the second epoch, 300 s after the first. Its three values before
    // the solution come first, then the three after it.
    EXPECT_EQ(residuals[2], "2020-03-01T00:05:00.000Z,58909.00347222222,4,0.0200,-0.0200,0.0300,0.0010,0.0020,-0.0035");
}

// A text as a Python bytes literal, every byte in hex.
std::string PythonBytes(const std::string& text) {
    std::string out = "b'";
    for (const char c : text) out += Printed("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    return out + "'";
}

// Runs a Python script (ORBIT_TEST_PYTHON) in the working directory: its
// exit status, 0 when every check of the script holds.
int RunPython(const std::string& script) {
    {
        std::ofstream file("check.py", std::ios::binary);
        file << script;
    }
    const std::string command = std::string("'") + ORBIT_TEST_PYTHON + "' check.py";
    return std::system(command.c_str());
}

bool HavePython() {
    const std::string command = std::string("'") + ORBIT_TEST_PYTHON + "' -c 'import csv, json' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Names of comparison files that are no plain text.
const std::vector<std::string> OddNames = {
    "a,b\"c\".sp3",            // a comma and quotes
    "plain.sp3",               // as it stands
    "two\r\nlines,\".sp3",     // line ends
    "\"",                      // a quote alone
    "m\xfcnchen\x01\x1f.sp3",  // Latin-1 and control characters
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\x7f",  // valid UTF-8 (2, 3 and 4 bytes) and DEL
    "\xe2\x82 \xf0\x9f\x98 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xff\xfe \x80 \\ \xe2\x82",  // broken sequences
};

TEST(CsvTables, NamesReadBackByPythonsCsvModuleToTheSameColumns) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed: the independent reader is skipped";
    WorkingDirectory dir("csv_names");
    std::vector<ComparisonPoint> points;
    for (std::size_t k = 0; k < OddNames.size(); ++k) {
        ComparisonPoint p;
        p.epoch = 58910.0L + k / 24.0L;
        p.predicted = Vector3(1.0L, 2.0L, 3.0L + k);
        p.observed = p.predicted;
        p.file = static_cast<int>(k);
        points.push_back(p);
    }
    const std::vector<std::string> lines = ComparisonCsvLines(points, OddNames);
    WriteLinesFile("kovarin.csv", lines);
    EXPECT_EQ(lines[2].substr(0, 53), "2020-03-02T01:00:00.000Z,58910.04166666667,plain.sp3,")
        << "a plain name is the field as it stands";
    std::string names;
    for (const std::string& n : OddNames) names += PythonBytes(n) + ", ";
    const std::string script = "import csv, sys\n"
                               "names = [" + names + "]\n"
                               "with open('kovarin.csv', newline='', encoding='latin-1') as f:\n"
                               "    rows = list(csv.reader(f, strict=True))\n"
                               "bad = [r for r in rows if len(r) != 15]\n"
                               "files = [r[2].encode('latin-1') for r in rows[1:] if len(r) > 5]\n"
                               "z = [r[5] for r in rows[1:] if len(r) > 5]\n"
                               "ok = not bad and len(rows) == 1 + len(names) and files == names and rows[0][2] == 'file'"
                               " and z == ['%.6f' % (3 + k) for k in range(len(names))]\n"
                               "print('csv rows of other widths:', bad, '\\nfiles:', files) if not ok else None\n"
                               "sys.exit(0 if ok else 1)\n";
    EXPECT_EQ(RunPython(script), 0);
}

TEST(SummaryJson, NamesLoadAsStrictUtf8WithPythonsJsonModule) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed: the independent reader is skipped";
    WorkingDirectory dir("json_names");
    RunSummary summary;
    summary.program = "kovarin";
    summary.object = "E\xe9\x02";
    summary.objectPattern = "P\xb1\t";
    summary.model = "classic";
    for (const std::string& name : OddNames) {
        ComparisonFigures figures;
        figures.file = name;
        summary.comparison.push_back(figures);
    }
    summary.files.push_back({"kovarin.csv", "per comparison epoch"});
    summary.notes.push_back("a note with a line\nfeed");
    {
        std::ofstream file("kovarin.json", std::ios::binary);
        file << SummaryJson(summary);
    }
    EXPECT_EQ(JsonString("exm0302.sp3"), "\"exm0302.sp3\"") << "plain text as it stands";
    EXPECT_EQ(JsonString("m\xfc\x01"), "\"m\\ufffd\\u0001\"");
    std::string names;
    for (const std::string& n : OddNames) names += PythonBytes(n) + ", ";
    // The oracle of the replaced bytes: Python's own UTF-8 decoder, which
    // replaces each maximal part of an invalid sequence by U+FFFD.
    const std::string script =
        "import json, sys\n"
        "names = [" + names + "]\n"
        "text = open('kovarin.json', 'rb').read().decode('utf-8', 'strict')\n"
        "s = json.loads(text)\n"
        "want = [n.decode('utf-8', 'replace') for n in names]\n"
        "got = [c['file'] for c in s['comparison']]\n"
        "ok = got == want and s['object'] == 'E\\ufffd\\x02' and s['object_pattern'] == 'P\\ufffd\\t'"
        " and s['notes'] == ['a note with a line\\nfeed'] and all(ord(ch) >= 0x20 for ch in text if ch != '\\n')\n"
        "print('got ', got, '\\nwant', want, s['object'], s['object_pattern']) if not ok else None\n"
        "sys.exit(0 if ok else 1)\n";
    EXPECT_EQ(RunPython(script), 0);
}

}  // namespace
