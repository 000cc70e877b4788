#include "orbitlib/forces/force_model.h"

#include "orbitlib/forces/constants.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace orbitlib {

ForceModel::ForceModel()
    : ForceModel(RecipeOf(ModelKind::Classic), LoadGravityField(), StartValues(RecipeOf(ModelKind::Classic))) {}

ForceModel::ForceModel(const ModelRecipe& recipe, const GravityField& field, const ForceValues& values,
                       std::shared_ptr<const EarthOrientation> orientation,
                       std::unique_ptr<EnvironmentSharing> sharing)
    : recipe_(&recipe), field_(field), values_(values), sharing_(std::move(sharing)) {
    if (!recipe.Complete())
        throw std::logic_error("the environment function of the model '" + std::string(recipe.name) +
                               "' does not fill what its terms read");
    if (sharing_ && &sharing_->Source() != recipe.environment)
        throw std::logic_error("the model '" + std::string(recipe.name) + "' was given a store of the " +
                               std::string(sharing_->Source().name) + " environments");
    if (recipe.environment->usesOrientation)
        orientation_ = orientation ? std::move(orientation) : std::make_shared<const EarthOrientation>();
}

ForceModel::ForceModel(const ForceModel& other)
    : recipe_(other.recipe_),
      field_(other.field_),
      values_(other.values_),
      orientation_(other.orientation_),
      sharing_(other.sharing_ ? other.sharing_->Copy() : nullptr) {}

ForceModel& ForceModel::operator=(const ForceModel& other) {
    if (this != &other) {
        recipe_ = other.recipe_;
        field_ = other.field_;
        values_ = other.values_;
        orientation_ = other.orientation_;
        sharing_ = other.sharing_ ? other.sharing_->Copy() : nullptr;
    }
    return *this;
}

TimeEnvironment ForceModel::Environment(Mjd utc) const {
    return recipe_->environment->compute(utc, orientation_.get());
}

void ForceModel::Acceleration(const TimeEnvironment& environment, const Vector3& position,
                              Vector3& acceleration) const {
    Acceleration(environment, position, Vector3(), acceleration);
}

void ForceModel::Acceleration(const TimeEnvironment& environment, const Vector3& position, const Vector3& velocity,
                              Vector3& acceleration) const {
    const TermInput input{environment, field_, position, velocity};
    acceleration = Vector3();
    const ModelRecipe& recipe = *recipe_;
    for (int i = 0; i < recipe.termCount; ++i) {
        const int first = recipe.firstParameter[static_cast<std::size_t>(i)];
        const TermParameters parameters{recipe.parameters.data() + first, values_.data() + first};
        recipe.terms[static_cast<std::size_t>(i)]->acceleration(input, parameters, acceleration);
    }
}

void ForceModel::EquationsOfMotion(Mjd utc, const Vector3& position, const Vector3& velocity,
                                   Vector3& acceleration) const {
    if (sharing_) {
        Acceleration(sharing_->At(utc), position, velocity, acceleration);
    } else {
        Acceleration(Environment(utc), position, velocity, acceleration);
    }
}

void ForceModel::operator()(Mjd utc, const Vector3& position, const Vector3& velocity, Vector3& acceleration) {
    if (!sharing_) {
        Acceleration(Environment(utc), position, velocity, acceleration);
        return;
    }
    Acceleration(sharing_->AtForOneThread(utc), position, velocity, acceleration);
}

TimeEnvironment ForceModel::EnvironmentAt(Mjd utc) const { return sharing_ ? sharing_->At(utc) : Environment(utc); }

Real ForceModel::GravitationalParameter() const { return EarthGM; }

std::optional<Real> ForceModel::FirstBoundary(Mjd t0, Mjd t1, Real h,
                                              const std::function<Vector3(Real)>& positionAt) const {
    const TimeEnvironment start = EnvironmentAt(t0);
    const TimeEnvironment end = EnvironmentAt(t1);
    const TermStep step{t0, t1, h, start, end, positionAt};
    std::optional<Real> first;
    const ModelRecipe& recipe = *recipe_;
    for (int i = 0; i < recipe.termCount; ++i) {
        const ForceTerm& term = *recipe.terms[static_cast<std::size_t>(i)];
        if (term.boundary == nullptr) continue;
        const int index = recipe.firstParameter[static_cast<std::size_t>(i)];
        const std::optional<Real> s = term.boundary(step, TermParameters{recipe.parameters.data() + index,
                                                                         values_.data() + index});
        if (s && (!first || *s < *first)) first = s;
    }
    return first;
}

void ForceModel::PrepareInstants(const Mjd* utcInstants, int count, int needed) const {
    if (sharing_) sharing_->Prefetch(utcInstants, count, needed);
}

void ForceModel::ReserveInstants(std::size_t instants) const {
    if (sharing_) sharing_->Reserve(instants);
}

}  // namespace orbitlib
