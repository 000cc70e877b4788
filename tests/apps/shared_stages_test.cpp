// The force model of the finish stages: the improved coefficient on the
// run's store of time environments, and none at all when the run has none.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "apps/common/shared_stages.h"
#include "orbitlib/speed/environment_cache.h"

namespace {

using orbitapp::ImprovedForceModel;
using orbitapp::RunContext;

TEST(ImprovedForceModel, SharesTheStoreOfTheRun) {
    for (const bool sharing : {true, false}) {
        std::ostringstream console;
        RunContext context("kovarin", console, orbitlib::RunOptions{3, sharing});
        context.gravityField = orbitlib::LoadGravityField();
        context.forceValues = {1.1e-10L};
        EXPECT_EQ(context.speed.Environments() != nullptr, sharing);

        const orbitlib::ForceModel model = ImprovedForceModel(context, "the prediction");
        EXPECT_EQ(model.SharesEnvironments(), sharing) << "the store of the run, or none with ORBIT_ENV_CACHE=0";
        EXPECT_EQ(model.Values()[0], 1.1e-10L) << "the improved coefficient, exactly";
        orbitlib::Vector3 acceleration;
        model.EquationsOfMotion(56232.25L, orbitlib::Vector3(7000.0L, 0.0L, 0.0L), orbitlib::Vector3(), acceleration);
        if (sharing) {
            EXPECT_EQ(context.speed.Environments()->Stats().computations, 1u)
                << "the model's instants go into the run's store, where the fit's already are";
        }
    }
}

TEST(ImprovedForceModel, RefusesAMissingGravityField) {
    std::ostringstream console;
    RunContext context("tessoma", console);
    try {
        (void)ImprovedForceModel(context, "the position table");
        ADD_FAILURE() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the position table needs the gravity-field tables, which are not loaded");
    }
}

}  // namespace
