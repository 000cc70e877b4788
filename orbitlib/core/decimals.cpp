#include "orbitlib/core/decimals.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace orbitlib {

namespace {

// Products of a 64-bit significand and a power of ten up to 10^18
// (< 2^64 2^60 = 2^124).
using Wide = unsigned __int128;

// 10^0 ... 10^18, exactly.
constexpr std::uint64_t PowersOfTen[MaxIntegerDecimals + 1] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

// The largest N of the integer method, exclusive.
constexpr Wide DigitsLimit = Wide(1) << 63;

// The extended format in memory: the 64-bit significand with its explicit
// integer bit, then the sign bit and the 15-bit biased exponent, in the
// first 10 bytes of a long double, least significant byte first.
static_assert(std::numeric_limits<Real>::max_exponent == 16384 && std::endian::native == std::endian::little,
              "the integer method reads the bits of the x86 extended format");

// A finite x with biased exponent b and significand s is s 2^(max(b, 1) -
// ScaleOffset): a normal one has b >= 1 and the integer bit set, a subnormal
// one (and 0) has b = 0 and the scale of b = 1.
constexpr int ScaleOffset = 16383 + 63;

// The text of x with `decimals` decimals as snprintf writes it, read back
// by strtold.
Real ReadBackOfText(Real x, int decimals) {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, x);
    if (n < 0) return x;
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::strtold(buffer, nullptr);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*Lf", decimals, x);
    return std::strtold(text.c_str(), nullptr);
}

}  // namespace

Real RoundToDecimals(Real x, int decimals) {
    if (!std::isfinite(x)) return x;
    if (decimals < 0 || decimals > MaxIntegerDecimals) return ReadBackOfText(x, decimals);

    // |x| = significand 2^-shift, read from the bits of x: exact, and no
    // conversion between the real and an integer.
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
                sizeof signAndExponent);
    const int biased = signAndExponent & 0x7fff;
    const int shift = ScaleOffset - (biased == 0 ? 1 : biased);
    // shift <= 0 is a normal |x| >= 2^63, so N >= 2^63.
    if (shift <= 0) return ReadBackOfText(x, decimals);

    // |x| 10^decimals = product 2^-shift exactly; printf writes its digits
    // rounded from this exact binary value, to the nearest integer, a tie
    // (the discarded bits exactly one half) to the even one.
    const Wide product = Wide(significand) * PowersOfTen[decimals];
    Wide digits = 0;
    if (shift < 128) {
        digits = product >> shift;
        const Wide rest = product & ((Wide(1) << shift) - 1);
        const Wide half = Wide(1) << (shift - 1);
        if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    }
    // A shift of 128 or more leaves product 2^-shift < 2^124 2^-128 < 1/2:
    // N = 0.
    if (digits >= DigitsLimit) return ReadBackOfText(x, decimals);

    // The text is the decimal N 10^-decimals and strtold returns it
    // correctly rounded to the nearest (ties to even).  N < 2^63 and
    // 10^decimals <= 10^18 < 2^64 are both exact in the extended format, so
    // their quotient, one correctly rounded division of the exact operands,
    // is the same number rounded the same way.  The quotient is 0 or at
    // least 10^-18, far from the subnormals.
    const Real magnitude =
        static_cast<Real>(static_cast<std::uint64_t>(digits)) / static_cast<Real>(PowersOfTen[decimals]);
    // The text of a negative x carries its '-' even when N = 0.
    return (signAndExponent & 0x8000) != 0 ? -magnitude : magnitude;
}

}  // namespace orbitlib
