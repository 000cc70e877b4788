// Helpers of the malformed-input tests: a scratch working directory (the
// readers cut file names to 20 characters, so the tests use short relative
// names), byte-exact files, the outcome of a reader call or of a run, and the
// checks that hold for every outcome (no nan or inf in what was written).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/failure.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace robust {

namespace fs = std::filesystem;

using orbittest::Lines;
using orbittest::Text;
using orbittest::WorkingDirectory;

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The lines, each followed by end.
inline std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

// A non-finite number as the report formatters write it.
inline bool HoldsNonFinite(const std::string& text) {
    for (const char* word : {"nan", "inf", "NaN", "Inf", "NAN", "INF"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// 1000 bytes of junk (every byte value, NUL included), the same every time.
inline std::string BinaryJunk(std::size_t size = 1000) {
    std::string bytes(size, '\0');
    unsigned state = 12345u;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

// What a reader call ended with.
struct Outcome {
    enum class Kind { Done, Io, Domain } kind = Kind::Done;
    int code = 0;        // IoError code
    std::string file;    // IoError file
    long line = 0;       // IoError line
    std::string message; // IoError reason or OrbitDomainError text
};

inline Outcome Capture(const std::function<void()>& call) {
    Outcome outcome;
    try {
        call();
    } catch (const orbitlib::IoError& error) {
        outcome.kind = Outcome::Kind::Io;
        outcome.code = error.Code();
        outcome.file = error.File();
        outcome.line = error.Line();
        outcome.message = error.Reason();
    } catch (const orbitlib::OrbitDomainError& error) {
        outcome.kind = Outcome::Kind::Domain;
        outcome.message = error.what();
    }
    return outcome;
}

inline std::string Describe(const Outcome& o) {
    switch (o.kind) {
        case Outcome::Kind::Done: return "done";
        case Outcome::Kind::Io:
            return "I/O error " + std::to_string(o.code) + " file '" + o.file + "' line " + std::to_string(o.line) +
                   ": " + o.message;
        case Outcome::Kind::Domain: return "domain error: " + o.message;
    }
    return "?";
}

// The expected end of a reader call: done, or an I/O error with its code,
// file, line (-1: any) and a fragment of its reason, or a domain error with a
// fragment of its text.
struct Expected {
    Outcome::Kind kind = Outcome::Kind::Done;
    int code = 0;
    std::string file;
    long line = -1;
    std::string fragment;
};
inline Expected Done() { return {}; }
inline Expected Io(int code, std::string file, long line, std::string fragment) {
    return {Outcome::Kind::Io, code, std::move(file), line, std::move(fragment)};
}
inline Expected Domain(std::string fragment) { return {Outcome::Kind::Domain, 0, "", -1, std::move(fragment)}; }

inline ::testing::AssertionResult Matches(const Outcome& o, const Expected& e) {
    const bool ok = o.kind == e.kind &&
                    (e.kind != Outcome::Kind::Io ||
                     (o.code == e.code && o.file == e.file && (e.line < 0 || o.line == e.line))) &&
                    o.message.find(e.fragment) != std::string::npos;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Describe(o);
}

// The outcome of a program run in its working directory.
struct RunOutcome {
    int status = -1;
    bool signalled = false;
    std::string console;
    std::string errors;
};

using orbittest::BinaryDir;

// program from the build directory, started without arguments in dir with
// standard input from /dev/null, under a time limit (a run that outlives it
// counts as a hang: status -1); stdout may be sent elsewhere (e.g. /dev/full).
inline RunOutcome RunProgram(const fs::path& dir, const std::string& program, int seconds = 60,
                             const std::string& stdoutTarget = "console.out") {
    const std::string command = "cd '" + dir.string() + "' && timeout -k 5 " + std::to_string(seconds) + " '" +
                                (BinaryDir() / program).string() + "' >" + stdoutTarget +
                                " 2>errors.out </dev/null";
    const int raw = std::system(command.c_str());
    RunOutcome run;
    run.signalled = !WIFEXITED(raw);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (run.status == 124 || run.status == 137) run.status = -1;  // timeout
    run.console = Text(dir / "console.out");
    run.errors = Text(dir / "errors.out");
    return run;
}

// program as RunProgram starts it, with its standard output on a pipe
// whose reading end is already closed: its first console write meets a
// broken pipe.
inline RunOutcome RunProgramIntoBrokenPipe(const fs::path& dir, const std::string& program, int seconds = 60) {
    const std::string command = "cd '" + dir.string() + "' && exec timeout -k 5 " + std::to_string(seconds) + " '" +
                                (BinaryDir() / program).string() + "' 2>errors.out </dev/null";
    RunOutcome run;
    int ends[2];
    if (::pipe(ends) != 0) return run;
    ::close(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    int raw = 0;
    if (child < 0 || ::waitpid(child, &raw, 0) != child) return run;
    run.signalled = !WIFEXITED(raw);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (run.status == 124 || run.status == 137) run.status = -1;  // timeout
    run.errors = Text(dir / "errors.out");
    return run;
}

}  // namespace robust
