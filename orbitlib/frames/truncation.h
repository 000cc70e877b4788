// Truncation toward zero to a 16- or 32-bit integer, as the reductions of
// angles and dates use it.  The integer is returned as a Real so that a value
// that is not a number stays one; a value beyond the integer's range wraps
// around in two's complement (the result still differs from the truncated
// value by a whole multiple of 2^16 resp. 2^32, so a reduction by whole turns
// stays a reduction by whole turns).
#pragma once

#include <cmath>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

namespace detail {

inline Real TruncateToBits(Real x, Real modulus) {
    Real n = std::trunc(x);
    const Real half = modulus / 2.0L;
    if (n >= half || n < -half) {
        n = std::fmod(n, modulus);  // exact, same sign as n
        if (n >= half) n -= modulus;
        if (n < -half) n += modulus;
    }
    return n;
}

}  // namespace detail

// x truncated toward zero to a signed 16-bit integer.
inline Real TruncateToInt16(Real x) { return detail::TruncateToBits(x, 65536.0L); }

// x truncated toward zero to a signed 32-bit integer.
inline Real TruncateToInt32(Real x) { return detail::TruncateToBits(x, 4294967296.0L); }

}  // namespace orbitlib
