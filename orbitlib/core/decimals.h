// PLACEHOLDER (replaced by the exact integer version)
#pragma once
#include <cstdio>
#include <cstdlib>
#include "orbitlib/core/types.h"
namespace orbitlib {
inline Real RoundToDecimals(Real x, int decimals) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
    return std::strtold(buffer, nullptr);
}
}  // namespace orbitlib
