// The Earth's gravity field to degree and order 12: unnormalised
// spherical-harmonic coefficients C_nm, S_nm.
#pragma once

#include <array>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Highest degree and order of the field.
inline constexpr int GravityFieldDegree = 12;
// Number of tesseral pairs (orders 1..12): 11 + 11 + 10 + 9 + ... + 1.
inline constexpr int TesseralCount = 77;

// The three coefficient tables, indexed from 1 (element 0 is unused and 0).
//
// ZonalCoefficients[n] holds C_n0 for n = 2..12 (element 1 is 0, never read).
// TesseralCosine[k] and TesseralSine[k] hold C_nm and S_nm for orders
// m = 1..12 packed order by order; within one order the degree runs upward
// from max(m, 2) to 12.  The geopotential walks the tables with a running
// index in exactly this order, so the packing is part of the interface
// (see TesseralIndex).
//
// The potential of the field is
//   V = (GM/r) sum_{n=2..12} (R/r)^n sum_{m=0..n} P_nm(sin phi) (C_nm cos m lambda + S_nm sin m lambda)
// with P_nm(u) = (1 - u^2)^(m/2) d^m P_n(u)/du^m, no normalisation and no
// (-1)^m phase; phi is the geocentric latitude and lambda the longitude east
// of the terrestrial x axis.  The central term GM/r is not included.
struct GravityField {
    std::array<Real, GravityFieldDegree + 1> ZonalCoefficients{};
    std::array<Real, TesseralCount + 1> TesseralCosine{};
    std::array<Real, TesseralCount + 1> TesseralSine{};
};

// Position of the pair (n, m), 1 <= m <= n <= 12, n >= 2, in TesseralCosine
// and TesseralSine: order 1 holds degrees 2..12 (indices 1..11), order 2
// degrees 2..12 (12..22), and order m >= 3 degrees m..12.
constexpr int TesseralIndex(int n, int m) {
    // Entries of the orders below m: 11 for order 1, 11 for order 2, then
    // 13 - j for order j >= 3.
    int before = 0;
    for (int j = 1; j < m; ++j) before += (j <= 2) ? 11 : 13 - j;
    const int first = (m < 2) ? 2 : m;
    return before + (n - first) + 1;
}

// LoadGravityField
// ----------------
// The gravity-field tables filled with the coefficients of the 12 x 12 model
// (unnormalised; values as published with the model, C20 = -1.082636023e-3).
//
// Returned:
//   the three tables; nothing else writes them afterwards (the solid-tide
//   increments are added to copies of the degree-2 pairs as they are read).
GravityField LoadGravityField();

}  // namespace orbitlib
