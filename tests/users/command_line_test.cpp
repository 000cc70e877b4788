// The command line of kovarin and tessoma as a user meets it: --help and
// --version answer without touching the working directory, a DIR runs
// there, --quiet leaves the console to the warnings and the summary,
// --strict ends a warned run with its own status, ORBIT_THREADS is checked
// before anything is read, and anything else is refused with the usage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/common/command_line.h"
#include "tests/users/process.h"

namespace {

struct ArgumentCase {
    std::string arguments;  // shell words
    int status;
    std::string out;        // expected at the start of standard output ("" : empty)
    std::string errors;     // expected in standard error ("" : empty)
    bool usage;             // the usage follows on standard error
    const char* why;
};

class CommandLine : public ::testing::TestWithParam<std::string> {};

// ORBIT_THREADS for the programs started while it lives.
class ThreadsVariable {
public:
    explicit ThreadsVariable(const char* value) {
        if (const char* old = std::getenv("ORBIT_THREADS")) {
            old_ = old;
            had_ = true;
        }
        Set(value);
    }
    ~ThreadsVariable() { Set(had_ ? old_.c_str() : nullptr); }
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;

private:
    static void Set(const char* value) {
        if (value != nullptr)
            setenv("ORBIT_THREADS", value, 1);
        else
            unsetenv("ORBIT_THREADS");
    }
    std::string old_;
    bool had_ = false;
};

TEST_P(CommandLine, AnswersHelpAndVersionAndRefusesEverythingElse) {
    const std::string program = GetParam();
    const std::string usage = "Usage: " + program + " [options] [DIR]\n";
    const int refused = orbitapp::UsageExitStatus;
    const ArgumentCase cases[] = {
        {"--help", 0, usage, "", false, "the usage on standard output"},
        {"--version", 0, program + " " + ORBIT_VERSION + "\n", "", false, "the project version"},
        {"-h", refused, "", program + ": unknown argument '-h'", true, "only the long form is known"},
        {"--loud", refused, "", program + ": unknown argument '--loud'", true, "an unknown option"},
        {"''", refused, "", "unknown argument ''", true, "an empty argument"},
        {"--help --version", refused, "", program + ": --help is given alone", true, "one question at a time"},
        {"--quiet --version", refused, "", program + ": --version is given alone", true, "nothing beside --version"},
        {". other", refused, "", "unknown argument 'other': one DIR only", true, "a second DIR"},
        {program + ".ini", refused, "", "'" + program + ".ini' is no directory: DIR is the directory that holds " +
             program + ".ini", true, "the settings file given for its directory"},
        {"--strict absent", 2, "", program + ": enter directory failed: file 'absent'", false, "no such directory"},
    };
    for (const auto& c : cases) {
        // The bundled example: had the program run, it would have written
        // its report.
        userstest::Scratch scratch("command_line");
        userstest::CopyExample(scratch.Path());
        const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.why << "\n" << run.errors;
        if (c.out.empty())
            EXPECT_EQ(run.console, "") << c.why;
        else
            EXPECT_EQ(run.console.substr(0, c.out.size()), c.out) << c.why;
        if (c.errors.empty())
            EXPECT_EQ(run.errors, "") << c.why;
        else
            EXPECT_NE(run.errors.find(c.errors), std::string::npos) << c.why << "\n" << run.errors;
        EXPECT_EQ(run.errors.find(usage) != std::string::npos, c.usage) << "the usage after a refusal: " << c.why;
        EXPECT_FALSE(userstest::fs::exists(scratch.Path() / (program + ".prt"))) << "no run: " << c.why;
        EXPECT_FALSE(userstest::fs::exists(scratch.Path() / "xyz.tmp")) << "no run: " << c.why;
    }
}

TEST_P(CommandLine, UsageNamesTheFilesTheOptionsAndTheKnobs) {
    const std::string program = GetParam();
    const std::string usage = orbitapp::UsageText(program);
    std::vector<std::string> words = {program + ".ini", program + ".prt", program + ".csv",
                                      program + "_residuals.csv", program + ".json", "xyz.tmp", "der.tmp",
                                      "orbit.lock", "ERP", "first 20", "DIR", "ORBIT_THREADS", "1 to 256",
                                      "ORBIT_ENV_CACHE", "--quiet", "--strict", "status 8", "status 64",
                                      "--help", "--version"};
    if (program == "tessoma") words.push_back("tessoma.sp3");
    for (const std::string& word : words) EXPECT_NE(usage.find(word), std::string::npos) << word;
    const std::string other = program == "kovarin" ? "tessoma" : "kovarin";
    for (const char* file : {".ini", ".prt", ".json", ".csv"})
        EXPECT_EQ(usage.find(other + file), std::string::npos) << "each program names its own files: " << file;
    // Lines fit an 80-column console.
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST_P(CommandLine, WithoutSettingsTheRunStopsWithoutAReport) {
    // An empty directory: the missing settings file stops the run with its
    // I/O code, before a report is created.
    const std::string program = GetParam();
    userstest::Scratch scratch("command_line_run");
    const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program);
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_NE(run.errors.find(program + ": open failed: file '" + program + ".ini'"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(userstest::fs::exists(scratch.Path() / (program + ".prt")));
}

TEST_P(CommandLine, QuietRunInADirectoryGiven) {
    // The example in a folder of the working directory: the run works
    // there; quiet, the console is the closing summary of the full console,
    // and the report is the full run's.
    const std::string program = GetParam();
    userstest::Scratch scratch("command_line_dir");
    const userstest::fs::path loud = scratch.Path() / "loud", quiet = scratch.Path() / "quiet";
    userstest::fs::create_directories(loud);
    userstest::fs::create_directories(quiet);
    userstest::CopyExample(loud);
    userstest::CopyExample(quiet);
    const ThreadsVariable threads("2");
    const userstest::Outcome full = userstest::RunProgram(scratch.Path(), program, "loud");
    const userstest::Outcome quietRun = userstest::RunProgram(scratch.Path(), program, "--quiet quiet");
    ASSERT_EQ(full.status, 0) << full.errors;
    ASSERT_EQ(quietRun.status, 0) << quietRun.errors;
    EXPECT_EQ(quietRun.errors, "");
    EXPECT_EQ(quietRun.console.rfind(" summary of the run (" + program + ".json)\n", 0), 0u) << quietRun.console;
    ASSERT_LT(quietRun.console.size(), full.console.size());
    EXPECT_EQ(full.console.substr(full.console.size() - quietRun.console.size()), quietRun.console);
    EXPECT_EQ(userstest::Text(quiet / (program + ".prt")), userstest::Text(loud / (program + ".prt")));
    EXPECT_FALSE(userstest::fs::exists(scratch.Path() / (program + ".prt"))) << "the run works in DIR";
}

TEST_P(CommandLine, StrictEndsAWarnedRunAfterItsOutputs) {
    // The example with its ERP file mistyped (line 6): a warning on standard
    // error and in the JSON's warnings; with --strict the same run, its
    // outputs written, ends with status 8, and --quiet keeps the warning on
    // the console.  The example as it is passes --strict.
    const std::string program = GetParam();
    const ThreadsVariable threads("2");
    const std::string warning = "warning: ERP file 'exm0399.erp' not used (file not found): xp, yp and UT1-UTC are "
                                "taken as 0";
    struct Case {
        bool mistyped;
        std::string arguments;
        int status;
    };
    for (const Case& c : {Case{true, "", 0}, Case{true, "--strict --quiet", orbitapp::StrictExitStatus},
                          Case{false, "--strict", 0}}) {
        SCOPED_TRACE(c.arguments + (c.mistyped ? ", ERP file mistyped" : ""));
        userstest::Scratch scratch("command_line_strict");
        userstest::CopyExample(scratch.Path());
        if (c.mistyped) {
            std::string settings = userstest::Text(scratch.Path() / (program + ".ini"));
            const std::size_t at = settings.find("exm0301.erp");
            ASSERT_NE(at, std::string::npos);
            settings.replace(at, 11, "exm0399.erp");
            userstest::WriteLines(scratch.Path() / (program + ".ini"), {settings.substr(0, settings.size() - 1)});
        }
        const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        const std::string json = userstest::Text(scratch.Path() / (program + ".json"));
        EXPECT_NE(json.find("\"provenance\": {\"version\": \"" ORBIT_VERSION "\""), std::string::npos) << json;
        if (!c.mistyped) {
            EXPECT_EQ(run.errors, "");
            EXPECT_NE(json.find("\"warnings\": []"), std::string::npos) << json;
            continue;
        }
        // The ERP file is used once by kovarin's fit, by tessoma's fit and
        // by each of its two grids: one warning for each use.
        const int uses = program == "kovarin" ? 1 : 3;
        std::string given;
        for (int k = 0; k < uses; ++k) given += program + ": " + warning + "\n";
        EXPECT_EQ(run.errors.substr(0, given.size()), given) << run.errors;
        EXPECT_NE(run.console.find(warning + "\n"), std::string::npos) << "on the console as well";
        EXPECT_NE(json.find("\"warnings\": [\n    \"" + warning + "\""), std::string::npos) << json;
        if (c.status == orbitapp::StrictExitStatus) {
            EXPECT_EQ(run.errors.substr(given.size()),
                      program + ": --strict: the run gave " + std::to_string(uses) +
                          (uses == 1 ? " warning" : " warnings") + " (its outputs are written): exit status 8\n");
        }
    }
}

TEST_P(CommandLine, ThreadCountsOfTheEnvironment) {
    // Refused counts stop the run before anything is read, with one line;
    // a count above the worker pool's 16 threads runs with a note.
    const std::string program = GetParam();
    struct Case {
        const char* threads;
        int status;
        std::string fragment;  // of the one line on standard error, or of the console
    };
    const int refused = orbitapp::UsageExitStatus;
    const Case cases[] = {
        {"abc", refused, "ORBIT_THREADS='abc' is no thread count: give a whole number from 1 to 256"},
        {"0", refused, "ORBIT_THREADS='0' asks for no thread"},
        {"-3", refused, "ORBIT_THREADS='-3' is a negative thread count"},
        {"2.5", refused, "ORBIT_THREADS='2.5' is no thread count"},
        {"300", refused, "ORBIT_THREADS='300' asks for more than 256 threads"},
        {"64", 0, "note: ORBIT_THREADS=64 is more than the 16 threads of the worker pool: 16 are used\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        userstest::Scratch scratch("command_line_threads");
        userstest::CopyExample(scratch.Path());
        const ThreadsVariable threads(c.threads);
        const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program);
        EXPECT_EQ(run.status, c.status) << run.errors;
        if (c.status != 0) {
            EXPECT_EQ(run.errors.rfind(program + ": ", 0), 0u) << run.errors;
            EXPECT_NE(run.errors.find(c.fragment), std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line:\n" << run.errors;
            EXPECT_EQ(run.console, "");
            EXPECT_FALSE(userstest::fs::exists(scratch.Path() / (program + ".prt"))) << "nothing read";
            continue;
        }
        EXPECT_EQ(run.console.rfind(c.fragment, 0), 0u) << run.console.substr(0, 300);
        EXPECT_NE(userstest::Text(scratch.Path() / (program + ".json"))
                      .find("\"ORBIT_THREADS=64 is more than the 16 threads of the worker pool: 16 are used\""),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::Values("kovarin", "tessoma"));

}  // namespace
