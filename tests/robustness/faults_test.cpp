// Faults around the runs, with the built programs started as a user starts
// them (each under a time limit, so that a hang fails instead of blocking):
// a report or scratch file that cannot be written (a full disk), a console
// that cannot be written, files of other kinds under the names of the run's
// own files, inputs that are no regular files, a second run in the
// directory, scratch files left by an earlier crashed run, and a fit that
// diverges.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/robustness/fixtures.h"

namespace {

namespace fs = robust::fs;
using robust::Joined;
using robust::RunOutcome;

// The one failure line of a run.
void ExpectFailureLine(const RunOutcome& run, const std::string& program, int status, const std::string& fragment) {
    EXPECT_EQ(run.status, status) << run.errors;
    const auto lines = robust::Lines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_EQ(lines[0].rfind(program + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(fragment), std::string::npos) << lines[0];
}

TEST(RunFaults, CompleteRunsLeaveOnlyTheReport) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("complete");
        robust::WriteDataSet();
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(fs::exists("xyz.tmp"));
        EXPECT_FALSE(fs::exists("der.tmp"));
        const std::string report = robust::Text(program + ".prt");
        EXPECT_FALSE(report.empty());
        EXPECT_FALSE(robust::HoldsNonFinite(report)) << report;
    }
}

// A console that cannot be written: its failed writes do not stop the run,
// which completes the report (the report of a clean run, byte for byte, and
// without a line of the console in it) and then says why the console
// failed, with status 101.  Closed, standard output would take the number
// of the first file the run opens, and the console text would go into that
// file, without ProtectStandardStreams; on a broken pipe (kovarin | head -1)
// the program would end by SIGPIPE with an empty report.
TEST(RunFaults, ConsoleThatCannotBeWritten) {
    struct Row {
        std::string name;
        robust::Launch launch;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"standard output on a full device", robust::Launch::StdoutFull, "write failed (the report @.prt is complete)"},
        {"standard output closed", robust::Launch::StdoutClosed,
         "write failed (standard output was closed when the run began; the report @.prt is complete)"},
        {"standard output a pipe whose reader has gone", robust::Launch::StdoutBrokenPipe,
         "write failed (broken pipe: the program that read standard output has ended; the report @.prt is "
         "complete)"},
    };
    for (const auto& row : rows) {
        for (const std::string program : {"kovarin", "tessoma"}) {
            SCOPED_TRACE(program + ": " + row.name);
            const robust::WorkingDirectory dir("console");
            robust::WriteDataSet();
            const robust::ProgramRun clean = robust::RunInProcess(program);
            ASSERT_EQ(clean.status, 0) << clean.errors;
            fs::remove(program + ".prt");
            const robust::ProgramRun run = robust::RunAsProcess(program, row.launch);
            std::string reason = row.reason;
            reason.replace(reason.find('@'), 1, program);
            ExpectFailureLine({run.status, false, run.console, run.errors}, program, 101,
                              "write failed: file 'standard output': " + reason + " (I/O error 101)");
            EXPECT_EQ(run.report, clean.report) << "the report is complete, and only the report";
            EXPECT_FALSE(robust::Exists("orbit.lock"));
        }
    }
}

// Files that stand under the fixed names of a run's own files: each is
// replaced by a regular file of the run, and the file a link leads to is
// not written (CheckProgramRow: the targets keep their bytes, a missing
// target is not created).  As processes, under a time limit: a FIFO opened
// for writing would wait for a reader.
TEST(RunFaults, ForeignFilesUnderTheFixedNames) {
    const std::string precious = "a file of the user outside the run\n";
    const robust::Launch process = robust::Launch::Process;
    const std::vector<robust::ProgramRow> rows = {
        {"report a link to a file", "kovarin",
         {{"keep/precious.txt", precious}, {"kovarin.prt", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"report a link to a file that does not exist", "kovarin", {{"kovarin.prt", robust::LinkTo("keep/new.txt")}},
         0, "", 0, "", process},
        {"report a link to /dev/full", "kovarin", {{"kovarin.prt", robust::LinkTo("/dev/full")}}, 0, "", 0, "",
         process},
        {"report a second name of a file", "kovarin",
         {{"keep/precious.txt", precious}, {"kovarin.prt", robust::HardLinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"report a FIFO", "kovarin", {{"kovarin.prt", robust::Fifo}}, 0, "", 0, "", process},
        {"xyz.tmp a link to a file", "kovarin",
         {{"keep/precious.txt", precious}, {"xyz.tmp", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "", process},
        {"xyz.tmp a FIFO", "kovarin", {{"xyz.tmp", robust::Fifo}}, 0, "", 0, "", process},
        {"der.tmp a link to a file", "kovarin",
         {{"keep/precious.txt", precious}, {"der.tmp", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "", process},
        {"der.tmp a link to a file that does not exist", "kovarin", {{"der.tmp", robust::LinkTo("keep/new.tmp")}}, 0,
         "", 0, "", process},
        {"der.tmp a second name of a file", "kovarin",
         {{"keep/precious.txt", precious}, {"der.tmp", robust::HardLinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"the lock file a link to a file", "kovarin",
         {{"keep/precious.txt", precious}, {"orbit.lock", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"the lock file a FIFO", "kovarin", {{"orbit.lock", robust::Fifo}}, 0, "", 0, "", process},
        {"tessoma: report a link to a file", "tessoma",
         {{"keep/precious.txt", precious}, {"tessoma.prt", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"tessoma: xyz.tmp (the grid file too) a link to a file", "tessoma",
         {{"keep/precious.txt", precious}, {"xyz.tmp", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "", process},
        {"report a directory", "kovarin", {{"kovarin.prt/file", "in a directory of the report's name\n"}}, 5,
         "kovarin.prt", 0, "open failed: file 'kovarin.prt': access denied (a directory, not a file)", process},
        {"the comparison CSV a link to a file", "kovarin",
         {{"keep/precious.txt", precious}, {"kovarin.csv", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"the summary a directory", "kovarin", {{"kovarin.json/file", "in a directory of the summary's name\n"}}, 5,
         "kovarin.json", 0, "open failed: file 'kovarin.json': access denied (a directory, not a file)", process},
        {"tessoma: the SP3 file a link to a file", "tessoma",
         {{"keep/precious.txt", precious}, {"tessoma.sp3", robust::LinkTo("keep/precious.txt")}}, 0, "", 0, "",
         process},
        {"tessoma: the residual CSV a FIFO", "tessoma", {{"tessoma_residuals.csv", robust::Fifo}}, 0, "", 0, "",
         process},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

// Inputs that are no regular files once their links are followed: refused
// at once with what they are, without a read (a FIFO would wait for a
// writer for ever, /dev/zero give zeros without end); an ERP file keeps its
// tolerance (a warning, its values 0).  Links to regular files are
// followed; a loop of links is a path problem.  As processes, under a time
// limit.
TEST(RunFaults, InputsThatAreNoRegularFiles) {
    const robust::Launch process = robust::Launch::Process;
    const std::string notRegular = "access denied (a FIFO, not a regular file)";
    const std::string device = "access denied (a character device, not a regular file)";
    const std::string loop = "path not found (a loop of symbolic links)";
    const std::string sp3 = Joined(robust::Sp3Lines);
    const std::vector<robust::ProgramRow> rows = {
        {"settings file a FIFO", "kovarin", {{"kovarin.ini", robust::Fifo}}, 5, "kovarin.ini", 0,
         "open failed: file 'kovarin.ini': " + notRegular, process},
        {"tessoma: settings file a FIFO", "tessoma", {{"tessoma.ini", robust::Fifo}}, 5, "tessoma.ini", 0, notRegular,
         process},
        {"file with elements a link to /dev/zero", "kovarin", {{"elements.txt", robust::LinkTo("/dev/zero")}}, 5,
         "elements.txt", 0, device, process},
        {"file with elements a FIFO", "tessoma", {{"elements.txt", robust::Fifo}}, 5, "elements.txt", 0, notRegular,
         process},
        {"fitting SP3 file a FIFO", "kovarin", {{"fit.sp3", robust::Fifo}}, 5, "fit.sp3", 0, notRegular, process},
        {"comparison SP3 file a link to /dev/zero", "kovarin", {{"cmp.sp3", robust::LinkTo("/dev/zero")}}, 5,
         "cmp.sp3", 0, device, process},
        {"fitting ERP file a FIFO: a warning, values 0", "kovarin", {{"fit.erp", robust::Fifo}}, 0, "", 0,
         "warning: ERP file 'fit.erp' not used (" + notRegular + "): xp, yp and UT1-UTC are taken as 0", process},
        {"comparison ERP file a link to /dev/zero: a warning", "kovarin", {{"cmp.erp", robust::LinkTo("/dev/zero")}},
         0, "", 0, "warning: ERP file 'cmp.erp' not used (" + device + ")", process},
        {"tessoma: ERP file of the fit and the grids a link to /dev/zero", "tessoma",
         {{"fit.erp", robust::LinkTo("/dev/zero")}}, 0, "", 0, "warning: ERP file 'fit.erp' not used (" + device + ")",
         process},
        {"SP3 file a loop of links", "kovarin",
         {{"fit.sp3", robust::LinkTo("loop.sp3")}, {"loop.sp3", robust::LinkTo("fit.sp3")}}, 3, "fit.sp3", 0,
         "open failed: file 'fit.sp3': " + loop, process},
        {"file with elements a link to itself", "kovarin", {{"elements.txt", robust::LinkTo("elements.txt")}}, 3,
         "elements.txt", 0, loop, process},
        {"ERP file a loop of links: a warning", "kovarin",
         {{"fit.erp", robust::LinkTo("loop.erp")}, {"loop.erp", robust::LinkTo("fit.erp")}}, 0, "", 0,
         "warning: ERP file 'fit.erp' not used (" + loop + ")", process},
        {"SP3 file a link to a regular file: followed", "kovarin",
         {{"data/fit.sp3", sp3}, {"fit.sp3", robust::LinkTo("data/fit.sp3")}}, 0, "", 0, "PT01 -17003.887433",
         process},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

// One run at a time in a working directory: a run that finds the lock of
// the directory held is refused with one line and status 5 before it
// writes anything (CheckProgramRow compares the whole directory before and
// after), in process and as a process.  A lock file without a lock (left
// by a killed run: the kernel released its lock) is taken over.
TEST(RunFaults, OneRunAtATimeInADirectory) {
    const std::string holder = "tessoma, process 4242\n";
    const std::string refused =
        "lock failed: file 'orbit.lock': access denied (the working directory is in use by another run: tessoma, "
        "process 4242): run one program at a time in a directory, or give each run its own (I/O error 5)";
    const std::map<std::string, std::string> held = {{"orbit.lock", robust::HeldLock(holder)},
                                                     {"kovarin.prt", "the report of the run that holds the lock\n"},
                                                     {"xyz.tmp", "its scratch file\n"}};
    const std::vector<robust::ProgramRow> rows = {
        {"the lock held by another run", "kovarin", held, 5, "orbit.lock", 0, refused, robust::Launch::InProcess,
         true},
        {"the lock held by another run, as a process", "kovarin", held, 5, "orbit.lock", 0, refused,
         robust::Launch::Process, true},
        {"tessoma: the lock held by another run", "tessoma", {{"orbit.lock", robust::HeldLock(holder)}}, 5,
         "orbit.lock", 0, refused, robust::Launch::InProcess, true},
        {"the lock held, its file empty", "kovarin", {{"orbit.lock", robust::HeldLock("")}}, 5, "orbit.lock", 0,
         "access denied (the working directory is in use by another run): run one program at a time",
         robust::Launch::InProcess, true},
        {"a lock file left by a killed run: taken over", "kovarin", {{"orbit.lock", "kovarin, process 99999\n"}}, 0,
         "", 0, ""},
        {"an empty lock file: taken over", "tessoma", {{"orbit.lock", ""}}, 0, "", 0, ""},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

// Two kovarin runs of the bundled example side by side in one directory.
// The first is held on its console (a pipe that is not read after its
// first bytes, which the program writes only once it holds the lock, and
// the example's console is far larger than the pipe holds), so it is alive
// for certain while the second starts: the second is refused.  Then
// the first is killed with SIGKILL, leaving its lock file behind, and a
// third run completes and removes it.
TEST(RunFaults, SecondRunRefusedAndAKilledRunDoesNotBlock) {
    const fs::path examples = fs::path(ORBIT_SOURCE_DIR) / "examples";
    if (!fs::exists(examples / "kovarin.ini")) GTEST_SKIP() << "no bundled example";
    const robust::WorkingDirectory dir("killed");
    for (const auto& entry : fs::directory_iterator(examples)) fs::copy(entry.path(), entry.path().filename());

    const std::string program = (robust::BinaryDir() / "kovarin").string();
    const std::string directory = dir.Path().string();
    int console[2];
    ASSERT_EQ(::pipe(console), 0);
#ifdef F_SETPIPE_SZ
    ::fcntl(console[1], F_SETPIPE_SZ, 4096);  // the smallest pipe, wherever pages are larger
#endif
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::close(console[0]);
        ::dup2(console[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), "kovarin", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(console[1]);
    char byte = 0;
    ASSERT_EQ(::read(console[0], &byte, 1), 1) << "the first run writes its console";

    const RunOutcome second = robust::RunProgram(dir.Path(), "kovarin");
    ExpectFailureLine(second, "kovarin", 5,
                      "lock failed: file 'orbit.lock': access denied (the working directory is in use by another "
                      "run: kovarin, process " + std::to_string(first) + ")");

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(first, &raw, 0), first);
    ::close(console[0]);
    EXPECT_TRUE(WIFSIGNALED(raw));
    EXPECT_EQ(robust::Text("orbit.lock"), "kovarin, process " + std::to_string(first) + "\n")
        << "the killed run leaves its lock file";

    const RunOutcome third = robust::RunProgram(dir.Path(), "kovarin");
    EXPECT_EQ(third.status, 0) << third.errors;
    EXPECT_EQ(third.errors, "");
    EXPECT_NE(robust::Text("kovarin.prt").find(" to prognoz and to compare positions in metr"), std::string::npos);
    EXPECT_FALSE(robust::Exists("orbit.lock"));
    EXPECT_FALSE(robust::Exists("xyz.tmp"));
    EXPECT_FALSE(robust::Exists("der.tmp"));
}

// A full disk, as a limit on the size of files: the file that cannot grow
// is named with a failed write (101).  der.tmp: under a limit of 500 bytes
// (above xyz.tmp) its record 2 is still in the buffer when the file is
// positioned for record 3, and it is that write that fails, not the
// positioning.
TEST(RunFaults, FullDisk) {
    if (!robust::FileSizeLimitHolds()) GTEST_SKIP() << "a limit on the size of files does not hold here";
    // The data set writes xyz.tmp of 441 bytes, der.tmp of 4 records of 340
    // bytes and a report of some 6 kB.
    auto row = [](const std::string& name, const std::string& program, long limit, const std::string& file,
                  const std::string& fragment) {
        return robust::ProgramRow{name, program, {}, 101, file, 0, fragment, robust::Launch::InProcess, false, limit};
    };
    const std::string limit = " (the limit on the size of files is reached: ulimit -f) (I/O error 101)";
    const std::vector<robust::ProgramRow> rows = {
        row("der.tmp", "kovarin", 500, "der.tmp", "write failed: file 'der.tmp': write failed at record 2" + limit),
        row("tessoma: der.tmp", "tessoma", 500, "der.tmp", "write failed: file 'der.tmp': write failed at record 2"),
        row("xyz.tmp", "kovarin", 200, "xyz.tmp", "write failed: file 'xyz.tmp': write failed" + limit),
        row("the report", "kovarin", 1500, "kovarin.prt", "write failed: file 'kovarin.prt': write failed" + limit),
        row("tessoma: the report", "tessoma", 1500, "tessoma.prt", "write failed: file 'tessoma.prt': write failed"),
        // The line of the lock file is cut after its first byte: the run
        // stops before it begins, and removes the file (CheckProgramRow).
        row("the lock file", "kovarin", 1, "orbit.lock", "write failed: file 'orbit.lock': write failed" + limit),
    };
    for (const auto& r : rows) robust::CheckProgramRow(r);
}

// program as RunProgram starts it, under `ulimit -f blocks` (blocks of 512
// bytes in a POSIX sh, of 1024 in bash), standard output to /dev/null and
// standard error into a pipe, which the limit does not cut.  SIGXFSZ has
// its default action when the program starts, as from a login shell.
RunOutcome RunUnderFileSizeLimit(const fs::path& dir, const std::string& program, int blocks) {
    const std::string command = "cd '" + dir.string() + "' && ulimit -f " + std::to_string(blocks) +
                                " && exec timeout -k 5 60 '" + (robust::BinaryDir() / program).string() +
                                "' 2>&1 >/dev/null </dev/null";
    void (*const previous)(int) = std::signal(SIGXFSZ, SIG_DFL);
    RunOutcome run;
    run.status = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r"); pipe != nullptr) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.errors.append(buffer, got);
        const int raw = ::pclose(pipe);
        run.signalled = raw == -1 || !WIFEXITED(raw);
        run.status = run.signalled ? -1 : WEXITSTATUS(raw);
    }
    std::signal(SIGXFSZ, previous);
    return run;
}

// A limit on the size of files set by the user (ulimit -f) is met as a full
// disk: one failure line naming the file that cannot grow, status 101, and
// no lock file left, instead of an end by SIGXFSZ without a word.  A limit
// of 0 stops the first write, the line of orbit.lock itself; 3 blocks (1.5
// or 3 kB) hold the scratch files of the data set but not its report.
TEST(RunFaults, FileSizeLimitOfTheUser) {
    struct Row {
        std::string program;
        int blocks;
        std::string file;
    };
    const std::vector<Row> rows = {
        {"kovarin", 0, "orbit.lock"},
        {"kovarin", 3, "kovarin.prt"},
        {"tessoma", 3, "tessoma.prt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program + ", ulimit -f " + std::to_string(row.blocks));
        const robust::WorkingDirectory dir("fsizelimit");
        robust::WriteDataSet();
        const RunOutcome run = RunUnderFileSizeLimit(dir.Path(), row.program, row.blocks);
        EXPECT_FALSE(run.signalled) << run.errors;
        ExpectFailureLine(run, row.program, 101,
                          "write failed: file '" + row.file +
                              "': write failed (the limit on the size of files is reached: ulimit -f) (I/O error 101)");
        EXPECT_FALSE(robust::Exists("orbit.lock")) << "the failed run leaves no lock file";
    }
}

TEST(RunFaults, ReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "run as root: a read-only directory does not stop writes";
    const robust::WorkingDirectory dir("readonly");
    robust::WriteDataSet();
    // The file that takes standard error is there before the directory
    // becomes read-only, and stays writable itself.
    robust::WriteBytes("errors.out", "");
    fs::permissions(dir.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin", 60, "/dev/null");
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.status, 5) << run.errors;
    EXPECT_NE(run.errors.find("open failed: file 'orbit.lock': access denied (I/O error 5)"), std::string::npos)
        << run.errors;
}

TEST(RunFaults, SettingsFileThatIsADirectory) {
    const robust::WorkingDirectory dir("settingsdir");
    fs::create_directory("kovarin.ini");
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin");
    ExpectFailureLine(run, "kovarin", 5, "open failed: file 'kovarin.ini': access denied (a directory, not a file)");
}

// A run that stopped half-way leaves xyz.tmp and der.tmp behind; the next
// run replaces them (it does not append to them) and gives the report of a
// clean run.
TEST(RunFaults, StaleScratchFilesOfACrashedRun) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("stale");
        robust::WriteDataSet();
        const RunOutcome clean = robust::RunProgram(dir.Path(), program);
        ASSERT_EQ(clean.status, 0) << clean.errors;
        const std::string cleanReport = robust::Text(program + ".prt");

        robust::WriteBytes("xyz.tmp", "56232.0000000000 1 2 3 0 0 0\n" + robust::BinaryJunk());
        robust::WriteBytes("der.tmp", robust::BinaryJunk(3400));
        const RunOutcome again = robust::RunProgram(dir.Path(), program);
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(robust::Text(program + ".prt"), cleanReport);
        EXPECT_FALSE(fs::exists("xyz.tmp"));
        EXPECT_FALSE(fs::exists("der.tmp"));
    }
}

// Observations that no bound orbit passes: the position jumps across the
// geocentre in five minutes and stays on the far side.  The fit follows them to an unbound state and
// stops there with the message of the elements, without a nan in the
// report.
TEST(RunFaults, DivergingFitStopsWithAMessage) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("diverge");
        robust::WriteDataSet();
        robust::WriteBytes("fit.sp3", Joined({robust::Sp3Lines[0], "*  2012 11  1  0  0  0.00000000",
                                              "PT01 -16851.871939   2781.596914  24169.753071",
                                              "*  2012 11  1  0  5  0.00000000",
                                              "PT01  16851.871939  -2781.596914 -24169.753071",
                                              "*  2012 11  1  0 10  0.00000000",
                                              "PT01  17171.402685  -1364.987730 -24066.224411",
                                              "*  2012 11  1  0 15  0.00000000",
                                              "PT01  17354.014247   -665.650007 -23964.503115"}));
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        ExpectFailureLine(run, program, 1, "orbit outside the domain of the models: ");
        const std::string report = robust::Text(program + ".prt");
        EXPECT_NE(report.find(" iteration number   4"), std::string::npos) << "four iterations before the refusal";
        EXPECT_FALSE(robust::HoldsNonFinite(report)) << report;
        EXPECT_FALSE(robust::HoldsNonFinite(run.console));
    }
}

// kovarin's initial orbit from a two-line set that gives no finite state
// (eccentricity 0.9999999): refused before the state reaches the report
// (it wrote nan into the report's state lines).
TEST(RunFaults, TwoLineSetWithoutAFiniteState) {
    const robust::WorkingDirectory dir("twoline");
    robust::WriteDataSet();
    robust::WriteBytes("elements.txt",
                       Joined({"TESTSAT", robust::ElementLines[1],
                               "2 99901  56.0000 120.0000 9999000  10.0000 359.9000  1.70000000  1004"}));
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin");
    ExpectFailureLine(run, "kovarin", 1, "gives no finite position and velocity at its epoch");
    EXPECT_FALSE(robust::HoldsNonFinite(robust::Text("kovarin.prt"))) << robust::Text("kovarin.prt");
}

// tessoma's grid lines are read after the fit; a bad one still stops the
// run with its line.
TEST(RunFaults, TessomaGridLineAfterTheFit) {
    const robust::WorkingDirectory dir("grid");
    robust::WriteDataSet();
    robust::WriteBytes("tessoma.ini", Joined(robust::With(robust::TessomaSettings, 8, "2012 13  1  0  0  0")));
    const RunOutcome run = robust::RunProgram(dir.Path(), "tessoma");
    ExpectFailureLine(run, "tessoma", 106, "file 'tessoma.ini', line 9: invalid numeric format (begin of the grid");
    EXPECT_NE(robust::Text("tessoma.prt").find(" iteration number   4"), std::string::npos)
        << "the report keeps what was written";
}

// A fit that ran through its four iterations but plainly failed: the
// bundled example with its element set dated ten days late (the two-line
// propagation then starts thousands of kilometres off, and the iterations
// end with an RMS of thousands of kilometres).  The report holds the whole
// fit and the reason; the run ends with one line and status 1, without a
// prediction or table made from that orbit.
TEST(RunFaults, PlainlyFailedFitEndsWithAMessage) {
    const fs::path examples = fs::path(ORBIT_SOURCE_DIR) / "examples";
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("failed_fit");
        fs::copy(examples, dir.Path(), fs::copy_options::recursive);
        std::vector<std::string> elements = robust::Lines(robust::Text("elements.txt"));
        ASSERT_GE(elements.size(), 3u);
        elements[1].replace(18, 14, "20070.75000000");
        robust::WriteBytes("elements.txt", Joined(elements));
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        ExpectFailureLine(run, program, 1, "stopped: the fit failed: the RMS after iteration 4 is ");
        EXPECT_NE(run.errors.find(" m, above 1000 m: the orbit found does not fit the observations; check the "
                                  "element set"),
                  std::string::npos)
            << run.errors;
        const std::string report = robust::Text(program + ".prt");
        EXPECT_NE(report.find(" iteration number   4"), std::string::npos);
        EXPECT_NE(report.find("\n the fit failed: the RMS after iteration 4 is "), std::string::npos);
        EXPECT_EQ(report.find("to prognoz"), std::string::npos) << "no prediction from a failed fit";
        EXPECT_EQ(report.find("to restore positions"), std::string::npos) << "no table from a failed fit";
    }
}

// Fits of one to four positions in both models, through both programs.
// Fewer coordinates than unknowns (one or two positions for the seven of
// the classic model, up to three for the eleven of the precise one) are
// not fitted: status 1, the reason on standard error, and a report that
// ends with it; the pseudo-inverse would have returned a minimum-norm
// orbit through the points with an RMS of 0.  Enough positions fit; four
// in 15 minutes in the precise model leave Bs to the rank decision, which
// holds it at its start value and says so on the console, in the report
// and among the summary's notes.
TEST(RunFaults, FitsOfFewPositions) {
    struct Row {
        std::size_t epochs;
        bool precise;
        int status;
        std::string fragment;  // of the failure line, or of the console
    };
    const std::string classic = " unknowns of the classic model: fewer coordinates than unknowns determine no orbit "
                                "(at least 3 positions are needed)";
    const std::string precise = " unknowns of the precise model: fewer coordinates than unknowns determine no orbit "
                                "(at least 4 positions are needed)";
    const std::string bs = "warning: the fit does not determine Bs: the rank decision dropped it in every iteration "
                           "(the other unknowns explain its partials, or it has none), so it keeps its start value "
                           "0 km/s^2; fit a longer arc";
    const std::vector<Row> rows = {
        {1, false, 1, "the fit has 1 position of the object (3 coordinates) for the 7" + classic},
        {2, false, 1, "the fit has 2 positions of the object (6 coordinates) for the 7" + classic},
        {3, false, 0, " RMS after each iteration (m): "},
        {1, true, 1, "the fit has 1 position of the object (3 coordinates) for the 11" + precise},
        {2, true, 1, "the fit has 2 positions of the object (6 coordinates) for the 11" + precise},
        {3, true, 1, "the fit has 3 positions of the object (9 coordinates) for the 11" + precise},
        {4, true, 0, bs},
    };
    for (const std::string program : {"kovarin", "tessoma"})
        for (const Row& row : rows) {
            const std::string name = program + ", " + std::to_string(row.epochs) + " epochs, " +
                                     (row.precise ? "precise" : "classic");
            const std::vector<std::string>& settings =
                program == "kovarin" ? robust::KovarinSettings : robust::TessomaSettings;
            std::map<std::string, std::string> files = {
                {"fit.sp3", Joined(robust::FirstEpochs(row.epochs))},
                {"elements.txt", Joined(robust::CloseElementLines)},
            };
            if (row.precise) files[program + ".ini"] = Joined(robust::With(settings, settings.size(), "model precise"));
            robust::CheckProgramRow({name, program, files, row.status, "", 0,
                                     row.status == 0 ? row.fragment : "stopped: the fit failed: " + row.fragment});

            // The report and the summary of the same run.
            SCOPED_TRACE(name);
            const robust::WorkingDirectory dir("few");
            robust::WriteDataSet();
            for (const auto& [file, bytes] : files) robust::WriteBytes(file, bytes);
            const robust::ProgramRun run = robust::RunInProcess(program);
            const std::vector<std::string> report = robust::Lines(run.report);
            ASSERT_FALSE(report.empty());
            if (row.status != 0) {
                EXPECT_EQ(report.back(), " the fit failed: " + row.fragment) << "the report ends with the reason";
                EXPECT_EQ(run.report.find(" iteration number"), std::string::npos) << "no iteration";
                EXPECT_NE(run.errors.find("; give fitting SP3 files with more epochs of the object"),
                          std::string::npos)
                    << run.errors;
                continue;
            }
            // The classic model's four iterations; the precise model's until
            // the corrections settle.
            EXPECT_NE(run.report.find(row.precise ? " iteration number   2" : " iteration number   4"),
                      std::string::npos);
            const std::string json = robust::Text(program + ".json");
            if (row.precise) {
                EXPECT_NE(run.report.find("\n" + bs + "\n"), std::string::npos) << "the warning in the report";
                EXPECT_NE(json.find("\"" + bs + "\""), std::string::npos) << "the warning among the notes:\n" << json;
            } else {
                EXPECT_EQ(run.console.find("warning: the fit"), std::string::npos) << run.console;
            }
        }
}

}  // namespace
