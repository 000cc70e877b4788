// Normal equations of the seven unknowns from der.tmp, their solution by the
// pseudo-inverse, and the residual report.
#pragma once

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "orbitlib/io/output.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/fit/partials_file.h"
#include "orbitlib/fit/partials_record.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// The rank threshold of the pseudo-inverse: absolute, on squared column norms
// of the normal matrix (metres^2 per step^2).
inline constexpr Real RankThreshold = 1e-13L;

// Corrections to x, y, z (km), vx, vy, vz (km/s) and ReflectionCoefficient
// (km/s^2); operator() counts the unknowns from 1.
struct CorrectionVector {
    std::array<Real, UnknownCount> e{};
    Real& operator()(int j) { return e[static_cast<std::size_t>(j - 1)]; }
    Real operator()(int j) const { return e[static_cast<std::size_t>(j - 1)]; }
};

// What the residual table found: the linearised residuals after correction.
struct ResidualSummary {
    Real smallest = 1000000.0L;      // m
    Real largest = -1000000.0L;      // m
    Real sumOfSquares = 0.0L;        // m^2
};

struct NormalEquationsResult {
    CorrectionVector corrections;
    long long points = 0;            // three per record
    int rank = 0;
    std::vector<int> list;           // the pseudo-inverse's column list
    Real rmsBefore = 0.0L;           // m
    Real rmsAfter = 0.0L;            // m
    ResidualSummary residuals;
};

// WriteResidualTable
// ------------------
// Reads der.tmp from its current read position to the end and writes to the
// report the table of every residual before and after the linearised
// correction: after = before - sum_j Partials(k, j) correction(j) / step_j.
// Points are numbered 1, 4, 7, ... (three per record).
//
// Given:
//   file         der.tmp, open
//   m            number of unknowns used (7)
//   corrections  in km, km/s, km/s^2
//   report       the report
// Returned:
//   the smallest and largest residual after correction and their sum of
//   squares, m, m^2
ResidualSummary WriteResidualTable(PartialsFile& file, int m, const CorrectionVector& corrections,
                                   TextWriter& report);

// SolveNormalEquations
// --------------------
// Forms the normal equations N x = sum_k R_k from every record of der.tmp
// (N[i][j] = sum Partials(k,i) Partials(k,j), R_k[i] = sum Residual(k)
// Partials(k,i)), inverts N with PseudoInverse (threshold RankThreshold), and
// returns correction(j) = step_j sum_i X[j][i] (R1[i] + R2[i] + R3[i]).  Writes
// the summary and the corrections to the console, the corrections block, the
// residual table and the RMS lines to the report.
//
// Given:
//   partialsPath  der.tmp, existing and closed
//   out           console and report
// Returned:
//   the corrections and the figures of the solution
// Throws OrbitDomainError when the corrections or the RMS values are not
// finite numbers.
NormalEquationsResult SolveNormalEquations(const std::string& partialsPath, const OutputContext& out);

// The corrections block: console first, then the report.
void WriteCorrections(const CorrectionVector& corrections, const OutputContext& out);

}  // namespace orbitlib
