// The choice of the force model: the keyword line "model classic" or
// "model precise" of the settings' keyword block (settings_block.h).
// Without such a line the model is the classic one.
#pragma once

#include <string>

#include "orbitlib/forces/force_model.h"

namespace orbitapp {

// What the settings file says about the model.
struct ModelChoice {
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;
    bool stated = false;  // true when the file has a model line
    long line = 0;        // its line number
};

// The line that tells which model a run uses, for the report and the
// console: " force model: classic (...)" or " force model: precise (...)".
std::string ModelLine(orbitlib::ModelKind kind);

}  // namespace orbitapp
