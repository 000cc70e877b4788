// The command line of kovarin and tessoma as a user meets it: --help and
// --version answer without touching the working directory, anything else
// is refused with the usage, and no argument runs the program.
#include <gtest/gtest.h>

#include <string>

#include "apps/common/command_line.h"
#include "tests/users/process.h"

namespace {

struct ArgumentCase {
    std::string arguments;  // shell words
    int status;
    std::string out;        // expected at the start of standard output ("" : empty)
    std::string errors;     // expected in standard error ("" : empty)
    const char* why;
};

class CommandLine : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandLine, AnswersHelpAndVersionAndRefusesEverythingElse) {
    const std::string program = GetParam();
    const std::string usage = "Usage: " + program + " [--help | --version]\n";
    const ArgumentCase cases[] = {
        {"--help", 0, usage, "", "the usage on standard output"},
        {"--version", 0, program + " " + ORBIT_VERSION + "\n", "", "the project version"},
        {"-h", orbitapp::UsageExitStatus, "", program + ": unknown argument '-h'", "only the long form is known"},
        {program + ".ini", orbitapp::UsageExitStatus, "", "unknown argument '" + program + ".ini'",
         "the settings file is not an argument"},
        {"''", orbitapp::UsageExitStatus, "", "unknown argument ''", "an empty argument"},
        {"--help --version", orbitapp::UsageExitStatus, "", program + ": --help takes nothing after it",
         "one option at a time"},
        {"--version extra", orbitapp::UsageExitStatus, "", program + ": --version takes nothing after it",
         "nothing after --version"},
    };
    for (const auto& c : cases) {
        // The bundled example: had the program run, it would have written
        // its report.
        userstest::Scratch scratch("command_line");
        userstest::CopyExample(scratch.Path());
        const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.why;
        if (c.out.empty())
            EXPECT_EQ(run.console, "") << c.why;
        else
            EXPECT_EQ(run.console.substr(0, c.out.size()), c.out) << c.why;
        if (c.errors.empty()) {
            EXPECT_EQ(run.errors, "") << c.why;
        } else {
            EXPECT_NE(run.errors.find(c.errors), std::string::npos) << c.why << "\n" << run.errors;
            EXPECT_NE(run.errors.find(usage), std::string::npos) << "a refusal shows the usage: " << c.why;
        }
        EXPECT_FALSE(userstest::fs::exists(scratch.Path() / (program + ".prt"))) << "no run: " << c.why;
        EXPECT_FALSE(userstest::fs::exists(scratch.Path() / "xyz.tmp")) << "no run: " << c.why;
    }
}

TEST_P(CommandLine, UsageNamesTheFilesAndTheKnobs) {
    const std::string program = GetParam();
    const std::string usage = orbitapp::UsageText(program);
    for (const std::string& word : {program + ".ini", program + ".prt", std::string("xyz.tmp"),
                                    std::string("der.tmp"), std::string("ERP"), std::string("first 20"),
                                    std::string("ORBIT_THREADS"), std::string("ORBIT_ENV_CACHE"),
                                    std::string("--help"), std::string("--version")})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    const std::string other = program == "kovarin" ? "tessoma.ini" : "kovarin.ini";
    EXPECT_EQ(usage.find(other), std::string::npos) << "each program names its own settings file";
    // Lines fit an 80-column console.
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST_P(CommandLine, WithoutArgumentsTheRunStartsAsBefore) {
    // An empty directory: the report is created, then the missing settings
    // file stops the run with its I/O code.
    const std::string program = GetParam();
    userstest::Scratch scratch("command_line_run");
    const userstest::Outcome run = userstest::RunProgram(scratch.Path(), program);
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_NE(run.errors.find(program + ": open failed: file '" + program + ".ini'"), std::string::npos)
        << run.errors;
    EXPECT_TRUE(userstest::fs::exists(scratch.Path() / (program + ".prt")));
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::Values("kovarin", "tessoma"));

}  // namespace
