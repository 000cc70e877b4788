// The summary of a run, machine-readable (JSON) and for people (the last
// lines of the console): the object, the model, the fit's span and figures,
// the estimated parameters with their formal standard deviations, and the
// comparison per comparison file (kovarin) or the table (tessoma).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

// An estimated parameter after the fit.
struct ParameterEstimate {
    std::string name;
    std::string unit;
    Real value = 0.0L;               // in unit
    Real standardDeviation = 0.0L;   // formal, in unit
};

// The figures of the comparison with one comparison SP3 file.
struct ComparisonFigures {
    std::string file;
    Mjd first = 0.0L, last = 0.0L;   // UTC
    long epochs = 0;
    Real rms3d = 0.0L;               // m, sqrt(mean |d|^2)
    Real max3d = 0.0L;               // m, largest |d|
    Vector3 rmsRadialAlongCross;     // m, per component
    // The RMS over the epochs of the deviations of the predicted positions
    // (formal and predicted, PositionSigmas), when formed.
    SigmaFigures sigma;
};

// The RMS deviations of the positions of one grid of tessoma's table.
struct GridSigmaFigures {
    int grid = 0;       // 1, 2, ... in the order of the settings
    long epochs = 0;
    SigmaFigures sigma;
};

// An output file of the run, with what it holds.
struct OutputFile {
    std::string name;
    std::string holds;
};

// An epoch the fit's last normal equations left out.
struct EditedSummary {
    Mjd utc = 0.0L;          // UTC
    Real residual = 0.0L;    // m, 3-D
    std::string reason;
};

struct RunSummary {
    std::string program;        // "kovarin", "tessoma"
    std::string object;         // the name-line pattern of the element set
    std::string objectPattern;  // the SP3 position-line pattern
    std::string model;          // "classic"
    // The scale of the epochs the summary writes (time_system; ISO texts
    // and MJDs in it: GPS time without the "Z" of UTC).  The epochs held
    // here are UTC either way.
    TimeSystem timeSystem = TimeSystem::Utc;
    Mjd fitEpoch = 0.0L;        // UTC
    Mjd fitFirst = 0.0L, fitLast = 0.0L;  // UTC, first and last observation
    long observations = 0;      // observed positions (3 points each)
    int rank = 0;
    std::vector<Real> rmsPerIteration;  // m
    // Editing and convergence, given when the fit edits or iterates until
    // converged (the classic model's summary without them is as it was).
    bool fitControl = false;
    bool iteratedUntilConverged = false;
    bool converged = false;
    int iterations = 0;
    long long pointsUsed = 0;
    std::vector<EditedSummary> edited;
    std::vector<ParameterEstimate> parameters;
    std::vector<ComparisonFigures> comparison;  // kovarin
    long tableEpochs = -1;      // tessoma: grid epochs tabulated; -1: none
    std::vector<GridSigmaFigures> gridSigma;  // tessoma: per grid
    // What scaled the formal deviations to the predicted ones (when any
    // were formed).
    std::optional<UncertaintyScale> sigmaScale;
    std::vector<OutputFile> files;
    // The warnings of the run, each as the console gave it ("warning: ..."):
    // the input was degraded and the figures may suffer.
    std::vector<std::string> warnings;
    std::vector<std::string> notes;  // e.g. why a file was not written
    // Where the run's figures come from: the program's version and the
    // settings file with its hash (FNV-1a 64, 16 hexadecimal digits); none
    // given (an empty version), the JSON has no provenance.
    std::string version;
    std::string settingsFile;
    std::string settingsHash;
};

// FitSummaryPart
// --------------
// Fills the fit's part of a summary from the result of the improvement: the
// epochs, the observation count, the rank and RMS of each iteration, and
// per estimated parameter (the list of the last solution, in its order)
// its name, unit, improved value and the formal standard deviation of the
// last iteration; with editing or iterations until converged, whether the
// fit converged, its iterations, the points used and the edited epochs.
void FitSummaryPart(const FitResult& fit, RunSummary& summary);

// ComparisonFiguresOf
// -------------------
// The figures of a set of comparison differences.
//
// Given:
//   differences  predicted - observed, m (any frame)
//   rac          the same as radial, along-track, cross-track, m
//   epochs       UTC, of the differences (at least one)
ComparisonFigures ComparisonFiguresOf(const std::string& file, const std::vector<Vector3>& differences,
                                      const std::vector<Vector3>& rac, const std::vector<Mjd>& epochs);

// JsonString
// ----------
// A text as a JSON string, quotes included, in valid UTF-8: the sequences
// of valid UTF-8 as they stand; a double quote and a backslash after a
// backslash; a control character (below 0x20) as \u00XX; and each maximal
// part of an invalid sequence (a byte that begins no UTF-8 sequence, such as
// a Latin-1 letter, or the valid start of a sequence that breaks off) as
// \ufffd, the replacement character, one per part (the replacement that
// Unicode recommends, and Python's decoder makes).  So a name that is not
// UTF-8 still gives a file that every JSON reader takes, with its other
// characters intact.
std::string JsonString(const std::string& text);

// SummaryJson: the summary as one JSON object, ended by a line feed.
// Numbers that are not finite are null; texts are JsonString.
std::string SummaryJson(const RunSummary& summary);

// SummaryLines: the summary for people, one text per console line.
std::vector<std::string> SummaryLines(const RunSummary& summary);

}  // namespace orbitlib
