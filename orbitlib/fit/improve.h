// The orbit improvement: four iterations of least squares on the state
// vector at the epoch of the first observation and the radiation-pressure
// coefficient, against the terrestrial positions collected in xyz.tmp.
#pragma once

#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/io/output.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

// Iterations of every improvement (no convergence test).
inline constexpr int IterationCount = 4;

// The scratch files of the fit.
struct FitFiles {
    std::string observations = "xyz.tmp";  // positions and Earth orientation (text, read only)
    std::string partials = "der.tmp";      // PartialsRecord file, created and deleted here
};

// What the improvement leaves besides the element sets and the coefficient.
struct FitResult {
    Mjd fitEpoch = 0.0L;         // UTC, the epoch of the first observation
    int iterationNumber = 0;     // 4 after a complete improvement
    Vector3 position;            // improved state, km, CRS at fitEpoch
    Vector3 velocity;            // km/s, CRS at fitEpoch
    NormalEquationsResult lastSolution;  // the normal equations of the last iteration
    std::vector<Real> rmsAfter;          // m, "RMS error in metr" of each iteration
};

// A fit whose RMS after its last iteration is above FitRmsLimit has plainly
// failed: precise orbits fit to centimetres or decimetres, a fit that went
// astray (an element set of another epoch or object, a pattern that takes
// two vehicles, a damaged file) to kilometres or thousands of kilometres.
inline constexpr Real FitRmsLimit = 1000.0L;  // m
// So has one whose RMS grew more than FitRmsGrowth times from the first
// iteration to the last and ends above FitRmsGrowthFloor: the iterations
// ran away from the observations instead of toward them (on good data the
// RMS after each iteration is that of the first or smaller).
inline constexpr Real FitRmsGrowth = 10.0L;
inline constexpr Real FitRmsGrowthFloor = 1.0L;  // m

// FitFailure
// ----------
// Why a fit that ran through its iterations has plainly failed, or nothing
// when its figures are plausible: an RMS after the last iteration that is
// not a finite number, above FitRmsLimit, or grown as FitRmsGrowth says.
//
// Given:
//   rmsAfter  m, the RMS after each iteration, the first first
// Returned:
//   the reason, e.g. "the RMS after iteration 4 is 5431914.995 m, above
//   1000 m: the orbit found does not fit the observations"; empty when the
//   fit is plausible (or ran no iteration)
std::string FitFailure(const std::vector<Real>& rmsAfter);

// BuildPartialsFile
// -----------------
// Creates der.tmp from xyz.tmp (layout A: two header lines, then per line the
// epoch, X, Y, Z in km, xp, yp in arcseconds and UT1 - UTC in seconds, read
// as blank-separated reals): one record per data line, in file order, with
// Epoch, Observed, PoleX and PoleY in radians (times ArcsecondToRadian) and
// Ut1MinusUtc filled and the rest 0.  Blank lines are skipped.
//
// Given:
//   observationsPath  xyz.tmp
//   partialsPath      der.tmp (created anew; any earlier content is lost)
// Returned:
//   FitEpoch, the epoch of the first data line (UTC)
// Throws IoError when xyz.tmp holds no data line (der.tmp is then not
// created) or a data line does not hold seven numbers, and OrbitDomainError
// when an epoch is earlier than the one before it.
Mjd BuildPartialsFile(const std::string& observationsPath, const std::string& partialsPath);

// ApplyCorrections
// ----------------
// Adds the corrections to the state and the coefficient and writes the
// "after improving" block: to the console, then (with its blank lines) to
// the report.
//
// Given:
//   corrections            km, km/s, km/s^2
//   fitEpoch               UTC, for the block
//   out                    console and report
// Given and returned:
//   position, velocity     km, km/s, CRS at fitEpoch
//   reflectionCoefficient  km/s^2
void ApplyCorrections(const CorrectionVector& corrections, Mjd fitEpoch, Vector3& position, Vector3& velocity,
                      Real& reflectionCoefficient, const OutputContext& out);

// ImproveOrbit
// ------------
// The whole improvement: BuildPartialsFile; the initial elements carried to
// FitEpoch (ElementsToState, true equator and equinox of date) and printed;
// their elements at FitEpoch become the initial elements; the state is turned
// into the CRS (TrueOfDateToCrs) and improved by four iterations of
// ComputePartials, SolveNormalEquations and ApplyCorrections; the improved
// state goes back to the true equator and equinox of date (CrsToTrueOfDate)
// and into the improved elements (StateToElements, then RefineElements, so
// that ElementsToState of them gives back the improved state); der.tmp is
// deleted.
//
// Given:
//   files             the scratch files (xyz.tmp must exist)
//   out               console and report
//   workers           the pool that runs the passes of ComputePartials
//                     side by side (null: all on the calling thread)
// Given and returned:
//   initialElements   in: the elements of the initial-orbit reader;
//                     out: the elements of the unimproved state at FitEpoch
//   model             the force model with the starting ReflectionCoefficient
//                     (0 in both programs); returns with the improved one
// Returned:
//   improvedElements  the elements of the improved state at FitEpoch, which
//                     rebuild that state to the rounding
//   FitEpoch, the iteration count and the improved CRS state
// Throws IoError for a failed file operation and OrbitDomainError for an
// orbit that leaves the domain of the elements or becomes non-finite.
FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, ForceModel& model,
                       const OutputContext& out, const FitFiles& files = {}, WorkerPool* workers = nullptr);

}  // namespace orbitlib
