// What the command line and the environment ask of one run of kovarin or
// tessoma, as a value: the speed machinery's options, the console's form,
// whether a warning fails the run, and the notes of the request itself
// (a thread count above the worker pool's limit).
#pragma once

#include <string>
#include <vector>

#include "orbitlib/speed/run_options.h"

namespace orbitapp {

// Exit status of a complete run that gave a warning under --strict, apart
// from 1, the usage status 64 and the I/O error codes (2 .. 106).
inline constexpr int StrictExitStatus = 8;

struct RunRequest {
    orbitlib::RunOptions options;  // ORBIT_THREADS, ORBIT_ENV_CACHE
    // --quiet: the console gets the warnings and the closing summary only
    // (the report, the files for other tools and standard error as ever).
    bool quiet = false;
    // --strict: a run that gave any warning ends, after its outputs are
    // written, with StrictExitStatus.
    bool strict = false;
    // Notes of the request, "note: ..." lines for the console and the
    // summary's notes.
    std::vector<std::string> notes;
};

}  // namespace orbitapp
