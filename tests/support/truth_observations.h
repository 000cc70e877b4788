// Positions of the truth orbit (truth_orbit.h) as observations: the
// classic model with the truth coefficient, five-minute epochs, the TRS of
// the truth Earth orientation, no noise.
#pragma once

#include "orbitlib/core/constants.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/models.h"
#include "tests/support/truth_orbit.h"

namespace orbittest {

// `epochs` positions every 300 s from `first` (the truth epoch or later).
inline orbitlib::Observations TruthObservations(int epochs, orbitlib::Mjd first = TruthEpoch) {
    using namespace orbitlib;
    const ForceModel model = ClassicModel(LoadGravityField(), TruthCoefficient);
    Propagation<ForceModel> truth(model, TruthEpoch, TruthPosition, TruthVelocity);
    const PoleAndUt1 orientation{TruthPoleX * ArcsecondToRadian, TruthPoleY * ArcsecondToRadian, TruthUt1MinusUtc};
    Observations observations;
    for (int i = 0; i < epochs; ++i) {
        const Mjd t = first + i * 300.0L / SecondsPerDay;
        const Vector3 crs = truth.StateAt(t).position;
        observations.push_back({t, CrsToTrs(t, orientation.xp, orientation.yp, orientation.ut1MinusUtc, crs), orientation});
    }
    return observations;
}

}  // namespace orbittest
