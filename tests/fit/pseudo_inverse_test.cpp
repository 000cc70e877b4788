#include "orbitlib/fit/pseudo_inverse.h"

#include <cmath>
#include <vector>

#include "tests/support/check.h"

using namespace orbitlib;

namespace {

RealMatrix Product(const RealMatrix& a, const RealMatrix& b) {
    RealMatrix c(a.Rows(), b.Columns());
    for (int i = 1; i <= a.Rows(); ++i)
        for (int j = 1; j <= b.Columns(); ++j) {
            Real sum = 0.0L;
            for (int k = 1; k <= a.Columns(); ++k) sum += a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    return c;
}

RealMatrix TransposeOf(const RealMatrix& a) {
    RealMatrix t(a.Columns(), a.Rows());
    for (int i = 1; i <= a.Rows(); ++i)
        for (int j = 1; j <= a.Columns(); ++j) t(j, i) = a(i, j);
    return t;
}

Real MaxDifference(const RealMatrix& a, const RealMatrix& b) {
    Real worst = 0.0L;
    for (int i = 1; i <= a.Rows(); ++i)
        for (int j = 1; j <= a.Columns(); ++j) worst = std::max(worst, std::fabs(a(i, j) - b(i, j)));
    return worst;
}

// A fixed, well-conditioned 12 x 7 design matrix J (no random numbers, so
// the test is the same on every run).
RealMatrix Design() {
    RealMatrix j(12, 7);
    for (int i = 1; i <= 12; ++i)
        for (int k = 1; k <= 7; ++k)
            j(i, k) = std::sin(0.7L * i + 1.3L * k * k) + (i == k ? 2.0L : 0.0L) + 0.1L * k;
    return j;
}

// The four Moore-Penrose conditions: A X A = A, X A X = X, A X and X A
// symmetric.  Tolerance: the matrices are of order 1..100, and 80-bit
// rounding through a 7 x 7 recursion leaves errors of a few 1e-17 relative;
// 1e-14 leaves room for the conditioning of N = J'J.
void ExpectMoorePenrose(const RealMatrix& a, const RealMatrix& x, const char* why) {
    const RealMatrix ax = Product(a, x);
    const RealMatrix xa = Product(x, a);
    EXPECT_LT(MaxDifference(Product(ax, a), a), 1e-14L) << why << ": A X A = A";
    EXPECT_LT(MaxDifference(Product(xa, x), x), 1e-14L) << why << ": X A X = X";
    EXPECT_LT(MaxDifference(ax, TransposeOf(ax)), 1e-14L) << why << ": A X symmetric";
    EXPECT_LT(MaxDifference(xa, TransposeOf(xa)), 1e-14L) << why << ": X A symmetric";
}

}  // namespace

TEST(PseudoInverse, RegularMatrixGivesItsInverse) {
    const RealMatrix j = Design();
    const RealMatrix n = Product(TransposeOf(j), j);
    const RealMatrix copy = n;
    const PseudoInverseResult r = PseudoInverse(n, 1e-13L);
    EXPECT_EQ(n, copy) << "the input is not modified";
    EXPECT_EQ(r.rank, 7);
    EXPECT_EQ(r.list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    const RealMatrix identity = Product(n, r.inverse);
    for (int i = 1; i <= 7; ++i)
        for (int k = 1; k <= 7; ++k)
            EXPECT_VVD(identity(i, k), i == k ? 1.0L : 0.0L, 1e-14L, "N N^+ = I for a regular N");
    ExpectMoorePenrose(n, r.inverse, "regular");
}

TEST(PseudoInverse, RankDeficientCases) {
    struct Case {
        const char* why;
        int zeroColumn;        // unknown whose column of J is 0 (0 = none)
        int copyFrom, copyTo;  // column copyTo of J := column copyFrom (0 = none)
        int rank;
        std::vector<int> list;
    };
    const Case cases[] = {
        {"unknown 7 without partials stands last", 7, 0, 0, 6, {1, 2, 3, 4, 5, 6, 7}},
        {"unknown 3 without partials stands last", 3, 0, 0, 6, {1, 2, 4, 5, 6, 7, 3}},
        {"two identical columns: the second is dependent", 0, 2, 5, 6, {1, 2, 3, 4, 6, 7, 5}},
        {"a zero column and a copy", 4, 1, 6, 5, {1, 2, 3, 5, 7, 6, 4}},
    };
    for (const Case& c : cases) {
        RealMatrix j = Design();
        for (int i = 1; i <= 12; ++i) {
            if (c.zeroColumn != 0) j(i, c.zeroColumn) = 0.0L;
            if (c.copyTo != 0) j(i, c.copyTo) = j(i, c.copyFrom);
        }
        const RealMatrix n = Product(TransposeOf(j), j);
        const PseudoInverseResult r = PseudoInverse(n, 1e-13L);
        EXPECT_EQ(r.rank, c.rank) << c.why;
        EXPECT_EQ(r.list, c.list) << c.why;
        ExpectMoorePenrose(n, r.inverse, c.why);
        if (c.zeroColumn != 0)
            for (int i = 1; i <= 7; ++i) {
                EXPECT_EQ(r.inverse(c.zeroColumn, i), 0.0L) << c.why << ": its row of X is zero";
            }
    }
}

TEST(PseudoInverse, AllZeroMatrix) {
    const PseudoInverseResult r = PseudoInverse(RealMatrix(7, 7), 1e-13L);
    EXPECT_EQ(r.rank, 0);
    EXPECT_EQ(r.list, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(r.inverse, RealMatrix(7, 7));
}

TEST(PseudoInverse, ThresholdIsAbsolute) {
    // A column of squared norm 1e-14 is negligible whatever the scale of the
    // others; one of 1e-12 is not.
    RealMatrix a(2, 2);
    a(1, 1) = 1.0e6L;
    a(2, 2) = 1.0e-7L;
    EXPECT_EQ(PseudoInverse(a, 1e-13L).rank, 1);
    a(2, 2) = 1.0e-6L;
    const PseudoInverseResult r = PseudoInverse(a, 1e-13L);
    EXPECT_EQ(r.rank, 2);
    EXPECT_VVD(r.inverse(2, 2), 1.0e6L, 1e-9L, "diagonal inverse");
}

TEST(PseudoInverse, RankDeficientCorrectionsAreMinimumNorm) {
    // Unknowns 6 and 7 have identical partials: only their sum is determined.
    // The least-squares solution of minimum norm splits it evenly, and the
    // other unknowns are those of the reduced 6-unknown problem, whose normal
    // matrix is regular (solved here independently by Gaussian elimination).
    RealMatrix j = Design();
    for (int i = 1; i <= 12; ++i) j(i, 7) = j(i, 6);
    std::vector<Real> residual(13);
    for (int i = 1; i <= 12; ++i) residual[i] = std::cos(0.37L * i * i) * 5.0L;

    const RealMatrix n = Product(TransposeOf(j), j);
    std::vector<Real> rhs(8, 0.0L);
    for (int k = 1; k <= 7; ++k)
        for (int i = 1; i <= 12; ++i) rhs[k] += j(i, k) * residual[i];
    const PseudoInverseResult r = PseudoInverse(n, 1e-13L);
    ASSERT_EQ(r.rank, 6);
    std::vector<Real> x(8, 0.0L);
    for (int k = 1; k <= 7; ++k)
        for (int i = 1; i <= 7; ++i) x[k] += r.inverse(k, i) * rhs[i];

    // Reduced problem: columns 1..6 of J, Gaussian elimination with pivoting.
    Real m[6][7];
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) m[a][b] = n(a + 1, b + 1);
        m[a][6] = rhs[a + 1];
    }
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 6; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
        for (int b = 0; b < 7; ++b) std::swap(m[col][b], m[pivot][b]);
        for (int row = 0; row < 6; ++row) {
            if (row == col) continue;
            const Real f = m[row][col] / m[col][col];
            for (int b = col; b < 7; ++b) m[row][b] -= f * m[col][b];
        }
    }
    // Tolerance: the reduced normal matrix has a condition number of some
    // 1e3; 1e-14 relative to solutions of order 1..10.
    for (int k = 1; k <= 5; ++k) EXPECT_VVD(x[k], m[k - 1][6] / m[k - 1][k - 1], 1e-13L, "determined unknowns");
    const Real sum = m[5][6] / m[5][5];
    EXPECT_VVD(x[6], sum / 2, 1e-13L, "the undetermined pair is split evenly");
    EXPECT_VVD(x[7], sum / 2, 1e-13L, "the undetermined pair is split evenly");
}

namespace {

// The Hilbert matrix H(i, j) = 1 / (i + j - 1) of order n, symmetric and
// positive definite, conditioned as a fit's normal matrix over weeks
// (order 7: the eigenvalues 1.9e8 apart).
RealMatrix Hilbert(int n) {
    RealMatrix h(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) h(i, j) = 1.0L / static_cast<Real>(i + j - 1);
    return h;
}

Real Binomial(int n, int k) {
    Real c = 1.0L;
    for (int i = 1; i <= k; ++i) c = c * static_cast<Real>(n - k + i) / static_cast<Real>(i);
    return c;
}

// Its inverse in closed form (integers):
// (-1)^(i+j) (i + j - 1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2.
Real HilbertInverse(int n, int i, int j) {
    const Real sign = (i + j) % 2 == 0 ? 1.0L : -1.0L;
    const Real c = Binomial(i + j - 2, i - 1);
    return sign * static_cast<Real>(i + j - 1) * Binomial(n + i - 1, n - j) * Binomial(n + j - 1, n - i) * c * c;
}

RankDecision KeepAll(int n) {
    RankDecision all;
    all.rank = n;
    all.kept.assign(static_cast<std::size_t>(n), true);
    for (int j = 1; j <= n; ++j) all.list.push_back(j);
    return all;
}

}  // namespace

TEST(CheckedInverse, TheCholeskyInverseWhereGrevillesLosesTheDigits) {
    // Order 7: Greville's recursion leaves more than the bound of the
    // identity; the checked inverse is the Cholesky one, which matches the
    // closed form to the condition times the rounding (1.9e8 x 1e-19).
    const int n = 7;
    const RealMatrix h = Hilbert(n);
    const RankDecision all = DecideRank(h);
    ASSERT_EQ(all.rank, n);
    EXPECT_GT(InverseDefect(h, InverseOnKept(h, all), all), InverseDefectBound) << "Greville's inverse";
    const RealMatrix x = CheckedInverseOnKept(h, all);
    EXPECT_LT(InverseDefect(h, x, all), 1e-10L);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const Real exact = HilbertInverse(n, i, j);
            EXPECT_LT(std::fabs(x(i, j) - exact), 1e-8L * std::fabs(exact)) << i << ", " << j;
        }
}

TEST(CheckedInverse, GrevillesInverseStaysWhereItIsGood) {
    // A well-conditioned normal matrix, and one with an unknown dropped:
    // the checked inverse is InverseOnKept to the bit.  Forced to Cholesky
    // (bound 0) it agrees with it to the rounding and keeps the dropped
    // unknown's row and column 0.
    RealMatrix regular = Design();
    RealMatrix dependent = Design();
    for (int i = 1; i <= 12; ++i) dependent(i, 7) = dependent(i, 6);
    const struct {
        RealMatrix design;
        int rank;
    } cases[] = {{regular, 7}, {dependent, 6}};
    for (const auto& c : cases) {
        const RealMatrix n = Product(TransposeOf(c.design), c.design);
        const RankDecision decision = DecideRank(n);
        ASSERT_EQ(decision.rank, c.rank);
        const RealMatrix greville = InverseOnKept(n, decision);
        EXPECT_EQ(CheckedInverseOnKept(n, decision), greville);
        RealMatrix cholesky;
        ASSERT_TRUE(CholeskyInverseOnKept(n, decision, cholesky));
        EXPECT_LT(MaxDifference(CheckedInverseOnKept(n, decision, 0.0L), greville), 1e-14L);
        for (int k = decision.rank; k < 7; ++k) {
            const int dropped = decision.list[static_cast<std::size_t>(k)];
            for (int i = 1; i <= 7; ++i) {
                EXPECT_EQ(cholesky(dropped, i), 0.0L);
                EXPECT_EQ(cholesky(i, dropped), 0.0L);
            }
        }
    }
    // A matrix that is not positive definite on the kept unknowns has no
    // Cholesky factor; the checked inverse is then Greville's.
    RealMatrix indefinite = Hilbert(3);
    indefinite(1, 1) = -1.0L;
    RealMatrix untouched;
    EXPECT_FALSE(CholeskyInverseOnKept(indefinite, KeepAll(3), untouched));
    EXPECT_EQ(untouched.Rows(), 0);
    EXPECT_EQ(CheckedInverseOnKept(indefinite, KeepAll(3), 0.0L), InverseOnKept(indefinite, KeepAll(3)));
}
