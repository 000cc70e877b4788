#include "orbitlib/io/initial_orbit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

using namespace orbitlib;

namespace {

// A line of blanks with the texts put at their columns (from 1).
std::string Columns(std::initializer_list<std::pair<int, std::string>> fields, std::size_t length = 69) {
    std::string line(length, ' ');
    for (const auto& [column, text] : fields) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return line;
}

std::string Line1(const std::string& year, const std::string& day, const std::string& rate) {
    return Columns({{1, "1 37846U 11060A"}, {19, year}, {21, day}, {33, rate}, {45, "00000-0"}, {54, "00000+0"},
                    {63, "0"}, {65, "1441"}});
}

std::string Line2(const std::string& inclination, const std::string& node, const std::string& eccentricity,
                  const std::string& perigee, const std::string& anomaly, const std::string& motion) {
    return Columns({{1, "2 37846"}, {9, inclination}, {18, node}, {27, eccentricity}, {35, perigee}, {44, anomaly},
                    {53, motion}, {64, "63931"}});
}

using orbittest::Lines;

std::vector<std::string> FileLines(const std::string& path) {
    TextReader reader(path);
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    return lines;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
}

// The reader takes only the first 20 characters of a file name, as the
// settings files give it: the tests run in their scratch directory.
using orbittest::InDirectory;

const std::string kLine1 = "1 37846U 11060A   12304.67814544  .00000050  00000-0  00000+0 0  1441";
const std::string kLine2 = "2 37846 054.8017 119.2651 0000721 312.3383 047.6828 01.70474482  6393";

}  // namespace

TEST(ElementLines, EpochAndDerivative) {
    struct Case {
        std::string year, day, rate;
        Mjd epoch;
        Real derivative;
        const char* why;
    };
    const Case cases[] = {
        {"04", "001.50000000", " .00000000", 53005.5L, 0.0L, "1 January 2004 12 h"},
        {"99", "365.00000000", " .00000000", 51543.0L, 0.0L, "31 December 1999 0 h"},
        {"50", "001.00000000", " .00000000", 69807.0L, 0.0L, "year 50 is 2050"},
        {"51", "001.00000000", " .00000000", 70172.0L, 0.0L, "year 51 is 2051"},
        {"56", "001.00000000", " .00000000", 71998.0L, 0.0L, "year 56 is 2056"},
        {"57", "001.00000000", " .00000000", 35839.0L, 0.0L, "year 57 is 1957"},
        {"00", "060.25000000", " .00000000", 51603.25L, 0.0L, "29 February 2000 6 h (leap year)"},
        {"12", "304.67814544", " .00000050", 56230.67814544L, 5.0e-7L, "30 October 2012 (day 304 of a leap year)"},
        {"12", "304.67814544", " -.5", 56230.67814544L, -0.5L, "blank, minus, .5: -0.5"},
        {"12", "304.67814544", "-.00000160", 56230.67814544L, -1.6e-6L, "sign in column 33"},
        {"12", "304.67814544", " abc", 56230.67814544L, 0.0L, "an unreadable derivative is 0"},
    };
    for (const Case& c : cases) {
        ElementSet set;
        set.meanMotionRate = 99.0L;
        ParseElementLine1(Line1(c.year, c.day, c.rate), set);
        // Tolerance: the day is a 12-digit decimal added to an integer; 1e-11 day.
        EXPECT_VVD(set.epoch, c.epoch, 1e-11L, c.why);
        EXPECT_VVD(set.meanMotionRate, c.derivative, 1e-20L, c.why);
    }
    const std::vector<std::pair<std::string, std::string>> unreadable = {{"x4", "001.5"}, {"04", "00a.5"}};
    for (const auto& [year, day] : unreadable) {
        ElementSet set;
        set.epoch = 12345.0L;
        set.meanMotionRate = 7.0L;
        ParseElementLine1(Line1(year, day, " .00000050"), set);
        EXPECT_EQ(set.epoch, 12345.0L) << "an unreadable " << year << " " << day << " keeps the epoch";
        EXPECT_EQ(set.meanMotionRate, 7.0L) << "and stops before the derivative";
    }
    ElementSet shortLine;
    ParseElementLine1("1 37846U", shortLine);
    EXPECT_EQ(shortLine, ElementSet()) << "a line ending before the epoch leaves the set";
}

TEST(ElementLines, SixElements) {
    ElementSet set;
    ParseElementLine2(kLine2, set);
    EXPECT_EQ(set.inclination, 54.8017L);
    EXPECT_EQ(set.node, 119.2651L);
    EXPECT_EQ(set.eccentricity, 0.0000721L) << "decimal point assumed in front";
    EXPECT_EQ(set.perigee, 312.3383L);
    EXPECT_EQ(set.meanAnomaly, 47.6828L);
    EXPECT_EQ(set.meanMotion, 1.70474482L);

    struct Case { std::string inclination; Real expected; const char* why; };
    const Case floors[] = {
        {"  0.0000", 0.00025L, "an equatorial set is lifted to 0.00025 degrees"},
        {"  0.0001", 0.00025L, "below 0.00015"},
        {"  0.0002", 0.0002L, "0.0002 stays"},
    };
    for (const Case& c : floors) {
        ElementSet s;
        ParseElementLine2(Line2(c.inclination, "119.2651", "1234567", "312.3383", "047.6828", "01.70474482"), s);
        EXPECT_EQ(s.inclination, c.expected) << c.why;
        EXPECT_EQ(s.eccentricity, 0.1234567L) << "ddddddd gives 0.ddddddd";
    }

    // The first field that does not convert stops the parsing.
    ElementSet partial;
    partial.perigee = 1.0L;
    partial.meanAnomaly = 2.0L;
    partial.meanMotion = 3.0L;
    ParseElementLine2(Line2(" 54.8017", "119.2651", "0000721", "31x.3383", "047.6828", "01.70474482"), partial);
    EXPECT_EQ(partial.node, 119.2651L);
    EXPECT_EQ(partial.eccentricity, 0.0000721L);
    EXPECT_EQ(partial.perigee, 1.0L);
    EXPECT_EQ(partial.meanAnomaly, 2.0L);
    EXPECT_EQ(partial.meanMotion, 3.0L);
}

TEST(InitialOrbit, KeepsTheElementsAsRead) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const InDirectory here(dir);
    const std::string other1 = Line1("12", "300.00000000", " .00000000");
    const std::string second1 = Line1("12", "305.25000000", " -.5");
    const std::string second2 = Line2(" 54.8014", "119.2820", "0001911", "264.4524", "095.5571", "01.70474781");
    WriteFile("tle.txt", {"G01", other1, kLine2, "E11 first", kLine1, kLine2, "E12", other1, kLine2,
                          "E11 second", second1, second2});
    std::ostringstream console;
    TextWriter writer("report.prt", TextWriter::Mode::Create);
    ElementSet set;
    ReadInitialOrbit("  tle.txt   ", "   E11   ", set, OutputContext{console, writer});
    writer.Close();

    EXPECT_EQ(set.epoch, 56231.25L) << "the last of two matching sets (31 October 2012 6 h)";
    EXPECT_EQ(set.meanMotionRate, -0.5L);
    EXPECT_EQ(set.inclination, 54.8014L);
    EXPECT_EQ(set.eccentricity, 0.0001911L);
    EXPECT_EQ(set.meanMotion, 1.70474781L);

    // No position block without a two-line propagation.
    const std::vector<std::string> expected = {
        "file with elements 'tle.txt'", "pattern in file    'E11'", "E11 first", kLine1, kLine2,
        "E11 second", second1, second2,
    };
    EXPECT_EQ(FileLines("report.prt"), expected);
    EXPECT_EQ(Lines(console.str()), expected) << "the console gets the same lines";
}

TEST(InitialOrbit, TwoLinePropagationReplacesTheElements) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const InDirectory here(dir);
    WriteFile("tle.txt", {"E11", kLine1, kLine2});
    // A stand-in for the two-line propagator: a fixed medium-Earth state.
    InitialOrbitState state;
    state.epoch = 56231.67814544L;
    state.position = Vector3(-16851.871939L, 2781.596914L, 24169.753071L);
    state.velocity = Vector3(-0.513L, -2.364L, -0.079L);
    state.screenLines = {"a line of the propagator"};
    std::string seen1, seen2;
    const TwoLineConversion conversion = [&](const std::string& line1, const std::string& line2) {
        seen1 = line1;
        seen2 = line2;
        return state;
    };
    std::ostringstream console;
    TextWriter writer("report.prt", TextWriter::Mode::Create);
    ElementSet set;
    ReadInitialOrbit("tle.txt", "E11", set, OutputContext{console, writer}, conversion);
    writer.Close();
    EXPECT_EQ(seen1, kLine1);
    EXPECT_EQ(seen2, kLine2);

    ElementSet expected = StateToElements(state.epoch, state.position, state.velocity);
    expected.meanMotionRate = 5.0e-7L;  // kept from line 1
    EXPECT_EQ(set, expected);

    const std::vector<std::string> lines = FileLines("report.prt");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "position km velosity km/s");
    EXPECT_EQ(lines[6], "  56231.67814544  -16851.87193900    2781.59691400   24169.75307100");
    EXPECT_EQ(lines[7], "                      -0.51300000      -2.36400000      -0.07900000");
    const std::vector<std::string> screen = Lines(console.str());
    ASSERT_EQ(screen.size(), 6u) << "the block goes to the report only";
    EXPECT_EQ(screen[5], "a line of the propagator");
}

TEST(InitialOrbit, FailuresNameTheFileAndPattern) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const InDirectory here(dir);
    std::ostringstream console;
    TextWriter writer("report.prt", TextWriter::Mode::Create);
    ElementSet set;
    try {
        ReadInitialOrbit("nothere.txt", "E11", set, OutputContext{console, writer});
        FAIL() << "a missing file";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Code(), IoFileNotFound);
        EXPECT_EQ(e.File(), "nothere.txt");
    }
    WriteFile("tle.txt", {"G01", kLine1, kLine2});
    try {
        ReadInitialOrbit("tle.txt", "E11", set, OutputContext{console, writer});
        FAIL() << "no set matches";
    } catch (const IoError& e) {
        EXPECT_EQ(e.File(), "tle.txt");
        EXPECT_NE(e.Reason().find("'E11'"), std::string::npos) << e.Reason();
    }
    EXPECT_EQ(set, ElementSet()) << "nothing was parsed";
    WriteFile("tle.txt", {"G01", kLine1, kLine2, "E11", kLine1});
    try {
        ReadInitialOrbit("tle.txt", "E11", set, OutputContext{console, writer});
        FAIL() << "a set cut short by the end of the file";
    } catch (const IoError& e) {
        EXPECT_EQ(e.File(), "tle.txt");
        EXPECT_EQ(e.Code(), IoReadPastEnd);
        EXPECT_NE(e.Reason().find("'E11'"), std::string::npos) << e.Reason();
    }
    writer.Close();
}

TEST(InitialOrbit, PublishedSetFile) {
    const auto data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "shared data absent";
    const auto dir = orbittest::ScratchDirectory("fit");
    std::filesystem::copy_file(data / "tle_gnss_121101.txt", dir / "tle_gnss_121101.txt");
    const InDirectory here(dir);
    std::ostringstream console;
    TextWriter writer("report.prt", TextWriter::Mode::Create);
    ElementSet set;
    ReadInitialOrbit("tle_gnss_121101.txt", "J01", set, OutputContext{console, writer});
    writer.Close();
    // 1 37158U 10045A   12305.75600874 -.00000160 ...
    // 2 37158  40.6715 183.9122 0747760 270.2174 352.3545  1.00247632  7851
    EXPECT_VVD(set.epoch, 56231.75600874L, 1e-11L, "2012 day 305.756: 31 October 18 h");
    EXPECT_EQ(set.meanMotionRate, -1.6e-6L);
    EXPECT_EQ(set.inclination, 40.6715L);
    EXPECT_EQ(set.node, 183.9122L);
    EXPECT_EQ(set.eccentricity, 0.0747760L);
    EXPECT_EQ(set.perigee, 270.2174L);
    EXPECT_EQ(set.meanAnomaly, 352.3545L);
    EXPECT_EQ(set.meanMotion, 1.00247632L);
}
