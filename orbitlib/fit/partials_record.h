// The record of the partial-derivative scratch file der.tmp: one observed
// epoch with its Earth orientation, the residual of the nominal orbit, the
// computed position and the finite-difference partials of the model's m
// unknowns (7 classic, 340 bytes; 11 precise, 460 bytes).  On disk every
// number is an 80-bit extended real in the IEEE 754 extended format (sign,
// 15-bit exponent biased by 16383, 64-bit significand with an explicit
// integer bit), 10 bytes little-endian, with no header and no padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "orbitlib/core/vectors.h"
#include "orbitlib/fit/parameters.h"

namespace orbitlib {

// Bytes of one extended real on disk.
inline constexpr std::size_t ExtendedSize = 10;

// Byte offsets of the fields within a record.
inline constexpr std::size_t EpochOffset = 0;
inline constexpr std::size_t ObservedOffset = 10;
inline constexpr std::size_t PoleXOffset = 40;
inline constexpr std::size_t PoleYOffset = 50;
inline constexpr std::size_t Ut1MinusUtcOffset = 60;
inline constexpr std::size_t ResidualOffset = 70;
inline constexpr std::size_t ComputedOffset = 100;
inline constexpr std::size_t PartialsOffset = 130;
// Bytes of a record of m unknowns: the partials fill it to its end.
constexpr std::size_t RecordSizeFor(int m) { return PartialsOffset + 3 * static_cast<std::size_t>(m) * ExtendedSize; }
// The classic model's record.
inline constexpr std::size_t PartialsRecordSize = 340;
static_assert(RecordSizeFor(UnknownCount) == PartialsRecordSize, "the partials fill the record to its end");
inline constexpr std::size_t LargestRecordSize = RecordSizeFor(MaxUnknownCount);

// Byte offset of Partials(k, j), coordinate k = 1..3, unknown j = 1..m (the
// order of the model's parameter list) in a record of m unknowns: the m
// partials of X, then those of Y, then those of Z.
constexpr std::size_t PartialOffset(int k, int j, int m = UnknownCount) {
    return PartialsOffset + ExtendedSize * static_cast<std::size_t>(m) * static_cast<std::size_t>(k - 1) +
           ExtendedSize * static_cast<std::size_t>(j - 1);
}

struct PartialsRecord {
    Mjd Epoch = 0.0L;          // epoch of the observation, UTC
    Vector3 Observed;          // observed position, km, TRS
    Real PoleX = 0.0L;         // pole coordinate xp, radians
    Real PoleY = 0.0L;         // pole coordinate yp, radians
    Real Ut1MinusUtc = 0.0L;   // UT1 - UTC, seconds
    Vector3 Residual;          // observed minus computed, metres, TRS
    Vector3 Computed;          // computed position of the nominal orbit, km, TRS
    // Partials[k-1][j-1]: change of coordinate k (metres, TRS) caused by the
    // difference step of unknown j (not divided by the step).
    // Unknowns beyond the model's m stay 0.
    std::array<std::array<Real, MaxUnknownCount>, 3> Partials{};

    Real& Partial(int k, int j) { return Partials[k - 1][j - 1]; }
    Real Partial(int k, int j) const { return Partials[k - 1][j - 1]; }

    friend bool operator==(const PartialsRecord&, const PartialsRecord&) = default;
};

using ExtendedBytes = std::array<std::uint8_t, ExtendedSize>;
using RecordBytes = std::array<std::uint8_t, PartialsRecordSize>;

// EncodeExtended
// --------------
// The 10-byte little-endian extended-format image of x, built from its sign,
// binary exponent and significand (so it does not depend on the memory
// layout of long double): zero keeps its sign, subnormal numbers get the
// exponent field 0, infinities the field 0x7FFF with the significand
// 0x8000000000000000, and any NaN becomes the quiet NaN 0xC000000000000000
// with its sign.
ExtendedBytes EncodeExtended(Real x);

// DecodeExtended
// --------------
// The value of a 10-byte little-endian extended-format image; the exact
// inverse of EncodeExtended for every finite value and for infinities.
Real DecodeExtended(const std::uint8_t* bytes);

// The 340-byte image of a record of the classic model, fields at the
// offsets above; and back.
RecordBytes EncodeRecord(const PartialsRecord& record);
PartialsRecord DecodeRecord(const RecordBytes& bytes);
// The image of a record of m unknowns, RecordSizeFor(m) bytes at out; and
// back (the partials beyond m are 0).
void EncodeRecord(const PartialsRecord& record, int m, std::uint8_t* out);
PartialsRecord DecodeRecord(const std::uint8_t* bytes, int m);

}  // namespace orbitlib
