// Running the programs and the user scripts as a user does, in a scratch
// working directory.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/process.h"

namespace userstest {

namespace fs = std::filesystem;

using orbittest::BinaryDir;
using orbittest::RunProgram;
using orbittest::Scratch;
using orbittest::Text;
using orbittest::WriteLines;
using Outcome = orbittest::ProcessOutcome;

using orbittest::CopyExample;

}  // namespace userstest
