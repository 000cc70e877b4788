// The rank decision of the normal equations: free of the parameters' units
// and difference steps, and a dropped unknown keeps its value.  The records
// are those of a short arc whose residuals a known correction explains
// exactly (linearised motion of four positions in 15 minutes), so every
// solution must give that correction back.

#include <cmath>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/pseudo_inverse.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// The truth, in difference steps of the classic list.
constexpr Real Truth[7] = {3.0L, -2.0L, 1.0L, 0.5L, -0.7L, 0.2L, 2.5L};

// Partials of a GNSS-like orbit over t = 0, 300, 600, 900 s, metres per
// step: a position step of 1 m with the gravity gradient of n^2 = 2.1e-8
// s^-2, a velocity step of 1 mm/s, and an acceleration step of 1e-7 m/s^2
// along the direction of the Sun.  factor[j] scales the step of unknown j
// (its partials and increment alike).
std::vector<PartialsRecord> ShortArc(const Real (&factor)[7], ParameterList& parameters) {
    const Real n2 = 2.1e-8L;
    const Real sun[3] = {0.6L, -0.64L, 0.48L};
    std::vector<PartialsRecord> records;
    for (int e = 0; e < 4; ++e) {
        const Real t = 300.0L * e;
        PartialsRecord r;
        r.Epoch = 56232.0L + t / 86400.0L;
        for (int k = 1; k <= 3; ++k) {
            for (int j = 1; j <= 3; ++j) r.Partial(k, j) = (k == j ? 1.0L - 0.5L * n2 * t * t : 0.0L);
            for (int j = 4; j <= 6; ++j) r.Partial(k, j) = (k == j - 3 ? 1e-3L * t * (1.0L - n2 * t * t / 6) : 0.0L);
            r.Partial(k, 7) = sun[k - 1] * 0.5e-7L * t * t;
            Real residual = 0.0L;
            for (int j = 1; j <= 7; ++j) residual += r.Partial(k, j) * Truth[j - 1];
            r.Residual(k) = residual;
            for (int j = 1; j <= 7; ++j) r.Partial(k, j) *= factor[j - 1];
        }
        records.push_back(r);
    }
    parameters = ParameterList();
    for (std::size_t j = 0; j < ClassicParameters().size(); ++j) {
        EstimatedParameter p = ClassicParameters()[j];
        p.increment *= factor[j];
        parameters.Append(p);
    }
    return records;
}

RealMatrix NormalMatrix(const std::vector<PartialsRecord>& records, int m) {
    RealMatrix n(m, m);
    for (const PartialsRecord& r : records)
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= m; ++j)
                for (int k = 1; k <= 3; ++k) n(i, j) += r.Partial(k, i) * r.Partial(k, j);
    return n;
}

}  // namespace

TEST(RankDecision, FreeOfUnitsAndSteps) {
    // Smaller steps, or a parameter counted in other units, scale a row and
    // a column of N.  The absolute threshold of squared norms (1e-13) that
    // the fit used dropped the ReflectionCoefficient silently once its step
    // was 1e-3 of 1e-10 km/s^2 (its correction 0 instead of 2.5e-10); the
    // decision on the scaled matrix keeps every unknown and the truth.
    struct Case {
        const char* why;
        Real factor[7];
        bool absoluteDropsOne;  // what the absolute threshold does
        // Whether the solution is compared with the truth: the inversion
        // works on N itself, unscaled (a fit that keeps every unknown gets
        // the plain inverse to the last bit), and N's condition grows with
        // the spread of the steps; at 1e-6 of the step 80-bit reals cannot
        // hold the corrections, whatever the decision.
        bool solved;
    };
    const Case cases[] = {
        {"the steps of the classic list", {1, 1, 1, 1, 1, 1, 1}, false, true},
        {"ReflectionCoefficient step 1e-13 km/s^2", {1, 1, 1, 1, 1, 1, 1e-3L}, true, true},
        {"ReflectionCoefficient in m/s^2 (step 1e3 larger)", {1, 1, 1, 1, 1, 1, 1e3L}, false, true},
        {"velocity steps of 1e-9 km/s", {1, 1, 1, 1e-3L, 1e-3L, 1e-3L, 1}, false, true},
        {"ReflectionCoefficient step 1e-16 km/s^2", {1, 1, 1, 1, 1, 1, 1e-6L}, true, false},
        {"ReflectionCoefficient step 1e-19 km/s^2", {1, 1, 1, 1, 1, 1, 1e-9L}, true, false},
        {"position steps of 1 km", {1e3L, 1e3L, 1e3L, 1, 1, 1, 1}, false, false},
    };
    for (const Case& c : cases) {
        ParameterList parameters;
        const std::vector<PartialsRecord> records = ShortArc(c.factor, parameters);
        const RealMatrix normal = NormalMatrix(records, 7);
        EXPECT_EQ(PseudoInverse(normal, 1e-13L).rank < 7, c.absoluteDropsOne) << c.why << ": the absolute threshold";
        EXPECT_EQ(DecideRank(normal).rank, 7) << c.why;
        if (!c.solved) continue;
        const NormalEquationsResult r = SolveNormalEquations(records, parameters);
        EXPECT_EQ(r.rank, 7) << c.why;
        for (int j = 1; j <= 7; ++j) {
            // Tolerance: 1e-5 relative to the truth (the condition of N
            // above), far from the 100 % of a dropped unknown.
            const Real truth = Truth[j - 1] * ClassicParameters()[static_cast<std::size_t>(j - 1)].increment;
            EXPECT_VVD(r.corrections(j), truth, 1e-5L * std::fabs(truth), c.why);
        }
        EXPECT_LT(r.rmsAfter, 1e-6L) << c.why;
    }
}

TEST(RankDecision, DroppedUnknownKeepsItsValue) {
    // The ReflectionCoefficient without partials (an arc in the Earth's
    // shadow) and with partials that the velocity explains (twice those of
    // vz): dropped, correction 0 and formal deviation 0, the state
    // corrected as the truth wants.  The pseudo-inverse of the whole matrix
    // split the second between vz and the coefficient (minimum norm).
    for (const Real copy : {0.0L, 2.0L}) {
        ParameterList parameters;
        const Real one[7] = {1, 1, 1, 1, 1, 1, 1};
        std::vector<PartialsRecord> records = ShortArc(one, parameters);
        for (PartialsRecord& r : records)
            for (int k = 1; k <= 3; ++k) {
                r.Partial(k, 7) = copy * r.Partial(k, 6);
                Real residual = 0.0L;
                for (int j = 1; j <= 6; ++j) residual += r.Partial(k, j) * Truth[j - 1];
                r.Residual(k) = residual;
            }
        const NormalEquationsResult r = SolveNormalEquations(records, parameters);
        EXPECT_EQ(r.rank, 6) << copy;
        EXPECT_EQ(r.list, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << copy;
        EXPECT_TRUE(r.Dropped(7));
        EXPECT_FALSE(r.Dropped(6));
        EXPECT_EQ(r.corrections(7), 0.0L) << copy;
        EXPECT_EQ(r.standardDeviations(7), 0.0L) << copy;
        for (int j = 1; j <= 6; ++j) {
            const Real truth = Truth[j - 1] * ClassicParameters()[static_cast<std::size_t>(j - 1)].increment;
            EXPECT_VVD(r.corrections(j), truth, 1e-9L * std::fabs(truth), "the state of the truth");
        }
    }
}

TEST(RankDecision, EigenvaluesOfARotatedDiagonal) {
    // Q diag(1e-12, 1e-3, 0.5, 4) Q' with Q a product of plane rotations:
    // the eigenvalues come back to the rounding of the largest.
    const Real values[4] = {1e-12L, 1e-3L, 0.5L, 4.0L};
    RealMatrix a(4, 4);
    for (int i = 1; i <= 4; ++i) a(i, i) = values[i - 1];
    for (int p = 1; p < 4; ++p)
        for (int q = p + 1; q <= 4; ++q) {
            const Real angle = 0.3L * p + 0.7L * q, c = std::cos(angle), s = std::sin(angle);
            RealMatrix b = a;
            for (int k = 1; k <= 4; ++k) {
                b(k, p) = c * a(k, p) - s * a(k, q);
                b(k, q) = s * a(k, p) + c * a(k, q);
            }
            a = b;
            for (int k = 1; k <= 4; ++k) {
                b(p, k) = c * a(p, k) - s * a(q, k);
                b(q, k) = s * a(p, k) + c * a(q, k);
            }
            a = b;
        }
    const std::vector<Real> found = SymmetricEigenvalues(a);
    ASSERT_EQ(found.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_VVD(found[static_cast<std::size_t>(i)], values[i], 1e-17L, "eigenvalue");
}
