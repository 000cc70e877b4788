// The force model of the finish stages: the improved coefficient and the
// fit's store of time environments, shared and not copied, and none at all
// when the fit ran without one.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "apps/common/shared_stages.h"
#include "orbitlib/forces/environment_cache.h"

namespace {

using orbitapp::ImprovedForceModel;
using orbitapp::RunContext;

TEST(ImprovedForceModel, SharesTheStoreOfTheFit) {
    std::ostringstream console;
    RunContext context("kovarin", console);
    context.gravityField = orbitlib::LoadGravityField();
    context.reflectionCoefficient = 1.1e-10L;

    const auto store = std::make_shared<orbitlib::EnvironmentCache>();
    context.fitEnvironments = store;
    const orbitlib::ForceModel shared = ImprovedForceModel(context, "the prediction");
    EXPECT_EQ(shared.Environments(), store) << "the instants of the fit are found in its store";
    EXPECT_EQ(shared.ReflectionCoefficient(), 1.1e-10L) << "the improved coefficient, exactly";

    context.fitEnvironments = std::shared_ptr<orbitlib::EnvironmentCache>();
    EXPECT_EQ(ImprovedForceModel(context, "the prediction").Environments(), nullptr)
        << "a fit without a store (ORBIT_ENV_CACHE=0) leaves the finish stage without one";

    context.fitEnvironments.reset();
    const orbitlib::ForceModel before = ImprovedForceModel(context, "the prediction");
    EXPECT_EQ(before.Environments() != nullptr, orbitlib::ForceModel::DefaultEnvironmentCache() != nullptr)
        << "before the improvement: a store as a new ForceModel has";
    EXPECT_NE(before.Environments(), store);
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
