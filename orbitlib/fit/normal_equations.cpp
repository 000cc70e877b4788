#include "orbitlib/fit/normal_equations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "orbitlib/fit/pseudo_inverse.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

ResidualSummary ResidualTable(const std::vector<PartialsRecord>& records, int m, const CorrectionVector& corrections,
                              std::vector<ResidualRow>& rows) {
    ResidualSummary summary;
    rows.clear();
    rows.reserve(records.size());
    long long counter = 0;
    for (const PartialsRecord& record : records) {
        counter += 3;
        ResidualRow row;
        row.point = counter - 2;
        for (int k = 1; k <= 3; ++k) {
            const Real before = record.Residual(k);
            Real change = 0.0L;
            for (int j = 1; j <= m; ++j)
                change += record.Partial(k, j) * corrections(j) / corrections.parameters[j - 1].increment;
            const Real after = before - change;
            row.before(k) = before;
            row.after(k) = after;
            summary.sumOfSquares += after * after;
            summary.smallest = std::min(summary.smallest, after);
            summary.largest = std::max(summary.largest, after);
        }
        rows.push_back(row);
    }
    return summary;
}

NormalEquationsResult SolveNormalEquations(const std::vector<PartialsRecord>& records,
                                           const ParameterList& parameters, bool checkedInverse) {
    const int n = static_cast<int>(parameters.size());
    RealMatrix normal(n, n);
    Real rhs[4][MaxUnknownCount + 1] = {};  // rhs[k][i]: coordinate k = 1..3, unknown i = 1..n
    NormalEquationsResult result;
    result.corrections.parameters = parameters;
    Real sumBefore = 0.0L;

    for (const PartialsRecord& r : records) {
        result.points += 3;
        sumBefore += r.Residual(1) * r.Residual(1) + r.Residual(2) * r.Residual(2) + r.Residual(3) * r.Residual(3);
        for (int i = 1; i <= n; ++i) {
            for (int k = 1; k <= 3; ++k) rhs[k][i] += r.Residual(k) * r.Partial(k, i);
            for (int k = 1; k <= 3; ++k)
                for (int j = i; j <= n; ++j) normal(i, j) += r.Partial(k, i) * r.Partial(k, j);
        }
    }
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) normal(j, i) = normal(i, j);

    const RankDecision decision = DecideRank(normal);
    const RealMatrix inverse =
        checkedInverse ? CheckedInverseOnKept(normal, decision) : InverseOnKept(normal, decision);
    result.rank = decision.rank;
    result.list = decision.list;
    result.unitCovariance = inverse;
    result.rmsBefore = std::sqrt(sumBefore / static_cast<Real>(std::max(result.points, 1LL)));

    for (int j = 1; j <= n; ++j) {
        Real sum = 0.0L;
        for (int i = 1; i <= n; ++i) sum += inverse(j, i) * (rhs[1][i] + rhs[2][i] + rhs[3][i]);
        result.corrections(j) = parameters[j - 1].increment * sum;
    }

    result.residuals = ResidualTable(records, n, result.corrections, result.table);
    const long long freedom = std::max(result.points - static_cast<long long>(result.rank), 1LL);
    result.rmsAfter = std::sqrt(result.residuals.sumOfSquares / static_cast<Real>(freedom));
    result.standardDeviations.parameters = parameters;
    for (int j = 1; j <= n; ++j)
        result.standardDeviations(j) =
            parameters[j - 1].increment * std::sqrt(std::fabs(inverse(j, j))) * result.rmsAfter;
    return result;
}

bool NormalEquationsResult::Dropped(int j) const {
    for (std::size_t i = static_cast<std::size_t>(std::max(rank, 0)); i < list.size(); ++i)
        if (list[i] == j) return true;
    return false;
}

void CheckRmsBefore(const NormalEquationsResult& result) {
    if (!std::isfinite(result.rmsBefore))
        throw OrbitDomainError("the residuals of the fit are not finite numbers (RMS before correction)");
}

void CheckCorrections(const NormalEquationsResult& result) {
    for (int j = 1; j <= result.corrections.Count(); ++j)
        if (!std::isfinite(result.corrections(j)))
            throw OrbitDomainError("the correction to unknown " + std::to_string(j) +
                                   " of the fit is not a finite number");
}

void CheckRmsAfter(const NormalEquationsResult& result) {
    if (!std::isfinite(result.rmsAfter))
        throw OrbitDomainError("the residuals of the fit are not finite numbers (RMS after correction)");
}

}  // namespace orbitlib
