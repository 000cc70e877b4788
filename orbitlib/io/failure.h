// The failure of a file operation or of a numeric read (IoError, in core):
// the one line the programs report on standard error before they stop, and
// the codes and reasons of failed operations.
#pragma once

#include <string>

#include "orbitlib/core/errors.h"

namespace orbitlib {

// "kovarin: read failed: file 'kovarin.ini', line 5: invalid numeric format (I/O error 106)"
std::string DescribeFailure(const std::string& program, const IoError& error);

// The I/O code and reason for a failed open of path with the given errno.
// A loop of symbolic links and a name too long are path problems (code 3).
int OpenErrorCode(int errnum, const std::string& path);
std::string CodeReason(int code);

// The IoError of a failed operation on path with the given errno: the code
// of OpenErrorCode, and CodeReason followed by what the errno adds ("path
// not found (a loop of symbolic links)", "access denied (a read-only file
// system)").
IoError FileError(const std::string& operation, const std::string& path, int errnum);

// What the errno of a failed write adds to its reason: " (no space left on
// the device)" for ENOSPC, " (the limit on the size of files is reached:
// ulimit -f)" for EFBIG, else nothing.
std::string WriteFailureNote(int errnum);

}  // namespace orbitlib
