// Malformed SP3 files through the whole program in process (the fitting
// file fit.sp3 of kovarin, and of tessoma where it differs), and the epoch
// line conversion on its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/positions_file.h"
#include "tests/robustness/fixtures.h"

namespace {

using robust::Joined;
using robust::ProgramRow;
using robust::Sp3Lines;
using robust::With;

// Sp3Lines: 0 header, 1 epoch 0:00, 2 position, 3 epoch 0:05, 4 position, 5 epoch 0:10,
// 6 position, 7 epoch 0:15, 8 position, 9 EOF.

// The header of a gzip file (deflate, no name, no time, Unix).
const std::string Gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
ProgramRow Fit(const std::string& name, const std::string& sp3, int status, long line, const std::string& fragment,
               const std::string& program = "kovarin") {
    return {name, program, {{"fit.sp3", sp3}}, status, status == 1 || status == 0 ? "" : "fit.sp3", line, fragment};
}

std::string Position(const std::string& x, const std::string& y = "   2781.596914",
                     const std::string& z = "  24169.753071") {
    return "PT01" + x + y + z + "   1237.468695";
}

TEST(MalformedSp3, FittingFile) {
    std::string noFinalNewline = Joined(Sp3Lines);
    noFinalNewline.pop_back();
    std::string nulInX = Position(" -16851.871939");
    nulInX[8] = '\0';
    const std::string pad(300, ' ');
    const std::string cutInZ = Joined(robust::Head(Sp3Lines, 4)) + "PT01 -17003.887433   2070.738693  24134.67";
    std::vector<std::string> backwards = Sp3Lines;
    std::swap(backwards[1], backwards[3]);
    const std::vector<ProgramRow> rows = {
        Fit("complete", Joined(Sp3Lines), 0, 0, "PT01 -17003.887433"),
        {"missing", "kovarin", {{"fit.sp3", robust::Missing}}, 2, "fit.sp3", 0, "file not found"},
        Fit("empty", "", 100, 0, "no epoch line (a line beginning with \"* \") in the file"),
        Fit("header only", Joined({Sp3Lines[0]}), 100, 0, "no epoch line"),
        {"a directory", "kovarin", {{"kovarin.ini", Joined(With(robust::KovarinSettings, 5, "."))}}, 5, ".", 0,
         "a directory, not a file"},
        Fit("epoch month 13", Joined(With(Sp3Lines, 1, "*  2012 13  1  0  0  0.00000000")), 106, 2,
            "date and time of the epoch line: month 13 is outside 1-12"),
        Fit("epoch month 0", Joined(With(Sp3Lines, 1, "*  2012  0  1  0  0  0.00000000")), 106, 2,
            "month 0 is outside 1-12"),
        Fit("epoch second 61", Joined(With(Sp3Lines, 1, "*  2012 11  1  0  0 61.00000000")), 106, 2,
            "second 61 is outside 0-60"),
        Fit("epoch year 20x2", Joined(With(Sp3Lines, 1, "*  20x2 11  1  0  0  0.00000000")), 106, 2,
            "date and time of the epoch line: year, month, day"),
        Fit("epoch line truncated", Joined(With(Sp3Lines, 1, "*  2012 11  1")), 106, 2,
            "date and time of the epoch line"),
        Fit("epoch year 9999", Joined(With(Sp3Lines, 3, "*  9999 11  1  0  5  0.00000000")), 106, 4,
            "year 9999 is outside 1900-2099"),
        Fit("epoch day 31 of November", Joined(With(Sp3Lines, 3, "*  2012 11 31  0  5  0.00000000")), 106, 4,
            "date and time of the epoch line: day 31 is beyond the 30 days of month 11 of 2012"),
        Fit("epoch second 60 in GPS time", Joined(With(Sp3Lines, 3, "*  2012 11  1  0  4 60.00000000")), 106, 4,
            "date and time of the epoch line: second 60 is outside 0-59: GPS time has no leap seconds"),
        Fit("epoch second 60 in a UTC file outside a leap second",
            Joined({Sp3Lines[0], "%c M  cc UTC ccc cccc", Sp3Lines[1], Sp3Lines[2], "*  2012 11  1  0  4 60.00000000",
                    Sp3Lines[4], Sp3Lines.back()}),
            106, 5,
            "second 60 is a leap second, and 2012-11-1 0:4 is not the last minute of a day that ends with one"),
        Fit("X not a number", Joined(With(Sp3Lines, 2, Position("    abc.871939"))), 106, 3,
            "X of the position, columns 5-18"),
        Fit("position line truncated after X", Joined(With(Sp3Lines, 2, "PT01 -16851.871939")), 106, 3,
            "Y of the position, columns 19-32"),
        Fit("position line cut inside Z", Joined(With(Sp3Lines, 2, "PT01 -16851.871939   2781.596914  24169.75")),
            106, 3, "Z of the position, columns 33-46: the line ends in column 42, so the line is cut short"),
        Fit("file cut inside Z of its last position line (no line end)", cutInZ, 106, 5,
            "Z of the position, columns 33-46: the line ends in column 42"),
        Fit("epoch line cut inside the whole second", Joined(With(Sp3Lines, 3, "*  2012 11  1  0  5 3")), 106, 4,
            "date and time of the epoch line: the line ends in column 21, inside the whole second (columns 21-22)"),
        Fit("file cut inside its last epoch line (no line end): an epoch line without positions, the epochs short",
            Joined(robust::Head(Sp3Lines, 3)) + "*  2012 11  1  0  5 3", 100, 4,
            "the file ends without its EOF line after 1 of the 4 epochs"),
        Fit("file cut after 1 of the 4 epochs its first line announces, without the EOF line",
            Joined(robust::Head(Sp3Lines, 3)), 100, 3,
            "read past end of file (the file ends without its EOF line after 1 of the 4 epochs that line 1 announces "
            "in columns 33-39: the file is cut short; fetch it again, or end a file shortened on purpose with the "
            "line EOF)"),
        Fit("every epoch its first line announces, without the EOF line", Joined(robust::Head(Sp3Lines, Sp3Lines.size() - 1)),
            0, 0, ""),
        Fit("Z blank", Joined(With(Sp3Lines, 2, Position(" -16851.871939", "   2781.596914", "              "))), 106,
            3, "Z of the position, columns 33-46"),
        Fit("X nan", Joined(With(Sp3Lines, 2, Position("           nan"))), 106, 3, "X of the position"),
        Fit("Y inf", Joined(With(Sp3Lines, 2, Position(" -16851.871939", "          -inf"))), 106, 3,
            "Y of the position"),
        Fit("X 1e300 (wider than its column of xyz.tmp)",
            Joined(With(Sp3Lines, 2, Position("         1e300"))), 106, 3,
            "X of the position, columns 5-18: a number below 10000000 km in magnitude"),
        Fit("Y 77777777777777 (fills its 14 columns)", Joined(With(Sp3Lines, 2, Position(" -16851.871939",
                                                                                       "77777777777777"))),
            106, 3, "Y of the position, columns 19-32: a number below 10000000 km"),
        Fit("X 1e9999 (out of the range of reals)", Joined(With(Sp3Lines, 2, Position("        1e9999"))), 106, 3,
            "X of the position"),
        Fit("NUL in X", Joined(With(Sp3Lines, 2, nulInX)), 106, 3, "X of the position"),
        Fit("X = Y = Z = 0 at a third epoch: skipped with a note",
            Joined(With(Sp3Lines, 6, Position("      0.000000", "      0.000000", "      0.000000"))),
            0, 0, "note: no position at epoch 2012 11  1  0 10  0.00000000 (X = Y = Z = 0 in line 7): skipped"),
        Fit("a single position (the others X = Y = Z = 0): 3 coordinates for 7 unknowns, the fit fails unrun",
            Joined(With(With(With(Sp3Lines, 2, Position("      0.000000", "      0.000000", "      0.000000")), 6,
                             Position("      0.000000", "      0.000000", "      0.000000")),
                        8, Position("      0.000000", "      0.000000", "      0.000000"))),
            1, 0,
            "stopped: the fit failed: the fit has 1 position of the object (3 coordinates) for the 7 unknowns of the "
            "classic model"),
        {"X = Y = Z = 0 at every epoch", "kovarin",
         {{"fit.sp3", Joined({Sp3Lines[0], Sp3Lines[1], Position("      0.000000", "      0.000000", "      0.000000"),
                              Sp3Lines.back()})}},
         1,
         "", 0, "no position of the object 'PT01' in the fitting SP3 files 'fit.sp3'"},
        Fit("a second position of the object at one epoch (a pattern of two vehicles)",
            Joined(With(Sp3Lines, 3, "PT01  -7003.887433   2070.738693  24134.672634   1237.493492")), 106, 4,
            "two positions of the object at the epoch 2012 11  1  0  0  0.00000000: lines 3 and 4"),
        Fit("lines after the EOF line are not read",
            Joined(With(With(Sp3Lines, Sp3Lines.size(), "*  2012 11  1  0 xx  0.00000000"), Sp3Lines.size() + 1,
                        Position("    abc.871939"))),
            0, 0,
            ""),
        Fit("no final newline", noFinalNewline, 0, 0, ""),
        Fit("CR LF line ends", Joined(Sp3Lines, "\r\n"), 0, 0, ""),
        Fit("CR-only line ends: one line, no epoch line", Joined(Sp3Lines, "\r"), 100, 0, "bare carriage return"),
        Fit("position line longer than 254 characters: its rest holds no pattern",
            Joined(With(Sp3Lines, 2, Sp3Lines[2] + pad)), 0, 0, ""),
        Fit("comment longer than 254 characters with the pattern in its rest",
            Joined(With(Sp3Lines, 5, "/* " + pad + "PT01 comment")), 106, 6,
            "lines 5 and 6 both hold the pattern 'PT01'; give a pattern that only the position lines of one vehicle "
            "hold (e.g. PE11, not E11 or PE1); the line is longer than 254"),
        Fit("binary junk", robust::BinaryJunk(), 100, 0, "no epoch line"),
        // Compressed files read as junk with bare carriage returns; the
        // message says what they are instead.
        Fit("gzip file", Gzip + robust::BinaryJunk(), 100, 0,
            "no epoch line (a line beginning with \"* \") in the file; the file looks compressed (gzip): uncompress "
            "it first, e.g. with gzip -d (I/O error 100)"),
        Fit("compress (.Z) file", std::string("\x1f\x9d\x90", 3) + robust::BinaryJunk(), 100, 0,
            "in the file; the file looks compressed (compress (.Z)): uncompress it first, e.g. with gzip -d or "
            "uncompress (I/O error 100)"),
        Fit("bzip2 file", "BZh91AY&SY" + robust::BinaryJunk(), 100, 0,
            "in the file; the file looks compressed (bzip2): uncompress it first, e.g. with bzip2 -d (I/O error 100)"),
        Fit("xz file", std::string("\xfd" "7zXZ\0", 6) + robust::BinaryJunk(), 100, 0,
            "in the file; the file looks compressed (xz)"),
        Fit("junk that begins as a bzip2 file does, but no bzip2: the carriage-return hint", "BZh9" + robust::BinaryJunk(),
            100, 0, "no epoch line (a line beginning with \"* \") in the file; the line is longer than 254 characters"),
        Fit("binary junk after the positions", Joined(robust::Head(Sp3Lines, Sp3Lines.size() - 1)) + robust::BinaryJunk(),
            0, 0,
            ""),
        Fit("epochs out of time order", Joined(backwards), 1, 0, "observation epochs go backwards"),
        {"epoch 40 years after the first, without ERP file: refused before it is integrated", "kovarin",
         {{"fit.sp3", Joined(With(Sp3Lines, 7, "*  2052 11  1  0 15  0.00000000"))}, {"fit.erp", robust::Missing}},
         1, "", 0, "days after the start epoch 56231.9998148148: the propagation covers at most a year"},
        {"epoch 40 years after the first: UT1-UTC carried there from the ERP line is refused", "kovarin",
         {{"fit.sp3", Joined(With(Sp3Lines, 7, "*  2052 11  1  0 15  0.00000000"))}}, 106, "fit.erp", 5,
         "UT1-UTC carried from the data line of MJD 56232.50 to the epoch MJD 70842.0102, 14609.5 days away"},
        Fit("tessoma: epoch month 13", Joined(With(Sp3Lines, 1, "*  2012 13  1  0  0  0.00000000")), 106, 2,
            "month 13 is outside 1-12", "tessoma"),
        Fit("tessoma: X not a number", Joined(With(Sp3Lines, 2, Position("    abc.871939"))), 106, 3,
            "X of the position", "tessoma"),
        {"comparison file without the object: the comparison is skipped with a note", "kovarin",
         {{"cmp.sp3", Joined({Sp3Lines[0], Sp3Lines[1], "PT02 -16851.871939   2781.596914  24169.753071",
                              Sp3Lines.back()})}},
         0, "", 0,
         "no comparison position of the object"},
        {"comparison file with a bad epoch", "kovarin",
         {{"cmp.sp3", Joined(With(Sp3Lines, 3, "*  2012 11 31 25  5  0.00000000"))}}, 106, "cmp.sp3", 4,
         "hour 25 is outside 0-23"},
        {"comparison epoch before the fit epoch", "kovarin",
         {{"cmp.sp3", Joined(With(Sp3Lines, 1, "*  2012 10 31 23 55  0.00000000"))}}, 1, "", 0,
         "precedes the fit epoch"},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);

    // The reader itself on the fitting file of each row, in memory: the
    // refusal of the run (code, file, line, reason) where the SP3 text is
    // refused, or the text read.
    for (const auto& row : rows) {
        const auto sp3 = row.files.find("fit.sp3");
        if (row.files.size() != 1 || sp3 == row.files.end() || sp3->second == robust::Missing) continue;
        SCOPED_TRACE(row.name + " (the reader in memory)");
        std::istringstream in(sp3->second);
        const robust::Outcome outcome = robust::Capture([&] { orbitlib::ReadSp3Positions(in, "fit.sp3", "PT01"); });
        if ((row.status != 100 && row.status != 106) || row.file != "fit.sp3") {
            EXPECT_EQ(outcome.kind, robust::Outcome::Kind::Done) << robust::Describe(outcome);
            continue;
        }
        std::string fragment = row.fragment;
        const std::string code = " (I/O error " + std::to_string(row.status) + ")";
        if (fragment.ends_with(code)) fragment.resize(fragment.size() - code.size());
        EXPECT_TRUE(robust::Matches(outcome, robust::Io(row.status, "fit.sp3", row.line, fragment)));
    }
}

TEST(MalformedSp3, EpochLineFields) {
    struct Case {
        const char* line;
        bool converts;
        const char* why;
    } cases[] = {
        {"*  2012 11  1  0  0  0.00000000", true, "a plain epoch"},
        {"*  2012  6 30 23 59 60.00000000", true, "the leap second at the end of 2012-06-30"},
        {"*  2012 11  1  0  0 60.00000000", false, "second 60 of a minute that ends no day with a leap second"},
        {"*  2012 12 31 23 59 60.00000000", false, "second 60 of a day without a leap second"},
        {"*  2012 11 31  0  0  0.00000000", false, "day 31 of November"},
        {"*  2012  2 30  0  0  0.00000000", false, "day 30 of February"},
        {"*  2012  2 29  0  0  0.00000000", true, "day 29 of February in a leap year"},
        {"*  2013  2 29  0  0  0.00000000", false, "day 29 of February in another year"},
        {"*  2000  2 29  0  0  0.00000000", true, "day 29 of February 2000 (a leap year of 400)"},
        {"*  2012 12 31 23 59 59.99999999", true, "the last second of a year"},
        {"*    12 11  1  0  0  0.00000000", true, "a two-digit year (2012)"},
        {"*  2099 12 31  0  0  0.00000000", true, "the last year of the calendar"},
        {"*  2100  1  1  0  0  0.00000000", false, "a year past the calendar"},
        {"*  1899 12 31  0  0  0.00000000", false, "a year before it"},
        {"*   500  1  1  0  0  0.00000000", false, "a three-digit year"},
        {"*  2012 -1  1  0  0  0.00000000", false, "a negative month"},
        {"*  2012 11 32  0  0  0.00000000", false, "day 32"},
        {"*  2012 11  1  0 60  0.00000000", false, "minute 60"},
        {"*  2012 11  1  0  0 -1.00000000", false, "a negative second"},
        {"*  2012 1.  1  0  0  0.00000000", false, "a month with a point"},
        {"*  2012", false, "fields past the end of the line"},
        {"*  ", false, "nothing but the mark"},
        {"", false, "an empty line"},
    };
    for (const auto& c : cases) EXPECT_EQ(orbitlib::EpochLineToMjd(c.line).has_value(), c.converts) << c.why;
}

}  // namespace
