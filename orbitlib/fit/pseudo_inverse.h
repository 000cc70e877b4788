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

}  // namespace orbitlib
