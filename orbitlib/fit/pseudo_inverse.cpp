#include "orbitlib/fit/pseudo_inverse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbitlib {

PseudoInverseResult PseudoInverse(RealMatrix a, Real eps) {
    const int n = a.Rows();
    const int m = a.Columns();
    PseudoInverseResult result;
    result.list.assign(static_cast<std::size_t>(m), 0);
    result.inverse = RealMatrix(m, n);
    RealMatrix& x = result.inverse;
    int rank = 0;
    int back = m;
    std::vector<Real> column(static_cast<std::size_t>(n) + 1), c(column.size()), b(column.size()),
        e(column.size()), d(static_cast<std::size_t>(m) + 1);

    for (int k = 1; k <= m; ++k) {
        for (int i = 1; i <= n; ++i) column[i] = a(i, k);
        Real s = 0.0L;
        for (int i = 1; i <= n; ++i) s += column[i] * column[i];

        if (s < eps) {
            for (int i = 1; i <= n; ++i) x(k, i) = 0.0L;
            result.list[back - 1] = k;
            --back;
            continue;
        }
        if (rank == 0) {
            for (int i = 1; i <= n; ++i) x(k, i) = column[i] / s;
            rank = 1;
            result.list[0] = k;
            continue;
        }

        for (int j = 1; j < k; ++j) {
            Real sum = 0.0L;
            for (int i = 1; i <= n; ++i) sum += x(j, i) * column[i];
            d[j] = sum;
        }
        for (int i = 1; i <= n; ++i) {
            Real sum = 0.0L;
            for (int j = 1; j < k; ++j) sum += a(i, j) * d[j];
            c[i] = column[i] - sum;
        }
        s = 0.0L;
        for (int i = 1; i <= n; ++i) s += c[i] * c[i];

        if (s < eps) {
            result.list[back - 1] = k;
            --back;
            for (int i = 1; i <= n; ++i) {
                Real sum = 0.0L;
                for (int j = 1; j < k; ++j) sum += d[j] * x(j, i);
                e[i] = sum;
            }
            Real q = 0.0L;
            for (int i = 1; i <= n; ++i) q += column[i] * e[i];
            for (int i = 1; i <= n; ++i) b[i] = e[i] / (1.0L + q);
        } else {
            ++rank;
            result.list[rank - 1] = k;
            Real q = 0.0L;
            for (int i = 1; i <= n; ++i) q += column[i] * c[i];
            for (int i = 1; i <= n; ++i) b[i] = c[i] / q;
        }
        for (int j = 1; j < k; ++j)
            for (int i = 1; i <= n; ++i) x(j, i) = x(j, i) - d[j] * b[i];
        for (int i = 1; i <= n; ++i) x(k, i) = b[i];
    }
    result.rank = rank;
    return result;
}

}  // namespace orbitlib

namespace orbitlib {

RealMatrix ScaledNormalMatrix(const RealMatrix& normal) {
    const int m = normal.Columns();
    std::vector<Real> root(static_cast<std::size_t>(m) + 1, 0.0L);
    for (int j = 1; j <= m; ++j) root[j] = normal(j, j) > 0.0L ? std::sqrt(normal(j, j)) : 0.0L;
    RealMatrix s(m, m);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= m; ++j)
            if (root[i] > 0.0L && root[j] > 0.0L) s(i, j) = normal(i, j) / root[i] / root[j];
    return s;
}

std::vector<Real> SymmetricEigenvalues(RealMatrix a) {
    const int m = a.Rows();
    for (int sweep = 0; sweep < 100; ++sweep) {
        Real off = 0.0L, all = 0.0L;
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= m; ++j) {
                all += a(i, j) * a(i, j);
                if (i != j) off += a(i, j) * a(i, j);
            }
        if (off == 0.0L || off <= all * 1e-40L) break;
        for (int p = 1; p < m; ++p)
            for (int q = p + 1; q <= m; ++q) {
                if (a(p, q) == 0.0L) continue;
                const Real theta = (a(q, q) - a(p, p)) / (2.0L * a(p, q));
                const Real t = (theta >= 0.0L ? 1.0L : -1.0L) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0L));
                const Real c = 1.0L / std::sqrt(t * t + 1.0L);
                const Real s = t * c;
                for (int k = 1; k <= m; ++k) {
                    const Real kp = a(k, p), kq = a(k, q);
                    a(k, p) = c * kp - s * kq;
                    a(k, q) = s * kp + c * kq;
                }
                for (int k = 1; k <= m; ++k) {
                    const Real pk = a(p, k), qk = a(q, k);
                    a(p, k) = c * pk - s * qk;
                    a(q, k) = s * pk + c * qk;
                }
            }
    }
    std::vector<Real> values;
    for (int i = 1; i <= m; ++i) values.push_back(a(i, i));
    std::sort(values.begin(), values.end());
    return values;
}

RankDecision DecideRank(const RealMatrix& normal, Real relative) {
    const RealMatrix scaled = ScaledNormalMatrix(normal);
    RankDecision decision;
    const std::vector<Real> eigenvalues = SymmetricEigenvalues(scaled);
    decision.largest = eigenvalues.empty() ? 0.0L : std::max(eigenvalues.back(), 0.0L);
    // A scaled matrix of 0 (no partials at all, or no records) has only
    // negligible columns.
    const Real bound = relative * decision.largest;
    const PseudoInverseResult greville = PseudoInverse(scaled, decision.largest > 0.0L ? bound * bound : 1.0L);
    decision.rank = greville.rank;
    decision.list = greville.list;
    decision.kept.assign(static_cast<std::size_t>(normal.Columns()), false);
    for (int i = 0; i < decision.rank; ++i) decision.kept[static_cast<std::size_t>(decision.list[i] - 1)] = true;
    return decision;
}

RealMatrix InverseOnKept(const RealMatrix& normal, const RankDecision& decision) {
    const int m = normal.Columns();
    std::vector<int> kept;
    for (int j = 1; j <= m; ++j)
        if (decision.kept[static_cast<std::size_t>(j - 1)]) kept.push_back(j);
    const int r = static_cast<int>(kept.size());
    RealMatrix part(r, r);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= r; ++j) part(i, j) = normal(kept[i - 1], kept[j - 1]);
    // Threshold 0: no kept column is taken as negligible or dependent.
    const PseudoInverseResult inverse = PseudoInverse(part, 0.0L);
    RealMatrix x(m, m);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= r; ++j) x(kept[i - 1], kept[j - 1]) = inverse.inverse(i, j);
    return x;
}

namespace {

// The indices (from 1) of the kept unknowns of a decision, in order.
std::vector<int> KeptUnknowns(const RankDecision& decision) {
    std::vector<int> kept;
    for (std::size_t j = 0; j < decision.kept.size(); ++j)
        if (decision.kept[j]) kept.push_back(static_cast<int>(j) + 1);
    return kept;
}

}  // namespace

Real InverseDefect(const RealMatrix& a, const RealMatrix& x, const RankDecision& decision) {
    const std::vector<int> kept = KeptUnknowns(decision);
    Real worst = 0.0L;
    for (const int i : kept)
        for (const int j : kept) {
            Real sum = i == j ? 1.0L : 0.0L;
            for (const int k : kept) sum -= a(i, k) * x(k, j);
            if (!(std::fabs(sum) <= worst)) worst = std::fabs(sum);  // a NaN is the worst
        }
    return worst;
}

bool CholeskyInverseOnKept(const RealMatrix& normal, const RankDecision& decision, RealMatrix& x) {
    const std::vector<int> kept = KeptUnknowns(decision);
    const int r = static_cast<int>(kept.size());
    // The lower factor L, row by row: L(i, j) for j <= i.
    RealMatrix l(r, r);
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= i; ++j) {
            Real sum = normal(kept[i - 1], kept[j - 1]);
            for (int k = 1; k < j; ++k) sum -= l(i, k) * l(j, k);
            if (i == j) {
                if (!(sum > 0.0L)) return false;
                l(i, i) = std::sqrt(sum);
            } else {
                l(i, j) = sum / l(j, j);
            }
        }
    // W = L^-1 (lower), then X = W' W.
    RealMatrix w(r, r);
    for (int j = 1; j <= r; ++j) {
        w(j, j) = 1.0L / l(j, j);
        for (int i = j + 1; i <= r; ++i) {
            Real sum = 0.0L;
            for (int k = j; k < i; ++k) sum -= l(i, k) * w(k, j);
            w(i, j) = sum / l(i, i);
        }
    }
    RealMatrix inverse(normal.Rows(), normal.Columns());
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= r; ++j) {
            Real sum = 0.0L;
            for (int k = std::max(i, j); k <= r; ++k) sum += w(k, i) * w(k, j);
            inverse(kept[i - 1], kept[j - 1]) = sum;
        }
    x = inverse;
    return true;
}

RealMatrix CheckedInverseOnKept(const RealMatrix& normal, const RankDecision& decision, Real bound) {
    RealMatrix x = InverseOnKept(normal, decision);
    const Real defect = InverseDefect(normal, x, decision);
    if (defect <= bound) return x;
    RealMatrix cholesky;
    if (CholeskyInverseOnKept(normal, decision, cholesky) && InverseDefect(normal, cholesky, decision) < defect)
        return cholesky;
    return x;
}

}  // namespace orbitlib
