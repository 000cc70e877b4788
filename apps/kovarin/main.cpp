// kovarin: started without arguments in the directory that holds kovarin.ini
// (--help and --version are answered before anything else).
#include "apps/common/command_line.h"
#include "apps/common/main_sequence.h"
#include "apps/kovarin/run_prediction.h"

int main(int argc, char* argv[]) {
    orbitapp::ProtectStandardStreams();
    if (const auto status = orbitapp::HandleCommandLine("kovarin", argc, argv)) return *status;
    return kovarin::RunPrediction(orbitapp::RunOptionsFromEnvironment());
}
