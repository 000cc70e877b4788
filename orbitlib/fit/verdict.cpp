#include "orbitlib/fit/verdict.h"

#include <cmath>

namespace orbitlib {

std::optional<FitFailureReason> FitFailure(const std::vector<Real>& rmsAfter) {
    if (rmsAfter.empty()) return std::nullopt;
    FitFailureReason reason;
    reason.iterations = rmsAfter.size();
    reason.lastRms = rmsAfter.back();
    reason.firstRms = rmsAfter.front();
    const Real last = reason.lastRms;
    if (!std::isfinite(last)) {
        reason.kind = FitFailureKind::NotFinite;
        return reason;
    }
    if (last > FitRmsLimit) {
        reason.kind = FitFailureKind::AboveLimit;
        return reason;
    }
    if (last > FitRmsGrowthFloor && last > FitRmsGrowth * rmsAfter.front()) {
        reason.kind = FitFailureKind::RanAway;
        return reason;
    }
    return std::nullopt;
}

std::optional<FitFailureReason> UnderdeterminedFit(long long points, int unknowns, const std::string& model) {
    if (points >= unknowns) return std::nullopt;
    FitFailureReason reason;
    reason.kind = FitFailureKind::Underdetermined;
    reason.points = points;
    reason.unknowns = unknowns;
    reason.model = model;
    return reason;
}

std::optional<FitFailureReason> FitFailure(const std::vector<Real>& rmsAfter,
                                           const std::vector<UndeterminedParameter>& undetermined) {
    FitFailureReason reason;
    for (const UndeterminedParameter& p : undetermined)
        if (p.state) reason.dropped.push_back(p);
    if (reason.dropped.empty()) return FitFailure(rmsAfter);
    reason.kind = FitFailureKind::StateUndetermined;
    reason.iterations = rmsAfter.size();
    if (!rmsAfter.empty()) {
        reason.lastRms = rmsAfter.back();
        reason.firstRms = rmsAfter.front();
    }
    return reason;
}

}  // namespace orbitlib
