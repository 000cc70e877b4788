// Malformed settings files, kovarin.ini and tessoma.ini, through the whole
// program in process: each row names the outcome a user meets, either the
// documented tolerance or the one failure line with its code, file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/robustness/fixtures.h"

namespace {

using robust::Head;
using robust::Joined;
using robust::KovarinSettings;
using robust::ProgramRow;
using robust::TessomaSettings;
using robust::With;

std::string Kovarin(const std::vector<std::string>& lines, const std::string& end = "\n") {
    return Joined(lines, end);
}

std::vector<std::string> KovarinCount(const std::string& count) { return With(KovarinSettings, 4, count); }

TEST(MalformedSettings, KovarinIni) {
    const std::string nul("elem\0ents.txt", 13);
    const std::string longLine(300, 'x');
    std::string noFinalNewline = Kovarin(KovarinSettings);
    noFinalNewline.pop_back();
    const std::vector<ProgramRow> rows = {
        {"empty file", "kovarin", {{"kovarin.ini", ""}}, 100, "kovarin.ini", 1, "read past end of file"},
        {"missing file", "kovarin", {{"kovarin.ini", robust::Missing}}, 2, "kovarin.ini", 0, "file not found"},
        {"only the title line", "kovarin", {{"kovarin.ini", Kovarin(Head(KovarinSettings, 1))}}, 100, "kovarin.ini", 2,
         "read past end of file"},
        {"ends after the fitting count", "kovarin", {{"kovarin.ini", Kovarin(Head(KovarinSettings, 5))}}, 100,
         "kovarin.ini", 6, "read past end of file"},
        {"ends before its comparison list", "kovarin", {{"kovarin.ini", Kovarin(Head(KovarinSettings, 7))}}, 100,
         "kovarin.ini", 8, "read past end of file"},
        {"ends inside the comparison pair", "kovarin", {{"kovarin.ini", Kovarin(Head(KovarinSettings, 9))}}, 100,
         "kovarin.ini", 10, "read past end of file"},
        {"truncated SP3 name", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 5, "fit.s"))}}, 2, "fit.s",
         0, "file not found"},
        {"truncated last line (ERP name): a warning, ERP values 0", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 9, "cmp.e"))}}, 0, "", 0,
         "warning: ERP file 'cmp.e' not used (file not found"},
        {"no final newline", "kovarin", {{"kovarin.ini", noFinalNewline}}, 0, "", 0, ""},
        {"CR LF line ends", "kovarin", {{"kovarin.ini", Kovarin(KovarinSettings, "\r\n")}}, 0, "", 0, ""},
        {"CR-only line ends: one line", "kovarin", {{"kovarin.ini", Kovarin(KovarinSettings, "\r")}}, 100,
         "kovarin.ini", 2, "bare carriage return"},
        {"title longer than 254 characters", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 0, longLine))}},
         106, "kovarin.ini", 1, "longer than 254 characters"},
        {"pattern line longer than 254 characters", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 3, "PT01" + longLine))}}, 106, "kovarin.ini", 4,
         "longer than 254 characters"},
        {"NUL in the element file name", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 1, nul))}}, 2, nul,
         0, "NUL character"},
        {"binary junk", "kovarin", {{"kovarin.ini", robust::BinaryJunk()}}, 106, "kovarin.ini", 3,
         "longer than 254 characters"},
        {"SP3 name in a directory that does not exist", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 5, "nodir/fit.sp3"))}}, 3, "nodir/fit.sp3", 0,
         "path not found"},
        {"element file name of a directory", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 1, "."))}}, 5,
         ".", 0, "a directory"},
        // Names and patterns longer than 20 characters are cut, and the cut
        // text is used; a console warning says so every time, also when a
        // file of the cut name exists and is read.
        {"SP3 name cut to the name of another file: that file is read, with a warning", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 5, "fit.sp3_of_the_long_name.sp3"))},
          {"fit.sp3_of_the_long_", Joined(robust::Sp3Lines)}},
         0, "", 0,
         "warning: kovarin.ini, line 6: the name 'fit.sp3_of_the_long_name.sp3' holds 28 characters but only the "
         "first 20 characters of the settings line are used ('fit.sp3_of_the_long_'): use a shorter name or a link"},
        {"element file name cut to an existing file", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 1, "elements.txt_of_the_day"))},
          {"elements.txt_of_the_", Joined(robust::ElementLines)}},
         0, "", 0, "warning: kovarin.ini, line 2: the name 'elements.txt_of_the_day' holds 23 characters"},
        {"comparison ERP name cut to an existing file", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 9, "cmp.erp_of_the_week.erp"))},
          {"cmp.erp_of_the_week.", Joined(robust::ErpLines)}},
         0, "", 0, "warning: kovarin.ini, line 10: the name 'cmp.erp_of_the_week.erp' holds 23 characters"},
        {"elements pattern cut (a whole name line of 21 characters)", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 2, "TESTSAT             X"))}}, 0, "", 0,
         "warning: kovarin.ini, line 3: the pattern 'TESTSAT             X' holds 21 characters but only the first 20 "
         "characters of the settings line are used ('TESTSAT'): use a shorter pattern"},
        {"object pattern cut", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 3, "PT01                 (position lines)"))}}, 0, "", 0,
         "warning: kovarin.ini, line 4: the pattern 'PT01                 (position lines)' holds 37 characters"},
        {"SP3 name cut to a missing file: the warning, and the failure says so too", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 8, "cmp.sp3_of_the_long_name.sp3"))}}, 2,
         "cmp.sp3_of_the_long_", 0,
         "file not found; the name holds 28 characters but only the first 20 characters of the settings line are "
         "used ('cmp.sp3_of_the_long_'): use a shorter name or a link"},
        {"name of 20 characters and blanks after it: nothing cut, no warning", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 5, "fit.sp3_of_20_chars_      "))},
          {"fit.sp3_of_20_chars_", Joined(robust::Sp3Lines)}},
         0, "", 0, ""},
        // FitFileCount, every way it can fail.
        {"count 'abc'", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("abc"))}}, 106, "kovarin.ini", 5,
         "FitFileCount: no integer at the start of the line"},
        {"count line empty", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount(""))}}, 106, "kovarin.ini", 5,
         "FitFileCount: no integer"},
        {"count '1.5'", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("1.5"))}}, 106, "kovarin.ini", 5,
         "FitFileCount: no integer"},
        {"count '+'", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("+"))}}, 106, "kovarin.ini", 5,
         "FitFileCount: no integer"},
        {"count 0", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("0"))}}, 106, "kovarin.ini", 5,
         "FitFileCount 0 counts no file"},
        {"count 256 (low 8 bits 0)", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("256"))}}, 106, "kovarin.ini",
         5, "FitFileCount 256 counts no file"},
        {"count 65535 (not 16-bit)", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("65535"))}}, 106,
         "kovarin.ini", 5, "FitFileCount 65535 is outside the 16-bit range"},
        {"count -32769 (not 16-bit)", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("-32769"))}}, 106,
         "kovarin.ini", 5, "outside the 16-bit range"},
        {"count 99999999999999999999 (not 64-bit either)", "kovarin",
         {{"kovarin.ini", Kovarin(KovarinCount("99999999999999999999"))}}, 106, "kovarin.ini", 5, "no integer"},
        {"count 255 with one pair: the list runs on, the count line '1' is taken as an SP3 name", "kovarin",
         {{"kovarin.ini", Kovarin(KovarinCount("255"))}}, 2, "1", 0, "file not found"},
        {"count -1 counts 255, likewise", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("-1"))}}, 2, "1", 0,
         "file not found"},
        {"count 257 counts 1", "kovarin", {{"kovarin.ini", Kovarin(KovarinCount("257"))}}, 0, "", 0, ""},
        {"comparison count 'x'", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 7, "x"))}}, 106,
         "kovarin.ini", 8, "CompareFileCount: no integer"},
        {"comparison count 0", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 7, "0"))}}, 106,
         "kovarin.ini", 8, "CompareFileCount 0 counts no file"},
        // The model line after the comparison list (line 11).
        {"model line naming no model", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model fast"))}},
         106, "kovarin.ini", 11, "the model line names 'fast': write 'model classic' or 'model precise'"},
        {"model line naming nothing", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "  model  "))}},
         106, "kovarin.ini", 11, "the model line names no model"},
        {"model line naming the precise model and more", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model precise please"))}}, 106, "kovarin.ini", 11,
         "names 'precise please'"},
        {"model line naming an unknown variant of the precise model", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model precise foo"))}}, 106, "kovarin.ini", 11,
         "the model line names 'precise foo': the precise model is written 'model precise', 'model precise ecom2', "
         "'model precise ecom2 iov' or 'model precise ecom2 qzs1'"},
        {"model precise ecom2 is taken: its 15 unknowns need more than the 4 positions", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model precise ecom2"))},
          {"elements.txt", Joined(robust::CloseElementLines)}},
         1, "", 0, "for the 15 unknowns of the precise ecom2 model"},
        {"model precise ecom2 qzs1 is taken: the body model adds no unknown", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model precise ecom2 qzs1"))},
          {"elements.txt", Joined(robust::CloseElementLines)}},
         1, "", 0, "for the 15 unknowns of the precise ecom2 qzs1 model"},
        {"model precise: named at the top of the console", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "model precise"))},
          {"elements.txt", Joined(robust::CloseElementLines)}},
         0, "", 0, " force model: precise ("},
        {"Model CLASSIC: keywords are written in lower case", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "Model CLASSIC"))}}, 106, "kovarin.ini", 11,
         "'Model CLASSIC' does not read as a keyword line: keywords and their values are written in lower case"},
        {"other text after the list is not read, with a warning", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "modelling notes: none"))}}, 0, "", 0,
         "warning: kovarin.ini, line 11: not read: 'modelling notes: none' is no keyword line"},
        {"a model line after a blank line is read", "kovarin",
         {{"kovarin.ini", Kovarin(With(With(KovarinSettings, 10, ""), 11, "model fast"))}}, 106, "kovarin.ini", 12,
         "the model line names 'fast'"},
        {"the block: a comment, a blank line, other text and the model line", "kovarin",
         {{"kovarin.ini",
           Kovarin(With(With(With(With(KovarinSettings, 10, "# fit of the test object"), 11, ""), 12, "notes"), 13,
                        "model precise"))},
          {"elements.txt", Joined(robust::CloseElementLines)}},
         0, "", 0, " force model: precise ("},
        {"the model given twice", "kovarin",
         {{"kovarin.ini", Kovarin(With(With(KovarinSettings, 10, "model precise"), 11, "model classic"))}}, 106,
         "kovarin.ini", 12, "the keyword 'model' is given twice, in line 11 and in line 12"},
        {"a line after the list over 254 characters", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 10, "# " + longLine))}}, 106, "kovarin.ini", 11,
         "longer than 254 characters"},
        // No file with elements: the start from the fitting SP3 positions
        // (the data set's four epochs, 5 minutes apart).
        {"empty element file line: the start from the SP3 positions", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 1, ""))}}, 0, "", 0,
         " initial state from 4 positions of '"},
        {"element file line of blanks: the start from the SP3 positions, line 3 not used", "kovarin",
         {{"kovarin.ini", Kovarin(With(With(KovarinSettings, 1, "   "), 2, "(no element set)" + longLine.substr(0, 30)))}},
         0, "", 0, " initial state from 4 positions of '"},
        // Patterns that never match.
        {"element pattern that never matches", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 2, "NOSUCH"))}}, 100, "elements.txt", 0,
         "no element set matches the pattern 'NOSUCH'"},
        {"object pattern that never matches", "kovarin", {{"kovarin.ini", Kovarin(With(KovarinSettings, 3, "PX99"))}},
         1, "", 0, "no position of the object 'PX99' in the fitting SP3 files 'fit.sp3': check the object pattern"},
        {"object pattern that is blank matches no line", "kovarin",
         {{"kovarin.ini", Kovarin(With(KovarinSettings, 3, "   "))}}, 1, "", 0,
         "no position of the object '' in the fitting SP3 files 'fit.sp3'"},
        {"the same fitting day listed twice: named by its SP3 files", "kovarin",
         {{"kovarin.ini", Kovarin({"robustness", "elements.txt", "TESTSAT", "PT01", "2", "fit.sp3", "fit.erp", "fit.sp3",
                                   "fit.erp", "1", "cmp.sp3", "cmp.erp"})}},
         1, "", 0,
         "the observation epochs go backwards: the first epoch 2012-10-31 23:59:44.00 (MJD 56231.9998148148) of "
         "'fit.sp3' (fitting SP3 file 2) is earlier than the last epoch"},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

// No warning of a cut where nothing is cut: the console of a run of the
// data set holds none.
TEST(MalformedSettings, NoCutWarningForShortNames) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        const robust::WorkingDirectory dir("short");
        robust::WriteDataSet();
        const robust::ProgramRun run = robust::RunInProcess(program);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.console.find("warning"), std::string::npos) << run.console;
    }
}

std::vector<std::string> Grid(std::size_t line, const std::string& text) { return With(TessomaSettings, line, text); }

TEST(MalformedSettings, TessomaIni) {
    const std::vector<ProgramRow> rows = {
        {"complete", "tessoma", {}, 0, "", 0, ""},
        {"model line after the grids naming no model", "tessoma",
         {{"tessoma.ini", Joined(With(TessomaSettings, 11, "model quick"))}}, 106, "tessoma.ini", 12,
         "the model line names 'quick'"},
        {"model precise after the grids", "tessoma",
         {{"tessoma.ini", Joined(With(TessomaSettings, 11, "model precise"))},
          {"elements.txt", Joined(robust::CloseElementLines)}},
         0, "", 0, " force model: precise ("},
        {"a bare model name after the grids", "tessoma", {{"tessoma.ini", Joined(With(TessomaSettings, 11, "precise"))}},
         106, "tessoma.ini", 12, "the keyword 'model' is missing before 'precise'"},
        {"no file with elements: the start from the SP3 positions", "tessoma",
         {{"tessoma.ini", Joined(With(With(TessomaSettings, 1, ""), 2, ""))}}, 0, "", 0,
         " initial state from 4 positions of '"},
        {"empty file", "tessoma", {{"tessoma.ini", ""}}, 100, "tessoma.ini", 1, "read past end of file"},
        {"ends before the grid count", "tessoma", {{"tessoma.ini", Joined(Head(TessomaSettings, 7))}}, 100,
         "tessoma.ini", 8, "read past end of file"},
        {"ends before the step line", "tessoma", {{"tessoma.ini", Joined(Head(TessomaSettings, 10))}}, 100,
         "tessoma.ini", 11, "read past end of file"},
        {"fitting SP3 name cut to an existing file, with a warning", "tessoma",
         {{"tessoma.ini", Joined(Grid(5, "fit.sp3_of_the_long_name.sp3"))},
          {"fit.sp3_of_the_long_", Joined(robust::Sp3Lines)}},
         0, "", 0, "warning: tessoma.ini, line 6: the name 'fit.sp3_of_the_long_name.sp3' holds 28 characters"},
        {"grid count 0", "tessoma", {{"tessoma.ini", Joined(Grid(7, "0"))}}, 106, "tessoma.ini", 8,
         "IntervalCount 0 counts no file"},
        {"grid count 'abc'", "tessoma", {{"tessoma.ini", Joined(Grid(7, "abc"))}}, 106, "tessoma.ini", 8,
         "IntervalCount: no integer"},
        {"grid count 2 with one grid", "tessoma", {{"tessoma.ini", Joined(Grid(7, "2"))}}, 100, "tessoma.ini", 12,
         "read past end of file"},
        {"begin with three numbers", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 11  1"))}}, 106, "tessoma.ini", 9,
         "begin of the grid: year month day hour minute second"},
        {"begin month 13", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 13  1  0  0  0"))}}, 106, "tessoma.ini",
         9, "month 13 is outside 1-12"},
        {"begin day 0", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 11  0  0  0  0"))}}, 106, "tessoma.ini", 9,
         "day 0 is outside 1-31"},
        {"begin hour 24", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 11  1 24  0  0"))}}, 106, "tessoma.ini", 9,
         "hour 24 is outside 0-23"},
        {"begin minute -1", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 11  1  0 -1  0"))}}, 106, "tessoma.ini",
         9, "minute -1 is outside 0-59"},
        {"begin second 61", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 11  1  0  0 61"))}}, 106, "tessoma.ini",
         9, "second 61 is outside 0-60"},
        {"begin year 1850", "tessoma", {{"tessoma.ini", Joined(Grid(8, "1850 11  1  0  0  0"))}}, 106, "tessoma.ini",
         9, "year 1850 is outside 1900-2099"},
        {"begin month 32767 (30.6 m beyond 16 bits in the calendar)", "tessoma",
         {{"tessoma.ini", Joined(Grid(8, "2012 32767  1  0  0  0"))}}, 106, "tessoma.ini", 9,
         "month 32767 is outside 1-12"},
        {"begin month 99999 (not 16-bit)", "tessoma", {{"tessoma.ini", Joined(Grid(8, "2012 99999  1  0  0  0"))}},
         106, "tessoma.ini", 9, "begin of the grid"},
        {"end with a word", "tessoma", {{"tessoma.ini", Joined(Grid(9, "2012 11 xx  0 10  0"))}}, 106, "tessoma.ini",
         10, "end of the grid"},
        {"step 0", "tessoma", {{"tessoma.ini", Joined(Grid(10, "0"))}}, 106, "tessoma.ini", 11,
         "grid step of 0 s: the step must be at least 1 s"},
        {"step -300", "tessoma", {{"tessoma.ini", Joined(Grid(10, "-300"))}}, 106, "tessoma.ini", 11,
         "grid step of -300 s"},
        {"step 40000 (not 16-bit)", "tessoma", {{"tessoma.ini", Joined(Grid(10, "40000"))}}, 106, "tessoma.ini", 11,
         "step of the grid in seconds"},
        {"step 'abc'", "tessoma", {{"tessoma.ini", Joined(Grid(10, "abc"))}}, 106, "tessoma.ini", 11,
         "step of the grid in seconds"},
        {"grid line longer than 254 characters", "tessoma",
         {{"tessoma.ini", Joined(Grid(8, "2012 11  1  0  0  0" + std::string(300, ' ')))}}, 106, "tessoma.ini", 9,
         "longer than 254 characters"},
        {"end 87 years after the begin (a mistyped year): refused before the grid is written", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2099 11  1  0 10  0"))}}, 106, "tessoma.ini", 10,
         "the end of the grid lies more than 366 days after its begin: a grid spans at most a year"},
        {"begin 2012-11-31 (the calendar would make it 12-01)", "tessoma",
         {{"tessoma.ini", Joined(Grid(8, "2012 11 31  0  0  0"))}}, 106, "tessoma.ini", 9,
         "day 31 is beyond the 30 days of month 11 of 2012"},
        {"end 2013-02-29", "tessoma", {{"tessoma.ini", Joined(Grid(9, "2013  2 29  0  0  0"))}}, 106, "tessoma.ini",
         10, "day 29 is beyond the 28 days of month 2 of 2013"},
        {"begin 23:59:60 of a day without a leap second", "tessoma",
         {{"tessoma.ini", Joined(Grid(8, "2012 11  1 23 59 60"))}}, 106, "tessoma.ini", 9,
         "second 60 is a leap second, and 2012-11-1 23:59 is not the last minute of a day that ends with one"},
        {"end 12:30:60 of a day with a leap second", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2012  6 30 12 30 60"))}}, 106, "tessoma.ini", 10,
         "second 60 is a leap second"},
        {"end 23:59:60 of 2012-06-30, a leap second, read: before the begin, refused", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2012  6 30 23 59 60"))}}, 106, "tessoma.ini", 10,
         "the end of the grid, 2012-06-30T23:59:60, is before its begin, 2012-11-01T00:00:00 (line 9)"},
        {"end 2012-02-29 (a leap year), read: before the begin, refused", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2012  2 29  0  0  0"))}}, 106, "tessoma.ini", 10,
         "the end of the grid, 2012-02-29T00:00:00, is before its begin"},
        {"end a second before the begin: refused", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2012 10 31 23 59 59"))}}, 106, "tessoma.ini", 10,
         "is before its begin, 2012-11-01T00:00:00 (line 9): give the begin first, then an end not before it"},
        {"end at the begin: one epoch, the begin", "tessoma",
         {{"tessoma.ini", Joined(Grid(9, "2012 11  1  0  0  0"))}}, 0, "", 0, ""},
        {"CR-only line ends", "tessoma", {{"tessoma.ini", Joined(TessomaSettings, "\r")}}, 100, "tessoma.ini", 2,
         "bare carriage return"},
        {"binary junk", "tessoma", {{"tessoma.ini", robust::BinaryJunk()}}, 106, "tessoma.ini", 3,
         "longer than 254 characters"},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

}  // namespace
