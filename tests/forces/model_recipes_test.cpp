// Recipes of terms: a recipe's parameters are its terms' in order, a term
// added to a recipe adds its own acceleration and nothing else, a recipe
// whose environment lacks what a term reads is refused, and the step
// boundaries of a model are the first of those of its terms.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/model_recipes.h"
#include "tests/support/check.h"
#include "tests/support/test_terms.h"

using namespace orbitlib;
using namespace orbittest;

namespace {

constexpr ModelRecipe WithBothEpochs =
    MakeRecipe("early and late", ClassicEnvironment, {&GravityTerm, &LateTerm, &EarlyTerm});

struct Named {
    const ModelRecipe* recipe;
    const char* why;
};
const Named Recipes[] = {
    {&RecipeOf(ModelKind::Classic), "classic"},
    {&RecipeOf(ModelKind::Precise), "precise"},
    {&RecipeOf(ModelKind::PreciseEcom2), "precise ecom2"},
    {&RecipeOf(ModelKind::PreciseEcom2Iov), "precise ecom2 iov"},
    {&RecipeOf(ModelKind::PreciseEcom2Qzs1), "precise ecom2 qzs1"},
    {&ClassicWithAlongTrack, "classic with an along-track term"},
    {&WithBothEpochs, "two terms bound to epochs"},
};

}  // namespace

TEST(ModelRecipe, ItsParametersAreThoseOfItsTermsInOrder) {
    for (const Named& n : Recipes) {
        const ModelRecipe& recipe = *n.recipe;
        std::vector<const ForceParameter*> gathered;
        for (std::size_t i = 0; i < recipe.Terms().size(); ++i) {
            EXPECT_EQ(recipe.firstParameter[i], static_cast<int>(gathered.size())) << n.why << ", term " << i;
            for (const ForceParameter& p : recipe.Terms()[i]->parameters) gathered.push_back(&p);
        }
        ASSERT_EQ(recipe.Parameters().size(), gathered.size()) << n.why;
        const ForceValues start = StartValues(recipe);
        for (std::size_t k = 0; k < gathered.size(); ++k) {
            const ForceParameter& p = recipe.Parameters()[k];
            EXPECT_EQ(p.name, gathered[k]->name) << n.why;
            EXPECT_EQ(p.unit, gathered[k]->unit) << n.why;
            EXPECT_EQ(p.increment, gathered[k]->increment) << n.why;
            EXPECT_EQ(p.group, gathered[k]->group) << n.why;
            EXPECT_EQ(p.epoch, gathered[k]->epoch) << n.why;
            EXPECT_EQ(start[k], gathered[k]->start) << n.why;
        }
        const ForceModel model(recipe, LoadGravityField(), start);
        EXPECT_EQ(model.ForceParameters().data(), recipe.Parameters().data()) << n.why;
        EXPECT_EQ(model.ForceParameters().size(), recipe.Parameters().size()) << n.why;
    }
    for (const RecipeRow& row : ModelRecipes) {
        EXPECT_EQ(&RecipeOf(row.kind), &row.recipe);
        EXPECT_EQ(ModelKindName(row.kind), row.recipe.name);
    }
}

TEST(ModelRecipe, AnAddedTermAddsItsOwnAccelerationAndNothingElse) {
    struct State {
        Mjd t;  // UTC
        Vector3 position, velocity;
        const char* why;
    };
    const State states[] = {
        {56232.0L, Vector3(-20127.3L, 13456.9L, 9876.5L), Vector3(-0.18L, -2.83L, 2.33L), "navigation satellite"},
        {56233.37L, Vector3(5000.0L, -3500.0L, 3900.0L), Vector3(4.1L, 5.2L, -1.3L), "low orbit"},
    };
    const GravityField field = LoadGravityField();
    const ForceModel classic(RecipeOf(ModelKind::Classic), field, ForceValues{1.1e-10L});
    const ForceModel without(ClassicWithAlongTrack, field, ForceValues{1.1e-10L, 0.0L});
    const ForceModel with(ClassicWithAlongTrack, field, ForceValues{1.1e-10L, 3e-11L});
    for (const State& s : states) {
        Vector3 a0, a1, a2;
        classic.EquationsOfMotion(s.t, s.position, s.velocity, a0);
        without.EquationsOfMotion(s.t, s.position, s.velocity, a1);
        with.EquationsOfMotion(s.t, s.position, s.velocity, a2);
        EXPECT_EQ(a1, a0) << s.why << ": an added term of value 0 leaves the bits of the model";
        const Vector3 along = (3e-11L / Norm(s.velocity)) * s.velocity;
        // Differences of accelerations up to 1e-2 km/s^2: a few roundings
        // of those.
        for (int k = 1; k <= 3; ++k) EXPECT_VVD(a2(k) - a0(k), along(k), 1e-19L, s.why);
    }
}

TEST(ModelRecipe, RefusedWhenItsEnvironmentLacksWhatATermReads) {
    static constexpr EnvironmentFunction NoMoon{"no Moon", &ClassicEnvironmentAt, false,
                                                AllEnvironmentParts & ~static_cast<unsigned>(MoonPart)};
    static constexpr ModelRecipe withMoon = MakeRecipe("with the Moon", NoMoon, {&GravityTerm, &MoonTerm});
    static constexpr ModelRecipe withoutMoon = MakeRecipe("without the Moon", NoMoon, {&GravityTerm, &SunTerm});
    EXPECT_FALSE(withMoon.Complete());
    EXPECT_TRUE(withoutMoon.Complete());
    EXPECT_THROW(ForceModel(withMoon, LoadGravityField(), {}), std::logic_error);
    EXPECT_NO_THROW(ForceModel(withoutMoon, LoadGravityField(), {}));

    // The capacities: MaxRecipeTerms terms, MaxForceParameters parameters.
    EXPECT_THROW(MakeRecipe("nine terms", ClassicEnvironment,
                            {&GravityTerm, &MoonTerm, &SunTerm, &MoonTerm, &SunTerm, &MoonTerm, &SunTerm, &MoonTerm,
                             &SunTerm}),
                 std::length_error);
    EXPECT_THROW(MakeRecipe("ten parameters", ClassicEnvironment, {&ShadowedEmpiricalTerm, &ShadowedEmpiricalTerm}),
                 std::length_error);
}

TEST(ForceModel, ItsStepBoundaryIsTheFirstOfItsTerms) {
    static constexpr ModelRecipe lateOnly = MakeRecipe("late", ClassicEnvironment, {&GravityTerm, &LateTerm});
    static constexpr ModelRecipe earlyThenLate =
        MakeRecipe("early, late", ClassicEnvironment, {&GravityTerm, &EarlyTerm, &LateTerm});
    const Mjd second = 1.0L / 86400.0L;
    struct Case {
        const ModelRecipe* recipe;
        Mjd t0;
        Real h;                    // s
        std::optional<Real> s;     // s, the expected boundary
        const char* why;
    };
    const Case cases[] = {
        {&RecipeOf(ModelKind::Classic), 56232.0L, 600.0L, std::nullopt, "no term with boundaries"},
        {&lateOnly, 56232.0L, 600.0L, 450.0L, "the late epoch within the step"},
        {&earlyThenLate, 56232.0L, 600.0L, 200.0L, "the earlier of two"},
        {&WithBothEpochs, 56232.0L, 600.0L, 200.0L, "the earlier of two, whatever their order"},
        {&WithBothEpochs, 56232.0L + 300.0L * second, 600.0L, 150.0L, "the early epoch before the step"},
        {&WithBothEpochs, 56232.0L + 449.5L * second, 600.0L, std::nullopt, "within a second of the start"},
        {&WithBothEpochs, 56232.0L + 199.0L * second, 1.5L, std::nullopt, "a step too short for a boundary"},
    };
    for (const Case& c : cases) {
        const ForceModel model(*c.recipe, LoadGravityField(), {});
        EXPECT_EQ(model.HasStepBoundaries(), c.recipe != &RecipeOf(ModelKind::Classic)) << c.why;
        const std::optional<Real> s = model.StepBoundaryInStep(
            c.t0, c.t0 + c.h * second, c.h, [](Real) { return Vector3(7000.0L, 0.0L, 0.0L); });
        ASSERT_EQ(s.has_value(), c.s.has_value()) << c.why;
        // The epochs of the terms are 80-bit days: their offsets are good to
        // some 1e-9 s.
        if (s) {
            EXPECT_VVD(*s, *c.s, 1e-6L, c.why);
        }
    }
}
