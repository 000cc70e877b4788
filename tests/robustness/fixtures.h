// The small data set of the malformed-input tests and the programs run in
// process on it.
//
// The data: a made-up object TESTSAT on a circular orbit of 12 hours, its
// element set, four SP3 epochs five minutes apart in GPS time (a version-c
// header without a time-system line; the same four in the fitting and the
// comparison file: twelve coordinates, enough for the seven unknowns of
// the classic model and the eleven of the precise one; the positions of
// 0:10 and 0:15 continue the orbit through the first two to the
// millimetre), an IGS ERP file of the weekly layout,
// and the settings of both programs.  A whole run of either program on it
// takes milliseconds (one integration step per pass of the fit), so the
// tables below run every row through the complete program: settings,
// readers, fit, prediction or restoration, report.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kovarin/run_prediction.h"
#include "apps/tessoma/run_restoration.h"
#include "tests/robustness/robustness.h"

namespace robust {

inline const std::vector<std::string> ElementLines = {
    "TESTSAT",
    "1 99901U 12900A   12306.00000000  .00000000  00000-0  00000-0 0  9992",
    "2 99901  56.0000 120.0000 0002000  10.0000 350.0000  1.70000000  1004",
};

// The element set of the orbit through the four positions (the classic
// fit's improved elements at 2012-10-31 23:59:44 UTC), some 10 km from
// them: the precise model's eleven unknowns fit the short arc from it,
// not from ElementLines (a quarter of a revolution away).
inline const std::vector<std::string> CloseElementLines = {
    "TESTSAT",
    "1 99901U 12900A   12305.99981481  .00000000  00000-0  00000-0 0  9990",
    "2 99901  54.7702 119.2132 0000686 319.4336 131.7340  1.70471613  1003",
};

inline const std::vector<std::string> Sp3Lines = {
    "#cP2012 11  1  0  0  0.00000000       4 ORBIT IGS08 HLM  TEST",
    "*  2012 11  1  0  0  0.00000000",
    "PT01 -16851.871939   2781.596914  24169.753071   1237.468695",
    "*  2012 11  1  0  5  0.00000000",
    "PT01 -17003.887433   2070.738693  24134.672634   1237.493492",
    "*  2012 11  1  0 10  0.00000000",
    "PT01 -17171.402685   1364.987730  24066.224411   1237.518289",
    "*  2012 11  1  0 15  0.00000000",
    "PT01 -17354.014247    665.650007  23964.503115   1237.543086",
    "EOF",
};
// The lines of Sp3Lines up to epoch n (from 1) with its position, and the
// EOF line: a file of the first n epochs (its header still announces four).
inline std::vector<std::string> FirstEpochs(std::size_t n) {
    std::vector<std::string> lines(Sp3Lines.begin(), Sp3Lines.begin() + static_cast<std::ptrdiff_t>(1 + 2 * n));
    lines.push_back("EOF");
    return lines;
}

inline const std::vector<std::string> ErpLines = {
    "version 2",
    "EOP  SOLUTION",
    "  MJD         X        Y     UT1-UTC    LOD",
    "               10**-6\"        .1us    .1us/d",
    "56232.50   145507   311622   3469742  10253      4      5       0      8",
};

// kovarin.ini: title, element file, its pattern, object pattern, one
// fitting file with its ERP file, one comparison file with its ERP file.
inline const std::vector<std::string> KovarinSettings = {
    "robustness", "elements.txt", "TESTSAT", "PT01", "1", "fit.sp3", "fit.erp", "1", "cmp.sp3", "cmp.erp",
};

// tessoma.ini: the same fitting part, then one grid of three epochs from
// the fit epoch on, every 300 s.
inline const std::vector<std::string> TessomaSettings = {
    "robustness", "elements.txt", "TESTSAT", "PT01", "1", "fit.sp3", "fit.erp",
    "1", "2012 11  1  0  0  0", "2012 11  1  0 10  0", "300",
};

// The lines with line i (from 0) replaced; past the end they are appended.
inline std::vector<std::string> With(std::vector<std::string> lines, std::size_t i, const std::string& line) {
    if (i < lines.size()) lines[i] = line;
    else lines.push_back(line);
    return lines;
}

// The first n lines.
inline std::vector<std::string> Head(const std::vector<std::string>& lines, std::size_t n) {
    return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
}

// Writes the whole data set into the working directory.
inline void WriteDataSet() {
    WriteBytes("elements.txt", Joined(ElementLines));
    WriteBytes("fit.sp3", Joined(Sp3Lines));
    WriteBytes("cmp.sp3", Joined(Sp3Lines));
    WriteBytes("fit.erp", Joined(ErpLines));
    WriteBytes("cmp.erp", Joined(ErpLines));
    WriteBytes("kovarin.ini", Joined(KovarinSettings));
    WriteBytes("tessoma.ini", Joined(TessomaSettings));
}

// A run of a program, in process or as a process, in the working
// directory: its exit status, what it wrote to the console and to standard
// error, its report, and whether scratch files were left.
struct ProgramRun {
    int status = -1;
    std::string console;
    std::string errors;
    std::string report;
    bool positionsLeft = false;
    bool partialsLeft = false;
};

// Whether anything stands under the name, a dangling link included.
inline bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

inline ProgramRun Finished(ProgramRun run, const std::string& program) {
    // Only a regular file is read: a link that a faulty run left under the
    // name may lead to a device without end (/dev/full reads zeros).
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(program + ".prt", ignored))) run.report = Text(program + ".prt");
    run.positionsLeft = Exists("xyz.tmp");
    run.partialsLeft = Exists("der.tmp");
    return run;
}

inline ProgramRun RunInProcess(const std::string& program) {
    std::ostringstream console, errors;
    std::streambuf* const out = std::cout.rdbuf(console.rdbuf());
    std::streambuf* const err = std::cerr.rdbuf(errors.rdbuf());
    ProgramRun run;
    try {
        run.status = program == "kovarin" ? kovarin::RunPrediction() : tessoma::RunRestoration();
    } catch (...) {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        throw;
    }
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::cout.clear();
    run.console = console.str();
    run.errors = errors.str();
    return Finished(run, program);
}

// How a row runs its program.
enum class Launch {
    InProcess,         // the main sequence in this process, its console captured
    Process,           // the built program, its console to a file, under a time limit
    StdoutFull,        // the built program with standard output on /dev/full
    StdoutClosed,      // the built program started with standard output closed
    StdoutBrokenPipe,  // the built program writing its console into a pipe whose reader has gone
};

inline ProgramRun RunAsProcess(const std::string& program, Launch launch) {
    RunOutcome outcome;
    const fs::path dir = fs::current_path();
    if (launch == Launch::StdoutBrokenPipe) outcome = RunProgramIntoBrokenPipe(dir, program);
    else
        outcome = RunProgram(dir, program, 60,
                             launch == Launch::StdoutClosed ? "&-"
                             : launch == Launch::StdoutFull ? "/dev/full"
                                                            : "console.out");
    ProgramRun run;
    run.status = outcome.signalled ? -1 : outcome.status;
    run.console = outcome.console;
    run.errors = outcome.errors;
    fs::remove("console.out");
    fs::remove("errors.out");
    return Finished(run, program);
}

// One row of a program table: the files that differ from the data set
// (name and bytes, or one of the marks below), the program, and the
// expected end: the exit status, and for a failure the file and line named
// in the one failure line (line 0: none, -1: not checked) and a fragment of
// it; for a complete run (status 0) a fragment of the console (a warning or
// note), or nothing.  Then how the program runs (in process unless said),
// and whether the run must leave the directory exactly as it found it (a
// run refused before it writes anything).
inline const std::string Missing = "\x01<missing>";     // no file of that name
inline const std::string Fifo = "\x01<fifo>";           // a FIFO
inline std::string LinkTo(const std::string& target) { return "\x01<link>" + target; }       // a symbolic link
inline std::string HardLinkTo(const std::string& target) { return "\x01<hard>" + target; }  // a second name
// A lock file with the text, held while the program runs by another open
// file of it, as another run holds it.
inline std::string HeldLock(const std::string& text) { return "\x01<held>" + text; }

inline bool IsMark(const std::string& bytes) { return !bytes.empty() && bytes[0] == '\x01'; }
inline bool HasMark(const std::string& bytes, const std::string& mark) { return bytes.rfind(mark, 0) == 0; }

struct ProgramRow {
    std::string name;
    std::string program;
    std::map<std::string, std::string> files;
    int status;
    std::string file;
    long line;
    std::string fragment;
    Launch launch = Launch::InProcess;
    bool writesNothing = false;
    // In process only: no file may grow beyond this many bytes (0: no
    // limit), as on a full disk; see FileSizeLimitHolds.
    long fileSizeLimit = 0;
};

// While it lives, a write that would make a file larger than the given
// number of bytes fails with EFBIG (RLIMIT_FSIZE, its signal ignored), as a
// write to a full disk fails.  Only the soft limit is lowered, so it is
// raised again at the end without privileges.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) {
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = (saved_.rlim_max == RLIM_INFINITY || lowered.rlim_cur <= saved_.rlim_max) &&
               ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (set_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
    void (*previous_)(int) = SIG_DFL;
};

// Whether a FileSizeLimit stops writes here (the limit can be set, and the
// file system of the scratch directories keeps to it).
inline bool FileSizeLimitHolds() {
    const WorkingDirectory dir("limit");
    const int fd = ::open("probe", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string bytes(200, 'x');
    ssize_t written = -1;
    bool set = false;
    {
        const FileSizeLimit limit(100);
        set = limit.Set();
        if (set) written = ::write(fd, bytes.data(), bytes.size());
    }
    ::close(fd);
    return set && written >= 0 && written < static_cast<ssize_t>(bytes.size());
}

// The files of the directory, by name: the bytes of a regular file, the
// target of a link, the kind of anything else (console.out and errors.out
// of a process run left out).
inline std::map<std::string, std::string> DirectoryState() {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        const std::string name = entry.path().lexically_relative(".").string();
        if (name == "console.out" || name == "errors.out") continue;
        if (entry.is_symlink()) state[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) state[name] = Text(entry.path());
        else state[name] = entry.is_directory() ? "directory" : "other";
    }
    return state;
}

// Holds the lock files of the HeldLock rows.
class HeldLocks {
public:
    ~HeldLocks() {
        for (const int fd : fds_) ::close(fd);
    }
    void Hold(const std::string& name, const std::string& text) {
        WriteBytes(name, text);
        const int fd = ::open(name.c_str(), O_RDWR);
        ASSERT_GE(fd, 0) << name;
        fds_.push_back(fd);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name;
    }

private:
    std::vector<int> fds_;
};

// Runs the row in a fresh working directory and checks its outcome, and
// what holds for every run: no crash, exactly one failure line after a
// failure, none after a complete run, no nan or inf in the report (but in
// echoes of input lines), no scratch file and no lock file left after a
// complete run, a report that is a regular file of its own, no lock file
// left after a failure (but one that another run holds), and every file of
// the row that the program does not write under its own names (inputs, the
// targets of links) unchanged.
inline void CheckProgramRow(const ProgramRow& row) {
    SCOPED_TRACE(row.program + ": " + row.name);
    const WorkingDirectory dir("robust");
    WriteDataSet();
    HeldLocks locks;
    bool lockHeld = false;
    for (const auto& [name, bytes] : row.files) {
        if (const auto parent = fs::path(name).parent_path(); !parent.empty()) fs::create_directories(parent);
        if (bytes == Missing) fs::remove(name);
        else if (!IsMark(bytes)) WriteBytes(name, bytes);
    }
    for (const auto& [name, bytes] : row.files) {
        if (!IsMark(bytes) || bytes == Missing) continue;
        fs::remove(name);
        if (bytes == Fifo) {
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0) << name;
        } else if (HasMark(bytes, "\x01<link>")) {
            fs::create_symlink(bytes.substr(7), name);
        } else if (HasMark(bytes, "\x01<hard>")) {
            fs::create_hard_link(bytes.substr(7), name);
        } else if (HasMark(bytes, "\x01<held>")) {
            locks.Hold(name, bytes.substr(7));
            lockHeld = true;
        }
    }
    const auto before = row.writesNothing ? DirectoryState() : std::map<std::string, std::string>{};
    std::vector<std::string> absentTargets;
    for (const auto& [name, bytes] : row.files)
        if (HasMark(bytes, "\x01<link>") && !Exists(fs::path(name).parent_path() / bytes.substr(7)))
            absentTargets.push_back(bytes.substr(7));
    ProgramRun run;
    if (row.launch != Launch::InProcess) {
        run = RunAsProcess(row.program, row.launch);
    } else if (row.fileSizeLimit > 0) {
        const FileSizeLimit limit(row.fileSizeLimit);
        ASSERT_TRUE(limit.Set());
        run = RunInProcess(row.program);
    } else {
        run = RunInProcess(row.program);
    }
    for (const auto& target : absentTargets)
        EXPECT_FALSE(Exists(target)) << "the run wrote through a link to '" << target << "'";
    EXPECT_EQ(run.status, row.status) << run.errors << run.console.substr(0, 3000);
    if (row.writesNothing) {
        EXPECT_TRUE(DirectoryState() == before) << "the run changed the directory";
    }
    const std::string report = row.program + ".prt";
    for (const auto& [name, bytes] : row.files) {
        if (IsMark(bytes) || name == report || name == "xyz.tmp" || name == "der.tmp" || name == "orbit.lock")
            continue;
        EXPECT_EQ(Text(name), bytes) << "the run changed '" << name << "', a file that is not its own";
    }
    if (!lockHeld) {
        EXPECT_FALSE(Exists("orbit.lock")) << "the run leaves no lock file";
    }
    // The report echoes some input lines (the element set); only a line that
    // is not such an echo counts.
    for (const std::string& line : Lines(run.report)) {
        if (!HoldsNonFinite(line)) continue;
        bool echoed = false;
        for (const auto& [name, bytes] : row.files) echoed = echoed || bytes.find(line) != std::string::npos;
        EXPECT_TRUE(echoed) << "a report line with a non-finite number: " << line;
    }
    // Standard error holds the run's warnings, each also on the console,
    // then after a failure its one failure line.
    std::vector<std::string> failureLines;
    for (const std::string& line : Lines(run.errors)) {
        const std::string warning = row.program + ": warning: ";
        if (line.rfind(warning, 0) != 0) {
            failureLines.push_back(line);
            continue;
        }
        EXPECT_NE(("\n" + run.console).find("\n" + line.substr(row.program.size() + 2) + "\n"), std::string::npos)
            << "the warning on the console as well: " << line;
    }
    if (row.status == 0) {
        EXPECT_TRUE(failureLines.empty()) << "only warnings on standard error:\n" << run.errors;
        if (row.fragment.rfind("warning: ", 0) == 0) {
            EXPECT_NE(run.errors.find(row.program + ": " + row.fragment), std::string::npos)
                << "the warning on standard error:\n" << run.errors;
        }
        EXPECT_NE(run.console.find(row.fragment), std::string::npos) << run.console.substr(0, 3000);
        EXPECT_FALSE(run.positionsLeft) << "a complete run deletes xyz.tmp";
        EXPECT_FALSE(run.partialsLeft) << "a complete run deletes der.tmp";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report))) << "the report is a regular file";
        return;
    }
    ASSERT_EQ(failureLines.size(), 1u) << "exactly one failure line:\n" << run.errors;
    EXPECT_EQ(Lines(run.errors).back(), failureLines[0]) << "the failure line last";
    const std::string& failure = failureLines[0];
    EXPECT_EQ(failure.rfind(row.program + ": ", 0), 0u) << failure;
    EXPECT_NE(failure.find(row.fragment), std::string::npos) << failure;
    if (row.status != 1) {
        EXPECT_NE(failure.find("(I/O error " + std::to_string(row.status) + ")"), std::string::npos) << failure;
        EXPECT_NE(failure.find("file '" + row.file + "'"), std::string::npos) << failure;
        if (row.line > 0) {
            EXPECT_NE(failure.find("', line " + std::to_string(row.line) + ": "), std::string::npos) << failure;
        } else if (row.line == 0) {
            EXPECT_NE(failure.find("file '" + row.file + "': "), std::string::npos) << failure;
        }
    }
}

}  // namespace robust
