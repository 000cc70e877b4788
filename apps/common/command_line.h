// The command line of kovarin and tessoma:
//   <program> [--quiet] [--strict] [DIR]    a run in DIR (default: the
//                                           current directory), the
//                                           directory of <program>.ini
//   <program> --help | --version            answered without a run
// --help gives the usage: the working directory, the files read and
// written, the options, the exit statuses and the environment variables.
// An unknown option, a second DIR, or --help/--version beside anything else
// is refused with the usage on standard error and UsageExitStatus.  The
// environment's ORBIT_THREADS is checked before anything is read: 0, a
// negative count, more than MaxRunThreads or no number is refused with one
// line and UsageExitStatus.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "apps/common/run_request.h"
#include "orbitlib/speed/run_options.h"

namespace orbitapp {

// Exit status of a refused command line (EX_USAGE of the BSD exit codes),
// apart from the I/O error codes and 1 that a run may end with.
inline constexpr int UsageExitStatus = 64;

// UsageText
// ---------
// The usage of program ("kovarin" or "tessoma"), ending with a line end.
std::string UsageText(const std::string& program);

// ProgramVersion: the version of the project ("0.1.0").
std::string ProgramVersion();

// VersionText
// -----------
// "<program> <version>" with the version of the project, and a line end.
std::string VersionText(const std::string& program);

// What the command line asks: a run (its request and directory) or an
// exit status at once (after --help, --version or a refusal).
struct CommandLineRequest {
    std::optional<int> status;  // set: exit with it, no run
    RunRequest run;
    std::string directory;      // DIR; empty: the current directory
};

// ReadCommandLine
// ---------------
// Given:
//   program   the program's name
//   argc      the argument count of main (1 when there is no argument)
//   argv      the arguments of main
//   threads   the text of ORBIT_THREADS (null: unset)
//   cache     the text of ORBIT_ENV_CACHE (null: unset)
//   out       where --help and --version write (standard output)
//   errors    where a refusal is explained (standard error)
// Returned:
//   status 0 after --help or --version, UsageExitStatus after a refusal
//   (of the arguments: with the usage; of ORBIT_THREADS: one line); no
//   status otherwise, with the run's request (its options from the
//   environment, ThreadOptions) and DIR
CommandLineRequest ReadCommandLine(const std::string& program, int argc, const char* const argv[],
                                   const char* threads, const char* cache, std::ostream& out = std::cout,
                                   std::ostream& errors = std::cerr);

// The thread count of ORBIT_THREADS: unset or blank, the hardware threads
// (DefaultThreadCount); a whole number from 1 to MaxRunThreads (digits,
// outer blanks allowed) as given, with a note when it exceeds the worker
// pool's limit (SpeedMachinery::MaxWorkerThreads, the threads then used).
// Anything else (0, a sign, other characters, more than MaxRunThreads) sets
// refusal: the one line for standard error, "<program>: ORBIT_THREADS=...".
struct ThreadCount {
    int threads = 1;
    std::string note;     // "note: ..." or empty
    std::string refusal;  // empty when taken
};
ThreadCount ReadThreadCount(const std::string& program, const char* text);

// RunOptionsFromEnvironment
// -------------------------
// The run options of the speed machinery from ORBIT_THREADS and
// ORBIT_ENV_CACHE as the process environment holds them
// (orbitlib::ParseRunOptions), for callers that do not check them.
orbitlib::RunOptions RunOptionsFromEnvironment();

// EnterRunDirectory
// -----------------
// Makes DIR the working directory of the run (nothing for an empty DIR).
// Returns 0, or after one line on errors the exit status: UsageExitStatus
// when DIR is no directory (a file such as the settings file itself), the
// I/O error code when it cannot be entered (2 when it does not exist).
int EnterRunDirectory(const std::string& program, const std::string& directory, std::ostream& errors = std::cerr);

}  // namespace orbitapp
