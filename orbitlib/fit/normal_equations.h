// Normal equations of the estimated parameters from the observation records,
// their solution by the pseudo-inverse, and the residuals before and after
// the linearised correction.
#pragma once

#include <array>
#include <vector>

#include "orbitlib/fit/parameters.h"
#include "orbitlib/fit/pseudo_inverse.h"
#include "orbitlib/fit/partials_record.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Corrections to the parameters of a list (the classic one: x, y, z (km),
// vx, vy, vz (km/s) and ReflectionCoefficient (km/s^2)); operator() counts
// the unknowns from 1.
struct CorrectionVector {
    std::array<Real, MaxUnknownCount> e{};
    ParameterList parameters = ClassicParameters();  // what the corrections correct
    int Count() const { return static_cast<int>(parameters.size()); }
    Real& operator()(int j) { return e[static_cast<std::size_t>(j - 1)]; }
    Real operator()(int j) const { return e[static_cast<std::size_t>(j - 1)]; }
};

// What the residual table found: the linearised residuals after correction.
struct ResidualSummary {
    Real smallest = 1000000.0L;      // m
    Real largest = -1000000.0L;      // m
    Real sumOfSquares = 0.0L;        // m^2
};

// One line of the residual table: a record's residuals before and after the
// linearised correction, metres, TRS.
struct ResidualRow {
    long long point = 0;             // number of the record's first point: 1, 4, 7, ...
    Vector3 before;
    Vector3 after;
};

struct NormalEquationsResult {
    CorrectionVector corrections;
    long long points = 0;            // three per record
    int rank = 0;
    // The rank decision's column list: the independent unknowns in
    // increasing order, then the dropped ones (list[rank..m-1]), which the
    // solution holds at their values (correction 0).
    std::vector<int> list;
    Real rmsBefore = 0.0L;           // m
    Real rmsAfter = 0.0L;            // m
    // Formal standard deviation of each unknown, in the unit of its
    // parameter: step_j sqrt(X[j][j]) rmsAfter, with X the pseudo-inverse of
    // the normal matrix (the covariance of the unknowns scaled by the
    // a-posteriori RMS of unit weight).
    CorrectionVector standardDeviations;
    // X itself, n x n in the steps of the parameters: the covariance of the
    // unknowns (in steps) is X rmsAfter^2.  Kept for the propagation of the
    // covariance to predicted positions.
    RealMatrix unitCovariance;
    ResidualSummary residuals;
    std::vector<ResidualRow> table;  // one row per record

    // Whether unknown j (from 1) was dropped by the rank decision.
    bool Dropped(int j) const;
};

// ResidualTable
// -------------
// The residuals of every record before and after the linearised
// correction: after = before - sum_j Partials(k, j) correction(j) / step_j.
// Points are numbered 1, 4, 7, ... (three per record).
//
// Given:
//   records      the observation records with their partials
//   m            number of unknowns used (of corrections.parameters)
//   corrections  in the units of the parameters (step_j their increments)
// Returned:
//   rows         one per record
//   the smallest and largest residual after correction and their sum of
//   squares, m, m^2
ResidualSummary ResidualTable(const std::vector<PartialsRecord>& records, int m, const CorrectionVector& corrections,
                              std::vector<ResidualRow>& rows);

// SolveNormalEquations
// --------------------
// Forms the normal equations N x = sum_k R_k from every record
// (N[i][j] = sum Partials(k,i) Partials(k,j), R_k[i] = sum Residual(k)
// Partials(k,i)), decides its rank on the scaled matrix (DecideRank, free
// of the parameters' units and steps), inverts it on the independent
// unknowns (InverseOnKept: a dropped unknown keeps its value, correction 0,
// formal deviation 0), and returns correction(j) = step_j sum_i X[j][i]
// (R1[i] + R2[i] + R3[i]), the residual table, the RMS values (the RMS after
// correction with points - rank degrees of freedom) and the formal
// standard deviations.  Values that are not finite are returned as they
// are: CheckRmsBefore, CheckCorrections and CheckRmsAfter refuse them.
//
// With checkedInverse the inverse is CheckedInverseOnKept (the Cholesky
// inverse where Greville's leaves more than InverseDefectBound of the
// identity: the precise model's fits of long arcs).
//
// Given:
//   records         the observation records with their partials
//   parameters      the model's list (step_j the increment of parameter j)
//   checkedInverse  the inverse checked (CheckedInverseOnKept), else
//                   InverseOnKept as it comes
// Returned:
//   the corrections and the figures of the solution
NormalEquationsResult SolveNormalEquations(const std::vector<PartialsRecord>& records,
                                           const ParameterList& parameters = ClassicParameters(),
                                           bool checkedInverse = false);

// Throw OrbitDomainError when the RMS before correction, a correction or the
// RMS after correction of a solution is not a finite number.
void CheckRmsBefore(const NormalEquationsResult& result);
void CheckCorrections(const NormalEquationsResult& result);
void CheckRmsAfter(const NormalEquationsResult& result);

}  // namespace orbitlib
