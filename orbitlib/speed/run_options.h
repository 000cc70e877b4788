// The two run-time knobs of the speed machinery, as a value.  The programs
// read them once from the process environment (ORBIT_THREADS and
// ORBIT_ENV_CACHE) and pass them down; the library itself reads no
// environment.  Neither changes a single bit of any result: they tune how the
// work is shared and spread, and serve to diagnose it.
//
//   ORBIT_THREADS    threads that work side by side, in the run's one
//                    worker pool (at most SpeedMachinery::MaxWorkerThreads):
//                    the fit runs its eight passes on up to eight of them,
//                    and the threads a batch leaves free compute ahead the
//                    time-only work of the integrations and the rotations
//                    of the reported epochs.  A whole number from 1 to
//                    MaxRunThreads; 1 runs everything on the calling thread
//                    and computes nothing ahead.
//                    Unset, empty or not such a number: the number of
//                    hardware threads (std::thread::hardware_concurrency,
//                    at least 1).
//   ORBIT_ENV_CACHE  "0", "off", "no" or "false" (any case): every evaluation
//                    of the equations of motion computes its time-only part
//                    afresh, and each of the fit's passes forms the rotation
//                    of every observation epoch to the TRS itself.  Anything
//                    else, or unset: that part is computed once per distinct
//                    instant and shared by every force model copied from the
//                    same model (EnvironmentCache), and the passes share the
//                    rotations.
#pragma once

namespace orbitlib {

// The most worker threads ORBIT_THREADS may ask for.
inline constexpr int MaxRunThreads = 256;

struct RunOptions {
    int threads = 1;                  // ORBIT_THREADS, 1..MaxRunThreads
    bool environmentSharing = true;   // ORBIT_ENV_CACHE
};

// DefaultThreadCount
// ------------------
// The number of hardware threads, at least 1 and at most MaxRunThreads.
int DefaultThreadCount();

// ParseRunOptions
// ---------------
// The options from the texts of ORBIT_THREADS and ORBIT_ENV_CACHE (a null
// pointer for an unset variable), by the rules above.
RunOptions ParseRunOptions(const char* threads, const char* environmentCache);

}  // namespace orbitlib
