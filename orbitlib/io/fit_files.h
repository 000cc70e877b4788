// The fit at the edge of the disk: the observations read from xyz.tmp, the
// scratch file der.tmp written from the fit's records and read back into
// them, and the fit's stages over these files with their console and report
// text (FitReportWriter).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/partials_record.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

// ScratchFileFit
// --------------
// The fit's console and report text (FitReportWriter) with der.tmp kept
// from the fit's records: created from the records of the observations
// before the fit starts (records of RecordSizeFor(unknowns) bytes; any
// earlier content is lost), and written in place after the passes of every
// iteration.  The fit goes on from its records in memory; der.tmp is for
// whoever looks at it, and is deleted by the caller once the fit is over.
class ScratchFileFit : public FitReportWriter {
public:
    ScratchFileFit(const OutputContext& out, const std::string& partialsPath, int unknowns);
    void RecordsFormed(const std::vector<PartialsRecord>& records) override;
    void PartialsComputed(std::vector<PartialsRecord>& records) override;

private:
    std::string partialsPath_;
    int unknowns_;
};

// WatchedFit
// ----------
// The steps of a fit told to the report first (every step, and it alone may
// replace the records), then to a watcher that only looks (the progress
// line of a terminal).
class WatchedFit : public FitObserver {
public:
    WatchedFit(FitObserver& report, FitObserver& watcher);
    void RecordsFormed(const std::vector<PartialsRecord>& records) override;
    void StartingElements(const ElementSet& e) override;
    void IterationStarted(int n) override;
    void PassProgress(const PassEcho& echo) override;
    void PartialsComputed(std::vector<PartialsRecord>& records) override;
    void Solved(const NormalEquationsResult& r) override;
    void Corrected(const IterationResult& r) override;

private:
    FitObserver& report_;
    FitObserver& watcher_;
};

// The scratch files of the fit.
struct FitFiles {
    std::string observations = "xyz.tmp";  // positions and Earth orientation (text, read only)
    std::string partials = "der.tmp";      // PartialsRecord file, created and deleted by ImproveOrbit
};

// ReadObservations
// ----------------
// The observations of xyz.tmp (layout A: two header lines, then per line the
// epoch, X, Y, Z in km, xp, yp in arcseconds and UT1 - UTC in seconds, read
// as blank-separated reals): one record per data line, in file order, with
// Epoch, Observed, PoleX and PoleY in radians (times ArcsecondToRadian) and
// Ut1MinusUtc filled and the rest 0.  Blank lines are skipped.
//
// Given:
//   reader  xyz.tmp or its text in memory, at its first line; its Path()
//           names it in the messages
// Returned:
//   the records and FitEpoch, the epoch of the first data line (UTC)
// Throws IoError when the file holds no data line or a data line does not
// hold seven numbers, and OrbitDomainError when an epoch is earlier than the
// one before it.
ObservationSet ReadObservations(TextReader& reader);
// The same over a stream (text in memory), named name in the messages.
ObservationSet ReadObservations(std::istream& in, const std::string& name);

// The records of der.tmp, every one in file order.
std::vector<PartialsRecord> ReadPartialsRecords(PartialsFile& file);
// Writes the records from the first on (in place in an existing file).
void WritePartialsRecords(PartialsFile& file, const std::vector<PartialsRecord>& records);

// LoadObservations
// ----------------
// The observations of xyz.tmp (ReadObservations), with der.tmp created from
// their records (any earlier content is lost; without a data line der.tmp
// is not created).
//
// Given:
//   observationsPath  xyz.tmp
//   partialsPath      der.tmp
//   unknowns          the m of the model (records of RecordSizeFor(m) bytes)
// Returned:
//   FitEpoch (UTC) and the records written
ObservationSet LoadObservations(const std::string& observationsPath, const std::string& partialsPath,
                                int unknowns = UnknownCount);
// The same, returning FitEpoch (UTC) only.
Mjd BuildPartialsFile(const std::string& observationsPath, const std::string& partialsPath);

// ComputePartials over der.tmp: its records read, completed by the passes
// (ComputePartials of the fit) with their progress on the console, and
// written back in place.
void ComputePartials(Mjd fitEpochUtc, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, const std::string& partialsPath, std::ostream& console,
                     WorkerPool& workers);
void ComputePartials(Mjd fitEpochUtc, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, const std::string& partialsPath, std::ostream& console,
                     int threads = 1);

// SolveNormalEquations over der.tmp: the solution heading, the records read,
// the solution of the fit (SolveNormalEquations) and its text
// (WriteSolution).  der.tmp must exist and be closed.
NormalEquationsResult SolveNormalEquations(const std::string& partialsPath, const OutputContext& out);

// ImproveOrbit
// ------------
// The improvement over the scratch files: the observations of xyz.tmp
// (ReadObservations); the fit runs on their records (ImproveOrbit of the
// fit) with its text and der.tmp kept by ScratchFileFit; der.tmp is
// deleted at the end.
//
// Given:
//   files             the scratch files (xyz.tmp must exist)
//   out               console and report
//   workers           the pool of the passes (null: the calling thread)
// Given and returned:
//   initialElements, improvedElements: as ImproveOrbit of the fit (the
//   model is not changed; the improved values are those of the result)
// Throws IoError for a failed file operation and OrbitDomainError for an
// orbit that leaves the domain of the elements or becomes non-finite.
//   progress          told of every step besides the report text (null:
//                     nothing more)
FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& model,
                       const OutputContext& out, const FitFiles& files = {}, WorkerPool* workers = nullptr,
                       FitObserver* progress = nullptr);

}  // namespace orbitlib
