// The command line of kovarin and tessoma.  Both programs run without
// arguments in the directory that holds their settings file; the only
// arguments they take are --help (the usage: working directory, files read
// and written, the environment variables) and --version.  Anything else is
// refused with the usage on standard error.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "orbitlib/speed/run_options.h"

namespace orbitapp {

// Exit status of a refused command line (EX_USAGE of the BSD exit codes),
// apart from the I/O error codes and 1 that a run may end with.
inline constexpr int UsageExitStatus = 64;

// UsageText
// ---------
// The usage of program ("kovarin" or "tessoma"), ending with a line end.
std::string UsageText(const std::string& program);

// VersionText
// -----------
// "<program> <version>" with the version of the project, and a line end.
std::string VersionText(const std::string& program);

// HandleCommandLine
// -----------------
// What the command line asks before the main sequence runs.
//
// Given:
//   program  the program's name
//   argc     the argument count of main (1 when there is no argument)
//   argv     the arguments of main
//   out      where --help and --version write (standard output)
//   errors   where a refused command line is explained (standard error)
// Returned:
//   no value when there is no argument (the main sequence runs); otherwise
//   the exit status: 0 after --help or --version, UsageExitStatus for any
//   other argument or for more than one
std::optional<int> HandleCommandLine(const std::string& program, int argc, const char* const argv[],
                                     std::ostream& out = std::cout, std::ostream& errors = std::cerr);

// RunOptionsFromEnvironment
// -------------------------
// The run options of the speed machinery from ORBIT_THREADS and
// ORBIT_ENV_CACHE as the process environment holds them
// (orbitlib::ParseRunOptions); the programs read them once, in main, and
// pass them down.
orbitlib::RunOptions RunOptionsFromEnvironment();

}  // namespace orbitapp
