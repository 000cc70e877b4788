#include "orbitlib/fit/observations.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

bool IsFinite(const Observation& o) {
    return std::isfinite(o.utc) && std::isfinite(o.position(1)) && std::isfinite(o.position(2)) &&
           std::isfinite(o.position(3)) && std::isfinite(o.orientation.xp) && std::isfinite(o.orientation.yp) &&
           std::isfinite(o.orientation.ut1MinusUtc);
}

}  // namespace

std::string MjdText(Mjd utc) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, std::fabs(utc) < 1e15L ? "%.10Lf" : "%.10Le", utc);
    return buffer;
}

ObservationSet ObservationRecords(const Observations& observations) {
    ObservationSet set;
    if (!observations.empty()) set.fitEpoch = observations.front().utc;
    set.records.resize(observations.size());
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const Observation& o = observations[i];
        PartialsRecord& record = set.records[i];
        record.Epoch = o.utc;
        record.Observed = o.position;
        record.PoleX = o.orientation.xp;
        record.PoleY = o.orientation.yp;
        record.Ut1MinusUtc = o.orientation.ut1MinusUtc;
    }
    return set;
}

void CheckObservations(const Observations& observations) {
    if (observations.empty()) throw OrbitDomainError("no observation: a fit needs at least one position");
    for (std::size_t i = 0; i < observations.size(); ++i) {
        if (!IsFinite(observations[i]))
            throw OrbitDomainError("observation " + std::to_string(i) + " holds a value that is not finite");
        if (i > 0 && observations[i].utc < observations[i - 1].utc)
            throw OrbitDomainError("the observation epochs go backwards: epoch " + MjdText(observations[i].utc) +
                                   " (index " + std::to_string(i) + ") is earlier than the epoch " +
                                   MjdText(observations[i - 1].utc) + " before it");
    }
}

}  // namespace orbitlib
