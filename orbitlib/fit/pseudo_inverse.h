// The Moore-Penrose pseudo-inverse by Greville's column recursion, with a
// rank decision on each column: the solver of the fit's normal equations.
#pragma once

#include <vector>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// A matrix of extended reals stored row after row; operator()(i, j) is row i,
// column j, both from 1.
class RealMatrix {
public:
    RealMatrix() = default;
    RealMatrix(int rows, int columns)
        : rows_(rows), columns_(columns), e_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0L) {}

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    Real& operator()(int i, int j) { return e_[Index(i, j)]; }
    Real operator()(int i, int j) const { return e_[Index(i, j)]; }

    friend bool operator==(const RealMatrix&, const RealMatrix&) = default;

private:
    std::size_t Index(int i, int j) const {
        return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(j - 1);
    }
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Real> e_;
};

struct PseudoInverseResult {
    int rank = 0;             // number of independent columns
    // list[0..rank-1]: the independent columns in increasing order;
    // list[rank..m-1]: the negligible or dependent ones, the first found last.
    std::vector<int> list;
    RealMatrix inverse;       // m x n
};

// PseudoInverse
// -------------
// Greville's recursion (T. N. E. Greville, SIAM Review 2, 1960): the columns
// a_1 .. a_m of A are taken in order, and rows 1..k of X hold the
// pseudo-inverse of the first k columns.  For column k, with s = a'a:
//   s < eps                  negligible: row k of X is 0;
//   first non-negligible     row k of X = a' / s;
//   otherwise                d = X a, c = a - A d, s = c'c;
//     s < eps  (dependent):   e = X' d, b = e / (1 + a'e);
//     else     (independent): b = c / (a'c);
//     X := X - d b', row k of X := b.
// The threshold is absolute: it is compared with squared norms in the units
// of A.  Sums run from 0 in increasing index order.
//
// Given:
//   a    n x m matrix (a copy; the caller's matrix is not changed)
//   eps  threshold on squared column norms
// Returned:
//   rank, the column list and the m x n pseudo-inverse
PseudoInverseResult PseudoInverse(RealMatrix a, Real eps);

// The rank decision of the fit
// ----------------------------
// Whether a column of the normal matrix N = J'J is independent of the
// columns before it does not depend on the units of the parameters nor on
// their difference steps: scaling parameter j by f scales row and column j
// of N by f.  The decision is therefore taken on the scaled normal matrix
//   S(i, j) = N(i, j) / sqrt(N(i, i) N(j, j))   (unit diagonal),
// which no such scaling changes, by Greville's recursion (PseudoInverse) on
// S with the threshold (RelativeRankThreshold lambda_max)^2, lambda_max the
// largest eigenvalue (= singular value) of S: a column is dropped when the
// part of it that the columns before it do not explain is below
// RelativeRankThreshold times lambda_max.  A column with N(j, j) = 0 (a
// parameter without partials) is all 0 in S, so negligible.
//
// For a column of J that the others explain but for a relative part eps,
// that part of its column of S is of order eps^2.  The threshold of 1e-10
// drops a parameter whose partials the others reproduce to some 1e-5 of
// their size (its estimate would carry 1e5 times the error of the
// observations).  That lies above the noise of finite-difference partials
// over a short arc (four positions in 15 minutes in the precise model:
// Bs, which Bc and B0 explain there, stands at 3e-14 in S) and the
// roundings of forming N (1e-18), and more than five decades below the
// decisions of fits that determine their unknowns (the fits of a day of
// GNSS positions keep every column up to thresholds of 1e-3 to 1e-4, a
// week's up to 2e-5).
inline constexpr Real RelativeRankThreshold = 1e-10L;

// ScaledNormalMatrix
// ------------------
// S(i, j) = N(i, j) / sqrt(N(i, i) N(j, j)); the row and column of an
// unknown with N(i, i) <= 0 are 0.
RealMatrix ScaledNormalMatrix(const RealMatrix& normal);

// SymmetricEigenvalues
// --------------------
// The eigenvalues of a symmetric matrix by cyclic Jacobi rotations (to the
// rounding of 80-bit reals), in increasing order.
std::vector<Real> SymmetricEigenvalues(RealMatrix a);

struct RankDecision {
    int rank = 0;
    // As PseudoInverseResult::list: the independent columns in increasing
    // order, then the dropped ones, the first found last.
    std::vector<int> list;
    std::vector<bool> kept;  // kept[j - 1]: column j is independent
    Real largest = 0.0L;     // the largest eigenvalue of the scaled matrix
};

// DecideRank
// ----------
// The rank decision of a symmetric positive semidefinite normal matrix on
// its scaled matrix, as described above.
//
// Given:
//   normal    m x m, symmetric
//   relative  the threshold relative to the largest eigenvalue of S
RankDecision DecideRank(const RealMatrix& normal, Real relative = RelativeRankThreshold);

// InverseOnKept
// -------------
// The inverse of the normal matrix on the kept unknowns of a decision
// (their rows and columns, by Greville's recursion with every column taken
// as independent), with rows and columns of 0 for the dropped ones: the
// least-squares solution that holds each dropped parameter at its value.
// When every column is kept it is PseudoInverse of the whole matrix, the
// same operations in the same order.
RealMatrix InverseOnKept(const RealMatrix& normal, const RankDecision& decision);

// The checked inverse
// -------------------
// Greville's recursion on a normal matrix loses digits as the square of its
// condition and more: on the equilibrated normal matrix of a navigation
// satellite's fit in the precise model (eleven unknowns, 5-minute
// positions) its inverse leaves of the identity, max |I - N X|, some 5e-10
// over a day (the scaled matrix's eigenvalues 5e4 apart), 6e-7 over a week
// (7e5), up to 0.026 over four weeks (1.3e7) and 0.4 over sixty days
// (5.7e7), where the Cholesky factor's inverse leaves 1e-11.  The
// iterations of a fit come to the same solution with any inverse that
// contracts (their fixed point, where the partials are orthogonal to the
// residuals, does not depend on it), only more slowly the worse it is: one
// within a tenth of the identity cuts the error of the state at least
// tenfold each iteration; one off by tens of percent does not bring the
// fit to rest, and the formal deviations taken from an inverse carry its
// defect (some 1 % at four weeks).  So the precise model's fit checks the inverse:
// where Greville's leaves more than InverseDefectBound of the identity, the
// inverse on the kept unknowns is the Cholesky one.  The bound keeps the
// formal deviations and the covariance within some 1e-6 of those of the
// exact inverse: the fits of up to a week or so stay below it and keep
// Greville's inverse and their bits; longer ones take the Cholesky inverse.
inline constexpr Real InverseDefectBound = 1e-6L;

// InverseDefect
// -------------
// max |I - A X| over the rows and columns of the kept unknowns (the
// identity's defect of X as their inverse).
Real InverseDefect(const RealMatrix& a, const RealMatrix& x, const RankDecision& decision);

// CholeskyInverseOnKept
// ---------------------
// The inverse of the normal matrix on the kept unknowns from its Cholesky
// factor (N = L L', X = L'^-1 L^-1), with rows and columns of 0 for the
// dropped ones; false (x untouched) when a pivot is not positive.
bool CholeskyInverseOnKept(const RealMatrix& normal, const RankDecision& decision, RealMatrix& x);

// CheckedInverseOnKept
// --------------------
// InverseOnKept; where its InverseDefect exceeds bound, the Cholesky inverse
// on the kept unknowns instead when it has a smaller defect.
RealMatrix CheckedInverseOnKept(const RealMatrix& normal, const RankDecision& decision,
                                Real bound = InverseDefectBound);

}  // namespace orbitlib
