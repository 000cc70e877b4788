// The formal standard deviations of the estimated parameters against the
// closed form of a problem of two unknowns.
#include <cmath>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/parameters.h"
#include "tests/support/check.h"

using namespace orbitlib;

// Records whose X partials involve unknowns 1 and 2 only (a_i, b_i, not
// proportional), with residuals that no correction removes: the normal
// matrix is the 2 x 2 [[Saa, Sab], [Sab, Sbb]], so the inverse diagonal is
// Sbb / det and Saa / det, and sigma_j = step_j rms sqrt(inverse(j, j));
// unknowns 3 to 7 have no partials, a zero row of the pseudo-inverse and
// a deviation of 0.
TEST(FormalDeviations, TwoUnknownsMatchTheClosedForm) {
    std::vector<PartialsRecord> records(9);
    Real saa = 0.0L, sab = 0.0L, sbb = 0.0L;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PartialsRecord& r = records[i];
        const Real a = 1.0L + 0.5L * static_cast<Real>(i);
        const Real b = 2.0L - 0.25L * static_cast<Real>(i * i) / 8.0L;
        r.Partial(1, 1) = a;
        r.Partial(1, 2) = b;
        r.Residual = Vector3((i % 2 == 0 ? 0.3L : -0.2L), 0.1L * static_cast<Real>(i % 3), -0.05L);
        saa += a * a;
        sab += a * b;
        sbb += b * b;
    }
    const NormalEquationsResult result = SolveNormalEquations(records);
    ASSERT_EQ(result.rank, 2);
    ASSERT_GT(result.rmsAfter, 0.0L);
    const Real det = saa * sbb - sab * sab;
    const CorrectionVector& sigma = result.standardDeviations;
    EXPECT_VVD(sigma(1), DifferenceStep(1) * result.rmsAfter * std::sqrt(sbb / det), 1e-15L * sigma(1), "x, km");
    EXPECT_VVD(sigma(2), DifferenceStep(2) * result.rmsAfter * std::sqrt(saa / det), 1e-15L * sigma(2), "y, km");
    for (int j = 3; j <= UnknownCount; ++j) EXPECT_EQ(sigma(j), 0.0L) << j;
}
