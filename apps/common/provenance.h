// The provenance of a run's outputs: the hash of its settings file, for
// the summary (JSON) and the comment lines of tessoma's SP3 file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbitapp {

// Fnv1a64
// -------
// The 64-bit FNV-1a hash of the bytes of text: from the offset basis
// 14695981039346656037, per byte an exclusive or with the byte, then a
// product with the prime 1099511628211 (modulo 2^64).
std::uint64_t Fnv1a64(std::string_view text);

// The hash as 16 lower-case hexadecimal digits.
std::string HashText(std::uint64_t hash);

}  // namespace orbitapp
