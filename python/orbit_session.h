// The values that the module orbitlib hands to Python, and the work behind
// its functions, in C++ alone: the observations of a fit, the two-line sets,
// the orbit determination with what it found, and the propagation of the
// improved orbit.  Every computation is a call of the library that kovarin
// and tessoma make (the readers of io, DetermineOrbit, PredictOrbit and
// CompareOrbit of determination), so the numbers are theirs; none of it
// touches the Python interpreter, so it runs without its lock.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/speed/run_options.h"

namespace orbitpy {

using orbitlib::ElementSet;
using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// Observed terrestrial positions of one object with the Earth orientation
// at each epoch, in time order: the library's values (the pole in radians;
// the module shows it in arcseconds).
struct Observations {
    orbitlib::Observations values;
    std::size_t Size() const { return values.size(); }
    // Throws OrbitDomainError for no epoch or epochs that go backwards.
    void Check() const { orbitlib::CheckObservations(values); }
    friend bool operator==(const Observations&, const Observations&) = default;
};

// The pole of the module (arcseconds) in the library's unit and back.
Real PoleFromArcseconds(Real arcseconds);
Real PoleInArcseconds(Real radians);

// ObservationsFromSp3
// -------------------
// The observations as kovarin and tessoma read them (ReadSp3Observations):
// each SP3 file (by its whole path) with the table of its ERP file ("" for
// none: pole and UT1 - UTC 0) at each epoch, the values as read.  The
// classic model of a fit takes them as the programs' xyz.tmp holds them.
//
// Given:
//   pattern  the object pattern (e.g. "PE11"), as given
//   files    pairs of an SP3 file and its ERP file
// Throws IoError as the readers (a named ERP file that cannot be read
// included), and when the files hold no position.
Observations ObservationsFromSp3(const std::string& pattern,
                                 const std::vector<std::pair<std::string, std::string>>& files);

// A two-line set of an object with the initial elements that kovarin
// derives from it.
struct TwoLineSet {
    std::string name;      // the pattern of its name line
    std::string line1, line2;
    Mjd epoch = 0.0L;      // UTC
    Vector3 position;      // km, state of the two-line models at the epoch
    Vector3 velocity;      // km/s (true equator of date)
    ElementSet elements;   // StateToElements of that state, ndot of line 1
};

// ReadTwoLineSet: the set of the last name line that contains the pattern
// (ReadInitialOrbit with kovarin's two-line conversion), the file by its
// whole path.
TwoLineSet ReadTwoLineSet(const std::string& fileName, const std::string& pattern);
// The same for the two lines given.
TwoLineSet MakeTwoLineSet(const std::string& line1, const std::string& line2);

// ReadErp: the data lines of an ERP file (ReadEarthOrientation of the
// file opened by its whole path).
orbitlib::EarthOrientation ReadErp(const std::string& fileName);

// The positions of one object in one SP3 file, as its reader gives them:
// the epochs that hold a position of the object (a missing position, X = Y
// = Z = 0, is none).
struct Sp3File {
    std::string file;
    std::string timeSystem;        // "GPS", "UTC", ... of the header
    std::string timeScaleNote;     // the programs' console line about it
    std::vector<Mjd> epochs;       // UTC
    std::vector<Mjd> fileEpochs;   // the same epochs on the file's scale
    std::vector<Vector3> positions;  // km, TRS
    std::vector<long> lines;       // line of each position in the file
    std::size_t epochLines = 0;    // epoch lines in the file
    std::size_t missing = 0;       // positions marked missing
};

// ReadSp3: ReadSp3Positions of the file opened by its whole path, with the
// pattern as given.
Sp3File ReadSp3(const std::string& fileName, const std::string& pattern);

// ObservationsOf: the positions of an SP3 file with the pole and UT1 - UTC
// of the ERP table at each epoch (EarthOrientationAt), all values whole.
Observations ObservationsOf(const Sp3File& sp3, const orbitlib::EarthOrientation* erp);

// ReadElementsAsRead: tessoma's initial orbit, the elements of the set as
// written (ReadInitialOrbit without conversion), the file by its whole path.
ElementSet ReadElementsAsRead(const std::string& fileName, const std::string& pattern);

// ElementsOfCrsState: the elements of a CRS state at its epoch
// (CrsToTrueOfDate, StateToElements).
ElementSet ElementsOfCrsState(Mjd utc, const Vector3& position, const Vector3& velocity);

// ElementsFromPositions: the initial orbit of a fit without one, from the
// positions near the first epoch as the model takes them (StartFromPositions
// of ValuesForModel), as kovarin and tessoma start without a file with
// elements.
ElementSet ElementsFromPositions(const Observations& observations, const std::string& model);

// The model names that fit() knows.
std::vector<std::string> ModelNames();
// Throws std::invalid_argument for an unknown model name.
void CheckModelName(const std::string& model);

// One iteration of the fit, with what the module shows beside the
// library's figures.
struct IterationFigures : orbitlib::IterationFigures {
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;  // whose parameters
    Mjd epoch = 0.0L;                                         // the fit epoch, UTC
};

// The prediction's first stretch of a fit, integrated on its pool from the
// end of the fit on (PredictionHeadStart, as kovarin starts it while it
// reads its comparison files): the first prediction of the result that it
// serves takes it, once; any other starts from the fit epoch.
class HeadStartSlot {
public:
    void Start(const orbitlib::OrbitDetermination& determination, Mjd untilUtc);
    std::unique_ptr<orbitlib::PredictionHeadStart> Take();

private:
    std::mutex mutex_;
    std::unique_ptr<orbitlib::PredictionHeadStart> headStart_;
};

// What a fit found: the library's result, and its figures as the module
// shows them.
struct FitOutcome {
    std::string model;
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;
    orbitlib::RunOptions options;
    std::optional<orbitlib::OrbitDetermination> determination;
    Mjd fitEpoch = 0.0L;            // UTC
    ElementSet initialElements;     // at the fit epoch
    ElementSet improvedElements;    // at the fit epoch
    orbitlib::ParameterValues improved;  // the improved state (CRS at the fit epoch) and coefficients
    std::vector<Real> sigma;  // formal, per parameter of the model's list, in its unit
    std::vector<IterationFigures> iterations;
    // The residuals of the last iteration, per observation, m, TRS.
    std::vector<Mjd> residualEpochs;  // UTC
    std::vector<Vector3> residualsBefore, residualsAfter;
    std::string failure;  // FitFailureText: empty when the fit is plausible
    // UndeterminedWarnings: a line per force parameter that the rank
    // decision dropped (the programs' console warnings and summary notes).
    std::vector<std::string> warnings;
    // The pseudo-inverse of the last normal matrix, m x m row after row (in
    // the parameters' steps), and the RMS it is scaled by: the covariance
    // that the deviations of the predicted positions are carried from.
    std::vector<Real> unitCovariance;
    Real covarianceRms = 0.0L;
    std::string dragWarning;  // OrbitDetermination::DragWarning: empty above its height
    // Editing and convergence (FitResult): whether the fit iterated until
    // converged and did, the points its last normal equations used, and the
    // epochs they left out.
    bool untilConverged = false;
    bool converged = false;
    long long pointsUsed = 0;
    std::vector<orbitlib::EditedEpoch> edited;
    // The head start of the first prediction (none for a rebuilt result).
    std::shared_ptr<HeadStartSlot> headStart;
};

// The threads of a fit when none are asked for: those of the programs
// (ORBIT_THREADS, or the hardware threads; ParseRunOptions).
int ProgramThreadCount();

// MergedOrientation: the precise model's Earth-orientation table of the
// tables given, merged as the programs merge those of their fitting list
// (MergeEarthOrientation).
std::shared_ptr<const orbitlib::EarthOrientation> MergedOrientation(
    const std::vector<orbitlib::EarthOrientation>& tables);

// OrientationOfObservations
// -------------------------
// The Earth orientation that the observations carry, as a table: a line
// per epoch (the first of equal epochs) with its pole and UT1 - UTC, and
// as excess length of day minus the rate of UT1 - TAI to the next epoch
// (the last line that of the line before).  Observations read with an ERP
// table (ObservationsFromSp3) hold its values, interpolated linearly
// between its data lines: this table gives them again at every epoch of
// the observations, and between two of them differs from the ERP table's
// only across one of its data lines (a change of slope that it rounds
// off over one observation interval).
orbitlib::EarthOrientation OrientationOfObservations(const Observations& observations);

// Fit
// ---
// The orbit determination of the programs (DetermineOrbit) with the model
// of the name (the precise one on the orientation table) on a speed
// machinery of the options.
// observer, when given, is told of every step (and may throw to stop the
// fit).
FitOutcome Fit(const Observations& observations, const ElementSet& initialElements, const std::string& model,
               const orbitlib::RunOptions& options,
               std::shared_ptr<const orbitlib::EarthOrientation> orientation = nullptr,
               orbitlib::FitObserver* observer = nullptr);

// The result of a fit rebuilt from what its pickle holds: the model, the
// options, the elements and the improved coefficients (the rest of the
// outcome as it was); the speed machinery is made anew.
void RebuildDetermination(FitOutcome& outcome, std::shared_ptr<const orbitlib::EarthOrientation> orientation);

// The improved orbit at UTC epochs in time order from the fit epoch.
struct Prediction {
    std::vector<Mjd> epochs;  // UTC
    std::vector<Vector3> crsPosition, crsVelocity;  // km, km/s
    std::vector<Vector3> trsPosition, trsVelocity;  // km, km/s (relative to the Earth)
    // The deviations of each position (PositionSigmas), m: predicted and
    // formal, radial, along-track and cross-track, and 3-D.
    std::vector<Vector3> sigmaRac, formalSigmaRac;
    std::vector<Real> sigma3d, formalSigma3d;
};

// Predict
// -------
// The prediction of the programs (PredictOrbit) at the epochs with their
// Earth orientation as given (pole in radians), each state in the TRS with
// the velocity relative to the Earth.
// Throws OrbitDomainError for an epoch before the fit epoch or before the
// epoch before it, and as the propagation.
Prediction Predict(const FitOutcome& fit, const std::vector<orbitlib::OrientedEpoch>& epochs);

// Table
// -----
// tessoma's table at grid epochs with their Earth orientation (TableOrbit):
// the states of its SP3 and CSV points, at the epochs as named (the classic
// model's rows at the epochs and orientation of its scratch file, its
// points a second evaluation of the row's step at the named epoch).
// Throws as Predict.
Prediction Table(const FitOutcome& fit, const std::vector<orbitlib::OrientedEpoch>& epochs);

// Predicted minus observed positions at the epochs of observations
// (CompareOrbit, as kovarin compares): in the TRS, and along the predicted
// CRS state (RadialAlongCross).
struct Comparison {
    Prediction prediction;
    std::vector<Vector3> differences;  // m, TRS, as kovarin's comparison lines
    std::vector<Vector3> rac;          // m, radial, along-track, cross-track
};
Comparison Compare(const FitOutcome& fit, const Observations& observations);

}  // namespace orbitpy
