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

}  // namespace orbitlib
