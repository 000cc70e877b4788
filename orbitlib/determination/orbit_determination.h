// One orbit determination as a library call: observations, an initial orbit,
// a model description and the run's speed machinery in; an immutable result
// out, which holds the estimated parameters with their formal standard
// deviations, the figures of every iteration, the residuals and the
// elements, and which propagates the improved orbit and compares it with
// observations (prediction.h).  kovarin, tessoma and the Python module all
// determine their orbits here; they differ only in what they do with the
// observer's steps and the result (console, report, scratch files, arrays).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/fit/verdict.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/earth_orientation.h"
#include "orbitlib/speed/speed_machinery.h"

namespace orbitlib {

// The force model of a determination: a row of the table of model recipes
// (ModelRecipes) and the Earth-orientation table of a recipe whose
// environment uses one.
struct ModelDescription {
    ModelKind kind = ModelKind::Classic;
    // The Earth-orientation table of the precise model's terrestrial frame
    // (the data lines of the fitting files' ERP files); null: xp, yp and
    // UT1 - UTC 0.  The classic model takes none.
    std::shared_ptr<const EarthOrientation> orientation;
    // Data editing: on, off, or nothing for the model's own choice (on for
    // the precise model, off for the classic).
    std::optional<bool> editing;
};

// The days after the last observation whose prediction the idle helpers of
// a determination's later iterations prepare (FitOptions::predictionAhead):
// the two days that kovarin compares after a day's fit, or tessoma's table
// of the day after.  A prediction beyond them prepares its own steps as it
// goes; without helpers nothing is prepared.
inline constexpr Real PredictionAheadDays = 2.0L;

// FitOptionsOf
// ------------
// How the improvement of a description runs: the precise model iterates
// until converged on increments scaled to the arc and edits its data unless
// editing is off; the classic model runs its four iterations on its fixed
// increments and edits only when editing is on.
FitOptions FitOptionsOf(const ModelDescription& model);

// KeepsPositionsFileValues
// ------------------------
// True for a model whose row says so (the classic model): its fit,
// prediction and tables see every epoch, position and Earth-orientation
// value as the text layouts of the scratch file xyz.tmp hold them
// (RoundAsPositionsFile); the precise model takes the values as read.
bool KeepsPositionsFileValues(const ModelDescription& model);

// Decimals of the fields of xyz.tmp: epoch (days), position (km), pole
// (arcseconds), UT1 - UTC (s).
inline constexpr int PositionsFileEpochDecimals = 10;
inline constexpr int PositionsFilePositionDecimals = 6;
inline constexpr int PositionsFilePoleDecimals = 6;
inline constexpr int PositionsFileUt1Decimals = 7;

// RoundAsPositionsFile
// --------------------
// The values that a line of xyz.tmp gives back: the UTC epoch to 1e-10
// day, each coordinate to 1e-6 km, xp and yp to 1e-6 arcsecond (converted
// from and back to radians with ArcsecondToRadian) and UT1 - UTC to 1e-7 s,
// each exactly as its text written in fixed point and read back
// (RoundToDecimals).
Observation RoundAsPositionsFile(const Observation& observation);
OrientedEpoch RoundAsPositionsFile(const OrientedEpoch& epoch);
// The values the model works with: rounded for the classic model
// (KeepsPositionsFileValues), as given otherwise.
Observations ValuesForModel(const ModelDescription& model, const Observations& observations);
std::vector<OrientedEpoch> ValuesForModel(const ModelDescription& model, const std::vector<OrientedEpoch>& epochs);

// The figures of one iteration of the fit.
struct IterationFigures {
    int number = 0;
    long long points = 0;
    int rank = 0;
    std::vector<int> list;         // the pseudo-inverse's column list
    Real rmsBefore = 0.0L;         // m
    Real rmsAfter = 0.0L;          // m
    Real smallest = 0.0L;          // m, residual after correction
    Real largest = 0.0L;           // m
    std::vector<Real> corrections;     // per parameter of the model's list, in its unit
    std::vector<Real> deviations;      // formal standard deviations, the same
    ParameterValues after{};           // state (CRS at the fit epoch) and coefficients after the corrections
};

// FitVerdict
// ----------
// Why a fit failed: FitFailure of its RMS values and of the parameters the
// rank decision dropped, or else, for a fit that iterated until converged
// and did not settle, NotConverged with the state change of its last
// iteration; nothing for a plausible fit.
std::optional<FitFailureReason> FitVerdict(const FitResult& fit,
                                           const std::vector<UndeterminedParameter>& undetermined = {});

// ForceModelOf
// ------------
// The force model of a description with the coefficients of values, on the
// store of time environments of speed (none when its sharing is off).
ForceModel ForceModelOf(const ModelDescription& model, const GravityField& field, const ParameterValues& values,
                        const SpeedMachinery& speed);

// What a determination found; immutable, and cheap to copy (the copies
// share it).
// The height of the perigee above the Earth's equatorial radius below
// which a fitted orbit gets DragWarning, km.  Neither model has
// atmospheric drag; its along-track effect after t is some 1.5 a t^2 (the
// orbit's decay speeds it up), and at 1500 km the air of a mean solar
// activity (some 5e-16 kg/m^3) gives a satellite of 0.01 m^2/kg (drag
// coefficient 2.2) a = 3e-10 m/s^2: some 3 m in a day, 20 m at 1000 km,
// hundreds of metres at 700 km.  A navigation satellite (20000 km) is far
// above it.
inline constexpr Real DragWarningHeight = 1500.0L;

class OrbitDetermination {
public:
    struct Data;
    explicit OrbitDetermination(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    const ModelDescription& Model() const;
    // The estimated parameters of the model, in the order of every vector of
    // the result.
    ParameterList Parameters() const;
    // The observations as the fit saw them (ValuesForModel).
    const Observations& FittedObservations() const;
    Mjd FitEpoch() const;                     // UTC, the epoch of the first observation
    const ElementSet& InitialElements() const;   // the initial orbit at the fit epoch (UTC)
    const ElementSet& ImprovedElements() const;  // at the fit epoch (UTC); rebuild the improved state
    // The improved state and coefficients (CRS at the fit epoch).
    const ParameterValues& Improved() const;
    // Formal standard deviations of the last iteration, per parameter.
    std::vector<Real> Deviations() const;
    const std::vector<IterationFigures>& Iterations() const;
    // The improvement's own result: the last solution with its residual
    // table, the RMS of every iteration, the observation rotations.
    const FitResult& Fit() const;
    // Why the fit plainly failed (UnderdeterminedFit before it, FitFailure
    // after it), or nothing.
    const std::optional<FitFailureReason>& Failure() const;
    // The parameters that the rank decision dropped in some iteration, in
    // the order of the list (UndeterminedParameters).
    const std::vector<UndeterminedParameter>& Undetermined() const;
    // The warning of an improved orbit whose perigee (of the osculating
    // orbit at the fit epoch) lies below DragWarningHeight, without
    // "warning: "; empty otherwise.
    std::string DragWarning() const;

    // The force model with the improved coefficients, on the run's store.
    ForceModel ImprovedForceModel() const;
    // The improved elements as a CRS state at the fit epoch, UTC (the
    // epoch of the improved elements; ElementsToState, TrueOfDateToCrs):
    // where every propagation of the result starts.
    PositionVelocity StartState() const;
    // The run's speed machinery (its store and its pool).
    const std::shared_ptr<SpeedMachinery>& Speed() const;
    const std::shared_ptr<const GravityField>& Field() const;

private:
    std::shared_ptr<const Data> data_;
};

struct OrbitDetermination::Data {
    ModelDescription model;
    Observations observations;
    ElementSet initialElements{};
    ElementSet improvedElements{};
    FitResult fit;
    std::vector<IterationFigures> iterations;
    std::optional<FitFailureReason> failure;
    std::vector<UndeterminedParameter> undetermined;
    std::shared_ptr<SpeedMachinery> speed;
    std::shared_ptr<const GravityField> field;
};

// UndeterminedParameters
// ----------------------
// The parameters of the list that the rank decision of some iteration
// dropped (in its column list after its rank), each with the iterations
// that did and its value after the fit.
std::vector<UndeterminedParameter> UndeterminedParameters(const ParameterList& parameters,
                                                          const std::vector<IterationFigures>& iterations,
                                                          const ParameterValues& improved);

// DetermineOrbit
// --------------
// The orbit of one object from its observations: the values for the model
// (ValuesForModel), the force model of the description on the speed
// machinery with its coefficients from 0, and the improvement (ImproveOrbit
// with FitOptionsOf the model, from the initial elements carried to the
// epoch of the first observation), its passes on the machinery's pool.  A
// fit that iterated until converged and did not settle fails
// (FitFailureKind::NotConverged) when it has not plainly failed otherwise.
//
// Given:
//   observations     in time order (CheckObservations)
//   initialElements  the initial orbit, at any epoch (UTC)
//   model            the force model
//   speed            the run's speed machinery (null: one of the default
//                    options is made for the result)
//   observer         told of every step of the improvement (null: none);
//                    it may throw to stop the determination
//   field            the gravity field (null: LoadGravityField)
// Returned:
//   the result; a fit that plainly failed is a result too (Failure()).
//   Observations of fewer coordinates than the model has unknowns
//   (UnderdeterminedFit) are not fitted: the result holds the initial
//   elements carried to the fit epoch, no iteration, and the failure.
// Throws OrbitDomainError for observations that CheckObservations refuses
// and for an orbit that leaves the domain of the models, and what the
// observer throws.
OrbitDetermination DetermineOrbit(const Observations& observations, const ElementSet& initialElements,
                                  const ModelDescription& model, std::shared_ptr<SpeedMachinery> speed = nullptr,
                                  FitObserver* observer = nullptr,
                                  std::shared_ptr<const GravityField> field = nullptr);

}  // namespace orbitlib
