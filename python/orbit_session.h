// The values that the module orbitlib hands to Python, and the work behind
// its functions, in C++ alone: the observations of a fit, the two-line sets,
// the fit on values with what it found, and the propagation of the improved
// orbit.  Every computation runs through the library and the programs'
// stages as kovarin and tessoma run them, so the numbers are theirs; none
// of it touches the Python interpreter, so it runs without its lock.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/forces/empirical_radiation.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/speed/run_options.h"
#include "orbitlib/speed/speed_machinery.h"

namespace orbitpy {

using orbitlib::ElementSet;
using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// Observed terrestrial positions of one object with the Earth orientation
// at each epoch, in time order.
struct Observations {
    std::vector<Mjd> epochs;        // UTC
    std::vector<Vector3> positions; // km, TRS
    std::vector<Real> poleX;        // arcseconds
    std::vector<Real> poleY;        // arcseconds
    std::vector<Real> ut1MinusUtc;  // s

    // Throws OrbitDomainError for no epoch, sizes that differ, or epochs that
    // go backwards.
    void Check() const;
    // The records of the fit: the pole in radians, as the programs read
    // xyz.tmp; the fit epoch is the first epoch.
    orbitlib::ObservationSet Records() const;
};

// ObservationsFromSp3
// -------------------
// The observations as kovarin and tessoma read them: each SP3 file with its
// ERP file through LoadSp3Positions into xyz.tmp (in a scratch directory),
// and the lines of xyz.tmp read back, so that the epochs, positions and
// Earth orientation carry the decimals of that file.
//
// Given:
//   pattern  the object pattern (e.g. "PE11"), cut to 20 characters as a
//            settings line
//   files    pairs of an SP3 file and its ERP file ("" for none)
// Throws IoError as LoadSp3Positions, and when the files hold no position.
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
// (ReadInitialOrbit with kovarin's two-line conversion).
TwoLineSet ReadTwoLineSet(const std::string& fileName, const std::string& pattern);
// The same for the two lines given.
TwoLineSet MakeTwoLineSet(const std::string& line1, const std::string& line2);

// ReadErp: the data lines of an ERP file (ReadEarthOrientation of the
// file opened by its name as given).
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

// ReadSp3: ReadSp3Positions of the file opened by its name as given, with
// the pattern as given.
Sp3File ReadSp3(const std::string& fileName, const std::string& pattern);

// ObservationsOf: the positions of an SP3 file with the pole and UT1 - UTC
// of the ERP table at each epoch (EarthOrientationAt), all values whole.
Observations ObservationsOf(const Sp3File& sp3, const orbitlib::EarthOrientation* erp);

// ReadElementsAsRead: tessoma's initial orbit, the elements of the set as
// written (ReadInitialOrbit without conversion).
ElementSet ReadElementsAsRead(const std::string& fileName, const std::string& pattern);

// ElementsOfCrsState: the elements of a CRS state at its epoch
// (CrsToTrueOfDate, StateToElements).
ElementSet ElementsOfCrsState(Mjd epoch, const Vector3& position, const Vector3& velocity);

// The model names that MakeModel knows.
std::vector<std::string> ModelNames();
// Throws std::invalid_argument for an unknown model name.
void CheckModelName(const std::string& model);

// One iteration of the fit.
struct IterationFigures {
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;  // whose parameters
    int number = 0;
    long long points = 0;
    int rank = 0;
    std::vector<int> list;
    Real rmsBefore = 0.0L;    // m
    Real rmsAfter = 0.0L;     // m
    Real smallest = 0.0L;     // m, residual after correction
    Real largest = 0.0L;      // m
    std::vector<Real> corrections;      // per parameter of the model's list
    Mjd epoch = 0.0L;                   // the fit epoch
    orbitlib::ParameterValues after{};  // state (CRS at epoch) and coefficients after the corrections
};

// What a fit found, with what its propagation needs.
struct FitOutcome {
    std::string model;
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;
    orbitlib::RunOptions options;
    Mjd fitEpoch = 0.0L;
    ElementSet initialElements;     // at the fit epoch
    ElementSet improvedElements;    // at the fit epoch
    Vector3 position, velocity;     // improved, km, km/s, CRS at the fit epoch
    orbitlib::ForceValues forceValues{};        // the model's force parameters, in their units
    std::vector<Real> sigma;  // formal, per parameter of the model's list, in its unit
    std::vector<IterationFigures> iterations;
    // The residuals of the last iteration, per observation, m, TRS.
    std::vector<Mjd> residualEpochs;
    std::vector<Vector3> residualsBefore, residualsAfter;
    std::string failure;  // FitFailure: empty when the fit is plausible

    std::shared_ptr<orbitlib::SpeedMachinery> speed;
    std::shared_ptr<const orbitlib::GravityField> field;
    // The Earth-orientation table of the precise model (null for classic).
    std::shared_ptr<const orbitlib::EarthOrientation> orientation;

    // The improved state and coefficients as parameter values.
    orbitlib::ParameterValues Values() const { return {position, velocity, forceValues}; }
};

// MergedOrientation: the precise model's Earth-orientation table of the
// ERP files named, as the programs merge those of their fitting list
// (MergedEarthOrientation).
std::shared_ptr<const orbitlib::EarthOrientation> MergedOrientation(const std::vector<std::string>& erpFiles);

// Fit
// ---
// The improvement as the programs' stage runs it: the force model of the
// model name on a speed machinery of the options (the precise one on the
// orientation table), its coefficients from 0, ImproveOrbit on the
// observations, FitFailure of its RMS values, and the formal standard
// deviations of the last solution.
FitOutcome Fit(const Observations& observations, const ElementSet& initialElements, const std::string& model,
               const orbitlib::RunOptions& options,
               std::shared_ptr<const orbitlib::EarthOrientation> orientation = nullptr);

// The improved orbit at UTC epochs in time order from the fit epoch.
struct Prediction {
    std::vector<Mjd> epochs;
    std::vector<Vector3> crsPosition, crsVelocity;  // km, km/s
    std::vector<Vector3> trsPosition, trsVelocity;  // km, km/s (relative to the Earth)
};

// Predict
// -------
// kovarin's prediction: the improved elements at the fit epoch as a CRS
// state (ImprovedStartState), one forward propagation through the epochs
// (StateAt), each state into the TRS with the Earth orientation of its
// epoch (CrsToTrsState: the velocity relative to the Earth).
// Throws OrbitDomainError for an epoch before the fit epoch or before the
// epoch before it, and as the propagation.
Prediction Predict(const FitOutcome& fit, const std::vector<Mjd>& epochs, const std::vector<Real>& poleX,
                   const std::vector<Real>& poleY, const std::vector<Real>& ut1MinusUtc);

// Predicted minus observed positions at the epochs of observations: in the
// TRS as kovarin's comparison, and in the CRS (the TRS difference rotated
// back) split along the predicted CRS state (RadialAlongCross).
struct Comparison {
    Prediction prediction;
    std::vector<Vector3> differences;  // m, TRS, as kovarin's comparison lines
    std::vector<Vector3> rac;          // m, radial, along-track, cross-track
};
Comparison Compare(const FitOutcome& fit, const Observations& observations);

}  // namespace orbitpy
