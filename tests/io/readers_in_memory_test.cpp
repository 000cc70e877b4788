// The readers on text in memory, without a file: a TextReader over a stream
// reads what one over the same bytes on disk reads (lines, line numbers,
// notes, refusals), and the SP3, ERP, element-set and time-grid readers
// return their values from text alone.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/io/settings_file.h"
#include "orbitlib/io/sp3_positions.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

namespace {

using namespace orbitlib;
using namespace std::string_literals;

// What a reader made of a text: each line with its number and notes, and
// how the reading ended.
struct Reading {
    std::vector<std::string> lines;
    std::vector<long> numbers;
    std::vector<std::string> notes;
    std::string end;  // the refusal of a read past the end
    bool operator==(const Reading&) const = default;
};

Reading ReadThrough(TextReader& reader) {
    Reading r;
    while (!reader.AtEnd()) {
        r.lines.push_back(reader.ReadLine());
        r.numbers.push_back(reader.LineNumber());
        r.notes.push_back(reader.LineEndNote());
    }
    try {
        reader.ReadLine();
    } catch (const IoError& error) {
        r.end = error.File() + ":" + std::to_string(error.Line()) + ": " + error.Reason();
    }
    return r;
}

using orbittest::CaughtIoError;

// Both readers meet the same bytes: the one over a file is the reference.
TEST(TextReaderOverAStream, ReadsAsTheReaderOverAFile) {
    const std::string gzipHead("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"a\nb\n", "LF"},
        {"a\r\nb\r\n", "CR LF"},
        {"a\rb\rc", "bare carriage returns, no final line end"},
        {std::string(300, 'x') + "\nshort\n", "a line cut at 254 characters"},
        {std::string(254, 'y') + "\r\nnext\n", "a line end right after 254 characters"},
        {gzipHead + "junk\n", "a compressed file"},
        {"BZh9", "shorter than the head of a compressed file"},
        {"", "empty"},
        {"\0\n\xff\n"s, "a NUL and a byte above 127"},
    };
    const orbittest::WorkingDirectory dir("stream_reader");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            std::ofstream out("t.txt", std::ios::binary);
            out << c.bytes;
        }
        TextReader file("t.txt");
        std::istringstream in(c.bytes);
        TextReader stream(in, "t.txt");
        EXPECT_EQ(ReadThrough(stream), ReadThrough(file));
    }
}

// The SP3 reader from text: a version c file on GPS time, one vehicle of
// two, a header comment that holds the pattern, a missing position.
TEST(ReadSp3Positions, ValuesFromTextInMemory) {
    const std::string text =
        "#cP2012 11  1  0  0  0.00000000       4 u+U   IGb08 FIT  TUM\n"
        "%c M  cc GPS ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n"
        "/* PE11 named in a comment of the header\n"
        "*  2012 11  1  0  0  0.00000000\n"
        "PJ01 -33233.030001  25471.886090   -502.261274    -17.865529\n"
        "PE11 -16851.871939   2781.596914  24169.753071   1237.468695\n"
        "*  2012 11  1  0  5  0.00000000\n"
        "PE11      0.000000      0.000000      0.000000 999999.999999\n"
        "*  2012 11  1  0 10  0.00000000\n"
        "EOF\n"
        "*  2012 11  1  0 15  0.00000000\n";
    std::istringstream in(text);
    const Sp3Positions p = ReadSp3Positions(in, "mem.sp3", "PE11");
    EXPECT_EQ(p.file, "mem.sp3");
    EXPECT_EQ(p.timeScale.name, "GPS");
    // In November 2012 TAI - UTC is 35 s and GPS = TAI - 19 s.
    EXPECT_EQ(p.timeScaleNote,
              "time system of the epochs: GPS (line 2), converted to UTC: UTC = GPS - 16 s at the first epoch");
    ASSERT_EQ(p.epochs.size(), 3u) << "nothing after the EOF line";
    const Mjd day = 56232.0L;  // 2012-11-01
    const Real second = 1.0L / 86400.0L;
    const Real tolerance = 1e-9L;  // days, the rounding of the calendar conversion
    EXPECT_VVD(p.epochs[0].utc, day - 16.0L * second, tolerance, "00:00 GPS");
    EXPECT_VVD(p.epochs[1].utc, day + 284.0L * second, tolerance, "00:05 GPS");
    EXPECT_EQ(p.epochs[0].line, "*  2012 11  1  0  0  0.00000000");
    EXPECT_EQ(p.epochs[0].lineNumber, 4);
    ASSERT_TRUE(p.epochs[0].position);
    EXPECT_EQ(p.epochs[0].position->lineNumber, 6) << "PJ01 and the header comment are no positions of PE11";
    EXPECT_EQ(p.epochs[0].position->position, Vector3(-16851.871939L, 2781.596914L, 24169.753071L));
    EXPECT_FALSE(p.epochs[0].position->missing);
    ASSERT_TRUE(p.epochs[1].position);
    EXPECT_TRUE(p.epochs[1].position->missing);
    EXPECT_EQ(p.epochs[1].position->note,
              "note: no position at epoch 2012 11  1  0  5  0.00000000 (X = Y = Z = 0 in line 8): skipped");
    EXPECT_FALSE(p.epochs[2].position) << "no line of the last epoch holds the pattern";

    std::istringstream bad("#cP2012\n*  2012 11  1 25  0  0.00000000\n");
    const IoError e = CaughtIoError([&] { ReadSp3Positions(bad, "mem.sp3", "PE11"); });
    EXPECT_EQ(e.File(), "mem.sp3");
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.Code(), IoInvalidNumber);
    EXPECT_NE(e.Reason().find("hour 25 is outside 0-23"), std::string::npos) << e.Reason();
}

// The marks of SP3-c/d position lines: bad values and an unusable accuracy
// make no position; the manoeuvre and prediction flags are read.
TEST(ReadSp3Positions, BadValuesAccuracyAndFlags) {
    struct Case {
        const char* name;
        std::string line;
        bool missing;
        const char* note;  // fragment
        bool manoeuvre;
        bool predicted;
    };
    const std::string good = "PE11 -16851.871939   2781.596914  24169.753071   1237.468695";
    const Case cases[] = {
        {"a plain SP3-a line", good, false, "", false, false},
        {"accuracy exponents and no flag", good + " 12 11 13 110        ", false, "", false, false},
        {"one coordinate 0.000000", "PE11 -16851.871939      0.000000  24169.753071   1237.468695", true,
         "(Y = 0.000000, the bad-value mark in line 4)", false, false},
        {"a coordinate 999999.999999", "PE11 -16851.871939   2781.596914 999999.999999   1237.468695", true,
         "(Z = 999999.999999, the bad-value mark in line 4)", false, false},
        {"accuracy exponent 99", good + " 12 99 13 110", true,
         "no usable position at epoch 2012 11  1  0  0  0.00000000 (accuracy exponent 99 of Y in columns 65-66", false,
         false},
        {"a clock exponent of 999 is no position's", good + " 12 11 13 999", false, "", false, false},
        {"a manoeuvre", good + " 12 11 13 110     M ", false, "", true, false},
        {"a prediction", good + " 12 11 13 110      P", false, "", false, true},
        {"both flags", good + "                  MP", false, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in("#cP2012 11  1  0  0  0.00000000       1 u+U   IGb08 FIT  TUM\n"
                              "%c M  cc GPS ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n"
                              "*  2012 11  1  0  0  0.00000000\n" +
                              c.line + "\nEOF\n");
        const Sp3Positions p = ReadSp3Positions(in, "mem.sp3", "PE11");
        ASSERT_EQ(p.epochs.size(), 1u);
        ASSERT_TRUE(p.epochs[0].position);
        const Sp3Position& position = *p.epochs[0].position;
        EXPECT_EQ(position.missing, c.missing);
        if (c.missing) EXPECT_NE(position.note.find(c.note), std::string::npos) << position.note;
        else EXPECT_EQ(position.note, "");
        EXPECT_EQ(position.manoeuvre, c.manoeuvre);
        EXPECT_EQ(position.predicted, c.predicted);
    }
}

TEST(ReadEarthOrientation, ValuesFromTextInMemory) {
    std::istringstream in(
        "version 2\n"
        "  MJD         X        Y     UT1-UTC    LOD\n"
        "               10**-6\"        .1us    .1us/d\n"
        "56232.50   145507   311622   3469742  10240\n"
        "\n"
        "56233.50   144461   311497   3460025   9177\n");
    const EarthOrientation e = ReadEarthOrientation(in, "mem.erp");
    ASSERT_TRUE(e.found) << e.problem;
    EXPECT_EQ(e.file, "mem.erp");
    ASSERT_EQ(e.lines.size(), 2u);
    EXPECT_EQ(e.fileLines, (std::vector<long>{4, 6}));
    EXPECT_EQ(e.lines[1].referenceDate, 56233.5L);
    EXPECT_VVD(e.lines[1].xp, 0.144461L * orbitlib::ArcsecondToRadian, 1e-21L, "xp, radians");
    EXPECT_VVD(e.lines[1].ut1MinusUtc, 0.3460025L, 1e-15L, "UT1 - UTC, s");

    std::istringstream none("no units here\n");
    const EarthOrientation unused = ReadEarthOrientation(none, "mem.erp");
    EXPECT_FALSE(unused.found);
    EXPECT_EQ(unused.problem, "no units line with 10**-6\"");
}

TEST(ReadElementSetLines, SetsFromTextInMemory) {
    const std::string line1 = "1 37846U 11060A   12304.67814544  .00000050  00000-0  00000+0 0  1441";
    const std::string line2 = "2 37846 054.8017 119.2651 0000721 312.3383 047.6828 01.70474482  6393";
    std::istringstream in("OTHER\n" + line1 + "\n" + line2 + "\nGSAT0101 (E11)\n" + line1 + "\n" + line2 + "\n");
    const std::vector<ElementSetLines> sets = ReadElementSetLines(in, "mem.txt", "E11");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].nameLine, "GSAT0101 (E11)");
    EXPECT_EQ(sets[0].nameLineNumber, 4);
    EXPECT_EQ(sets[0].lines[0], line1);
    EXPECT_EQ(sets[0].lines[1], line2);
    EXPECT_EQ(sets[0].lineNumbers, (std::array<long, 2>{5, 6}));

    std::istringstream truncated("GSAT0101 (E11)\n" + line1 + "\n");
    const IoError e = CaughtIoError([&] { ReadElementSetLines(truncated, "mem.txt", "E11"); });
    EXPECT_EQ(e.Code(), IoReadPastEnd);
    EXPECT_EQ(e.File(), "mem.txt");
    EXPECT_EQ(e.Line(), 3);
}

TEST(ReadTimeGrid, GridFromTextInMemory) {
    std::istringstream in("2012 11  2  0  0  0\n2012 11  2 23 55  0 rest ignored\n300\n");
    const TimeGrid grid = ReadTimeGrid(in, "mem.ini");
    EXPECT_EQ(grid.begin, 56233.0L);
    EXPECT_VVD(grid.end, 56233.0L + 86100.0L / 86400.0L, 1e-12L, "23:55");
    EXPECT_EQ(grid.stepSeconds, 300);

    std::istringstream zero("2012 11  2  0  0  0\n2012 11  2  1  0  0\n0\n");
    const IoError e = CaughtIoError([&] { ReadTimeGrid(zero, "mem.ini"); });
    EXPECT_EQ(e.File(), "mem.ini");
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.Reason(), "grid step of 0 s: the step must be at least 1 s");
}

// A grid read in GPS time: each moment is the UTC epoch of the same instant
// (GPS - UTC 16 s in 2012, 17 s up to the leap second that ends 2016, 18 s
// after it), bit for bit the epoch of the UTC moment; a second 60 (GPS time
// has no leap seconds), a date before GPS time began and a day beyond its
// month are refused with 106 naming the line.
TEST(ReadTimeGrid, GpsTimeMomentsAreTheUtcEpochsOfTheSameInstants) {
    const struct {
        const char* gps;
        const char* utc;
    } same[] = {
        {"2012 11  2  0  0  0", "2012 11  1 23 59 44"}, {"2016 12 31 23 59 59", "2016 12 31 23 59 42"},
        {"2017  1  1  0  0 16", "2016 12 31 23 59 59"}, {"2017  1  1  0  0 17", "2016 12 31 23 59 60"},
        {"2017  1  1  0  0 18", "2017  1  1  0  0  0"}, {"1980  1  6  0  0  0", "1980  1  6  0  0  0"},
    };
    for (const auto& c : same) {
        std::istringstream gps(std::string(c.gps) + "\n" + c.gps + "\n60\n");
        std::istringstream utc(std::string(c.utc) + "\n" + c.utc + "\n60\n");
        const TimeGrid fromGps = ReadTimeGrid(gps, "mem.ini", TimeSystem::Gps);
        const TimeGrid fromUtc = ReadTimeGrid(utc, "mem.ini", TimeSystem::Utc);
        EXPECT_EQ(fromGps.begin, fromUtc.begin) << c.gps << " GPS is " << c.utc << " UTC";
        EXPECT_EQ(fromGps.end, fromUtc.end) << c.gps;
    }
    const struct {
        const char* text;
        long line;
        const char* reason;
    } refused[] = {
        {"2016 12 31 23 59 60\n2017  1  1  0  0  0\n60\n", 1,
         "begin of the grid: year month day hour minute second (GPS time): second 60 is outside 0-59: GPS time has "
         "no leap seconds"},
        {"1980  1  6  0  0  0\n1980  1  5 23  0  0\n60\n", 2,
         "end of the grid: year month day hour minute second (GPS time): 1980-1-5 is before 1980-01-06, the start "
         "of GPS time"},
        {"2015  2 29  0  0  0\n2015  3  1  0  0  0\n60\n", 1, "day 29 is beyond the 28 days of month 2 of 2015"},
    };
    for (const auto& c : refused) {
        std::istringstream in(c.text);
        const IoError e = CaughtIoError([&] { ReadTimeGrid(in, "mem.ini", TimeSystem::Gps); });
        EXPECT_EQ(e.Code(), IoInvalidNumber);
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
    }
}

// The settings reader over a stream: whole lines and counts, refusals
// naming the line.
TEST(ReadSettingsCount, FromTextInMemory) {
    std::istringstream in("title\n3   fitting files\n256\n");
    TextReader settings(in, "mem.ini");
    EXPECT_EQ(ReadSettingsLine(settings), "title");
    EXPECT_EQ(ReadSettingsCount(settings, "FitFileCount"), 3);
    const IoError e = CaughtIoError([&] { ReadSettingsCount(settings, "FitFileCount"); });
    EXPECT_EQ(e.File(), "mem.ini");
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.Code(), IoInvalidNumber);
}

}  // namespace
