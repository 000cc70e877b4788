// kovarin: fits the orbit of one object to the SP3 positions of a first list
// of files, predicts it to the epochs of a second list and reports the
// predicted-minus-observed differences.  Settings kovarin.ini, report
// kovarin.prt, both in the working directory.
#pragma once

#include "apps/common/run_request.h"

namespace kovarin {

// RunPrediction
// -------------
// The whole program: the shared main sequence with kovarin's stages (the
// two-line start-up, the initial orbit through the two-line propagation,
// the comparison list of SP3 files and the prediction).
//
// Given:
//   request  the command line's request: threads and sharing of the speed
//            machinery (from the environment; they change no bit of any
//            output), --quiet, --strict
// Returned:
//   the exit status: 0 after a complete run, the I/O error code after a
//   failed file operation or numeric read, 1 after any other failure
int RunPrediction(const orbitapp::RunRequest& request = {});

}  // namespace kovarin
