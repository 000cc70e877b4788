// tessoma [--quiet] [--strict] [DIR]: a run in DIR, the directory that holds
// tessoma.ini (--help and --version are answered, and the command line and
// ORBIT_THREADS checked, before anything is read).
#include <cstdlib>

#include "apps/common/command_line.h"
#include "apps/common/main_sequence.h"
#include "apps/tessoma/run_restoration.h"

int main(int argc, char* argv[]) {
    orbitapp::ProtectStandardStreams();
    const orbitapp::CommandLineRequest request = orbitapp::ReadCommandLine(
        "tessoma", argc, argv, std::getenv("ORBIT_THREADS"), std::getenv("ORBIT_ENV_CACHE"));
    if (request.status) return *request.status;
    if (const int status = orbitapp::EnterRunDirectory("tessoma", request.directory)) return status;
    return tessoma::RunRestoration(request.run);
}
