#include "orbitlib/fit/partials_record.h"

#include <cmath>
#include <limits>

namespace orbitlib {

namespace {

inline constexpr int ExponentBias = 16383;
inline constexpr int SignificandBits = 64;
inline constexpr std::uint16_t ExponentAllOnes = 0x7FFF;
inline constexpr std::uint64_t IntegerBit = 0x8000000000000000ULL;
inline constexpr std::uint64_t QuietNanSignificand = 0xC000000000000000ULL;
// A subnormal significand counts units of 2^(1 - bias - 63).
inline constexpr int SubnormalScale = ExponentBias - 1 + (SignificandBits - 1);

void Put(std::uint8_t* out, std::uint64_t significand, std::uint16_t signAndExponent) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(significand >> (8 * i));
    out[8] = static_cast<std::uint8_t>(signAndExponent & 0xFF);
    out[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
}

void PutReal(std::uint8_t* bytes, std::size_t offset, Real x) {
    const ExtendedBytes image = EncodeExtended(x);
    for (std::size_t i = 0; i < ExtendedSize; ++i) bytes[offset + i] = image[i];
}

Real GetReal(const std::uint8_t* bytes, std::size_t offset) { return DecodeExtended(bytes + offset); }

}  // namespace

ExtendedBytes EncodeExtended(Real x) {
    ExtendedBytes out{};
    const std::uint16_t sign = std::signbit(x) ? 0x8000 : 0x0000;
    if (std::isnan(x)) {
        Put(out.data(), QuietNanSignificand, sign | ExponentAllOnes);
        return out;
    }
    if (std::isinf(x)) {
        Put(out.data(), IntegerBit, sign | ExponentAllOnes);
        return out;
    }
    if (x == 0.0L) {
        Put(out.data(), 0, sign);
        return out;
    }
    const Real magnitude = std::fabs(x);
    int e = 0;
    const Real fraction = std::frexp(magnitude, &e);  // magnitude = fraction 2^e, fraction in [0.5, 1)
    const int biased = e - 1 + ExponentBias;
    if (biased >= 1) {
        // fraction 2^64 is an integer in [2^63, 2^64): the 64-bit significand.
        const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, SignificandBits));
        Put(out.data(), significand, static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(biased)));
    } else {
        const auto significand = static_cast<std::uint64_t>(std::ldexp(magnitude, SubnormalScale));
        Put(out.data(), significand, sign);
    }
    return out;
}

Real DecodeExtended(const std::uint8_t* bytes) {
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
    const std::uint16_t signAndExponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool negative = (signAndExponent & 0x8000) != 0;
    const int exponent = signAndExponent & ExponentAllOnes;
    Real value;
    if (exponent == ExponentAllOnes) {
        value = (significand << 1) == 0 ? std::numeric_limits<Real>::infinity()
                                        : std::numeric_limits<Real>::quiet_NaN();
    } else if (exponent == 0) {
        value = std::ldexp(static_cast<Real>(significand), -SubnormalScale);
    } else {
        value = std::ldexp(static_cast<Real>(significand), exponent - ExponentBias - (SignificandBits - 1));
    }
    return negative ? -value : value;
}

RecordBytes EncodeRecord(const PartialsRecord& r) {
    RecordBytes bytes{};
    EncodeRecord(r, UnknownCount, bytes.data());
    return bytes;
}

PartialsRecord DecodeRecord(const RecordBytes& bytes) { return DecodeRecord(bytes.data(), UnknownCount); }

void EncodeRecord(const PartialsRecord& r, int m, std::uint8_t* bytes) {
    PutReal(bytes, EpochOffset, r.Epoch);
    for (int k = 1; k <= 3; ++k) {
        PutReal(bytes, ObservedOffset + ExtendedSize * (k - 1), r.Observed(k));
        PutReal(bytes, ResidualOffset + ExtendedSize * (k - 1), r.Residual(k));
        PutReal(bytes, ComputedOffset + ExtendedSize * (k - 1), r.Computed(k));
    }
    PutReal(bytes, PoleXOffset, r.PoleX);
    PutReal(bytes, PoleYOffset, r.PoleY);
    PutReal(bytes, Ut1MinusUtcOffset, r.Ut1MinusUtc);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= m; ++j) PutReal(bytes, PartialOffset(k, j, m), r.Partial(k, j));
}

PartialsRecord DecodeRecord(const std::uint8_t* bytes, int m) {
    PartialsRecord r;
    r.Epoch = GetReal(bytes, EpochOffset);
    for (int k = 1; k <= 3; ++k) {
        r.Observed(k) = GetReal(bytes, ObservedOffset + ExtendedSize * (k - 1));
        r.Residual(k) = GetReal(bytes, ResidualOffset + ExtendedSize * (k - 1));
        r.Computed(k) = GetReal(bytes, ComputedOffset + ExtendedSize * (k - 1));
    }
    r.PoleX = GetReal(bytes, PoleXOffset);
    r.PoleY = GetReal(bytes, PoleYOffset);
    r.Ut1MinusUtc = GetReal(bytes, Ut1MinusUtcOffset);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= m; ++j) r.Partial(k, j) = GetReal(bytes, PartialOffset(k, j, m));
    return r;
}

}  // namespace orbitlib
