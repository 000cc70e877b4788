// tessoma: started without arguments in the directory that holds tessoma.ini
// (--help and --version are answered before anything else).
#include "apps/common/command_line.h"
#include "apps/common/main_sequence.h"
#include "apps/tessoma/run_restoration.h"

int main(int argc, char* argv[]) {
    orbitapp::ProtectStandardStreams();
    if (const auto status = orbitapp::HandleCommandLine("tessoma", argc, argv)) return *status;
    return tessoma::RunRestoration(orbitapp::RunOptionsFromEnvironment());
}
