// tessoma: fits the orbit of one object to the SP3 positions of a list of
// files, exactly as kovarin does, and then tabulates the restored positions
// on one or more time grids in the CRS and the TRS.  Settings tessoma.ini,
// report tessoma.prt, both in the working directory.
#pragma once

#include "apps/common/run_request.h"

namespace tessoma {

// RunRestoration
// --------------
// The whole program: the shared main sequence with tessoma's stages (the
// initial orbit kept as read, the list of IntervalCount time grids written
// into xyz.tmp with the ERP file of the last fitting SP3 file, and the
// position table).
//
// Given:
//   request  the command line's request: threads and sharing of the speed
//            machinery (from the environment; they change no bit of any
//            output), --quiet, --strict
// Returned:
//   the exit status: 0 after a complete run, the I/O error code after a
//   failed file operation or numeric read, 1 after any other failure
int RunRestoration(const orbitapp::RunRequest& request = {});

}  // namespace tessoma
