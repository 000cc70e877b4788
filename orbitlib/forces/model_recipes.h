// The force models as recipes: a recipe names the function that computes
// its time-only environments and lists its terms (force_terms.h) in the
// order the force model sums them; its force parameters are those of its
// terms, in that order.  The models of the programs are the rows of one
// table, ModelRecipes; a new parametrisation is one term and one row.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

#include "orbitlib/forces/force_terms.h"
#include "orbitlib/forces/time_environment.h"
#include "orbitlib/frames/earth_orientation.h"

namespace orbitlib {

// How a model's time-only environments are computed.
struct EnvironmentFunction {
    std::string_view name;
    // The environment of the epoch utc (UTC); orientation is the model's
    // Earth-orientation table (never null when usesOrientation).
    TimeEnvironment (*compute)(Mjd utc, const EarthOrientation* orientation) = nullptr;
    // True when the environment depends on an Earth-orientation table.
    bool usesOrientation = false;
    // The EnvironmentPart bits it fills.
    unsigned provides = 0;
};

// The environment functions' computations: the environment of the epoch
// utc (UTC), the table ignored (classic) or dereferenced (precise).
inline TimeEnvironment ClassicEnvironmentAt(Mjd utc, const EarthOrientation*) { return ComputeTimeEnvironment(utc); }
inline TimeEnvironment PreciseEnvironmentAt(Mjd utc, const EarthOrientation* orientation) {
    return ComputePreciseEnvironment(utc, *orientation, PerOrderLoveNumbers);
}
inline TimeEnvironment NominalTidesEnvironmentAt(Mjd utc, const EarthOrientation* orientation) {
    return ComputePreciseEnvironment(utc, *orientation, NominalLoveNumbers);
}

// ComputeTimeEnvironment: the terrestrial frame of UT1 = UTC without polar
// motion and the classic tides.
inline constexpr EnvironmentFunction ClassicEnvironment{"classic", &ClassicEnvironmentAt, false, AllEnvironmentParts};
// ComputePreciseEnvironment: the terrestrial frame of the table's pole and
// UT1 - UTC and the conventional tides, with the per-order Love numbers
// (precise) or with k2 = 0.3 for all orders (nominal tides).
inline constexpr EnvironmentFunction PreciseEnvironment{"precise", &PreciseEnvironmentAt, true, AllEnvironmentParts};
inline constexpr EnvironmentFunction NominalTidesEnvironment{"precise with nominal tides", &NominalTidesEnvironmentAt,
                                                             true, AllEnvironmentParts};

// The most terms of a recipe.
inline constexpr int MaxRecipeTerms = 8;

// A model: its environment function and its terms in summation order, with
// the parameters of the terms gathered in that order.  Built by MakeRecipe.
// A force model holds its recipe by address: a recipe outlives every model
// made of it (the table's rows are constants).
struct ModelRecipe {
    std::string_view name;
    const EnvironmentFunction* environment = nullptr;
    std::array<const ForceTerm*, MaxRecipeTerms> terms{};
    int termCount = 0;
    // The index in parameters of each term's first parameter.
    std::array<int, MaxRecipeTerms> firstParameter{};
    std::array<ForceParameter, MaxForceParameters> parameters{};
    int parameterCount = 0;

    constexpr std::span<const ForceTerm* const> Terms() const {
        return {terms.data(), static_cast<std::size_t>(termCount)};
    }
    // The force parameters, the first term's first.
    constexpr std::span<const ForceParameter> Parameters() const {
        return {parameters.data(), static_cast<std::size_t>(parameterCount)};
    }
    // The EnvironmentPart bits its terms read.
    constexpr unsigned Needs() const {
        unsigned needs = 0;
        for (const ForceTerm* term : Terms()) needs |= term->needs;
        return needs;
    }
    // True when some term has boundaries within a step.
    constexpr bool HasStepBoundaries() const {
        for (const ForceTerm* term : Terms())
            if (term->boundary != nullptr) return true;
        return false;
    }
    // True when the environment function fills every part its terms read.
    // (MakeRecipe always gives a recipe its environment function.)
    constexpr bool Complete() const { return (Needs() & ~environment->provides) == 0u; }
};

// MakeRecipe
// ----------
// The recipe of the given name, environment function and terms (summed in
// the order given).  Throws std::length_error for more than MaxRecipeTerms
// terms or MaxForceParameters parameters (in a constant: a compile error).
constexpr ModelRecipe MakeRecipe(std::string_view name, const EnvironmentFunction& environment,
                                 std::initializer_list<const ForceTerm*> terms) {
    ModelRecipe recipe;
    recipe.name = name;
    recipe.environment = &environment;
    if (terms.size() > static_cast<std::size_t>(MaxRecipeTerms))
        throw std::length_error("a model recipe holds at most MaxRecipeTerms terms");
    for (const ForceTerm* term : terms) {
        if (recipe.parameterCount + term->parameters.size() > static_cast<std::size_t>(MaxForceParameters))
            throw std::length_error("a model recipe holds at most MaxForceParameters parameters");
        recipe.firstParameter[static_cast<std::size_t>(recipe.termCount)] = recipe.parameterCount;
        recipe.terms[static_cast<std::size_t>(recipe.termCount++)] = term;
        for (const ForceParameter& p : term->parameters)
            recipe.parameters[static_cast<std::size_t>(recipe.parameterCount++)] = p;
    }
    return recipe;
}

// The start values of a recipe's parameters (the rest 0).
constexpr ForceValues StartValues(const ModelRecipe& recipe) {
    ForceValues values{};
    for (int i = 0; i < recipe.parameterCount; ++i) values[static_cast<std::size_t>(i)] = recipe.parameters[i].start;
    return values;
}

// The key of a row of the table.
enum class ModelKind { Classic, Precise, PreciseEcom2, PreciseEcom2Iov, PreciseEcom2Qzs1 };

struct RecipeRow {
    ModelKind kind;
    ModelRecipe recipe;
    // True when the model's fit, prediction and tables see every epoch,
    // position and Earth-orientation value as the text of the scratch file
    // xyz.tmp holds them (the classic model's bits); false: as read.
    bool positionsFileValues = false;
};

// The models.  classic: the central attraction and the 12 x 12 field with
// the classic tides in the frame of UT1 = UTC without polar motion, the
// Moon, the Sun, and the radiation pressure of one coefficient.  precise:
// the same field, its recursions in double, in the frame of the epoch's pole and UT1 - UTC with the
// conventional tides (per-order Love numbers), the relativistic correction
// of the Earth's attraction, the Moon, the Sun, and the empirical radiation
// pressure of five coefficients in the Earth's shadow.  precise ecom2: the
// field (in double) in the same frame with the conventional tides of one Love number
// k2 = 0.3, the Moon, the Sun, and the extended empirical radiation
// pressure of nine coefficients in the Earth's shadow.  (The relativistic
// term and the per-order Love numbers are in the model whose window score
// they lower: over the 21 days of the shared data they take 18 mm off
// QZS-1's day-7 RMS with five coefficients, and add 10 mm with nine.)
// precise ecom2 iov and precise ecom2 qzs1: precise ecom2 with the radiation
// pressure on the body model of Galileo IOV or of QZS-1 (body_radiation.h)
// beside the nine coefficients, which then take up what the body model
// leaves.
inline constexpr RecipeRow ModelRecipes[] = {
    {ModelKind::Classic,
     MakeRecipe("classic", ClassicEnvironment, {&GravityTerm, &MoonTerm, &SunTerm, &RadiationPressureTerm}), true},
    {ModelKind::Precise,
     MakeRecipe("precise", PreciseEnvironment,
                {&DoubleFieldGravityTerm, &RelativityTerm, &MoonTerm, &SunTerm, &ShadowedEmpiricalTerm}),
     false},
    {ModelKind::PreciseEcom2,
     MakeRecipe("precise ecom2", NominalTidesEnvironment,
                {&DoubleFieldGravityTerm, &MoonTerm, &SunTerm, &ShadowedExtendedEmpiricalTerm}),
     false},
    {ModelKind::PreciseEcom2Iov,
     MakeRecipe("precise ecom2 iov", NominalTidesEnvironment,
                {&DoubleFieldGravityTerm, &MoonTerm, &SunTerm, &GalileoIovBodyTerm, &ShadowedExtendedEmpiricalTerm}),
     false},
    {ModelKind::PreciseEcom2Qzs1,
     MakeRecipe("precise ecom2 qzs1", NominalTidesEnvironment,
                {&DoubleFieldGravityTerm, &MoonTerm, &SunTerm, &Qzs1BodyTerm, &ShadowedExtendedEmpiricalTerm}),
     false},
};

constexpr bool AllRecipesComplete() {
    for (const RecipeRow& row : ModelRecipes)
        if (!row.recipe.Complete()) return false;
    return true;
}
static_assert(AllRecipesComplete(), "every row's environment function fills what its terms read");

// The recipe of a row.
constexpr const ModelRecipe& RecipeOf(ModelKind kind) {
    for (const RecipeRow& row : ModelRecipes)
        if (row.kind == kind) return row.recipe;
    throw std::invalid_argument("no model recipe of this kind");
}

// The row of a kind.
constexpr const RecipeRow& RecipeRowOf(ModelKind kind) {
    for (const RecipeRow& row : ModelRecipes)
        if (row.kind == kind) return row;
    throw std::invalid_argument("no model recipe of this kind");
}

// The name of a row as the settings line and the report give it:
// "classic", "precise", "precise ecom2", "precise ecom2 iov", "precise ecom2 qzs1".
inline const char* ModelKindName(ModelKind kind) { return RecipeOf(kind).name.data(); }

}  // namespace orbitlib
