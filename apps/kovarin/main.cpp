// kovarin [--quiet] [--strict] [DIR]: a run in DIR, the directory that holds
// kovarin.ini (--help and --version are answered, and the command line and
// ORBIT_THREADS checked, before anything is read).
#include <cstdlib>

#include "apps/common/command_line.h"
#include "apps/common/main_sequence.h"
#include "apps/kovarin/run_prediction.h"

int main(int argc, char* argv[]) {
    orbitapp::ProtectStandardStreams();
    const orbitapp::CommandLineRequest request = orbitapp::ReadCommandLine(
        "kovarin", argc, argv, std::getenv("ORBIT_THREADS"), std::getenv("ORBIT_ENV_CACHE"));
    if (request.status) return *request.status;
    if (const int status = orbitapp::EnterRunDirectory("kovarin", request.directory)) return status;
    return kovarin::RunPrediction(request.run);
}
