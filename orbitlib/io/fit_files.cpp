#include "orbitlib/io/fit_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "orbitlib/core/errors.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/number_lines.h"

namespace orbitlib {

namespace {

// Header lines of xyz.tmp before the first data line.
inline constexpr int ObservationHeaderLines = 2;
// Numbers of one data line of xyz.tmp: t, X, Y, Z, xp, yp, UT1 - UTC.
inline constexpr int ObservationFields = 7;


PartialsRecord ObservationRecord(const Real (&value)[ObservationFields]) {
    PartialsRecord record;
    record.Epoch = value[0];
    record.Observed = Vector3(value[1], value[2], value[3]);
    record.PoleX = value[4] * ArcsecondToRadian;
    record.PoleY = value[5] * ArcsecondToRadian;
    record.Ut1MinusUtc = value[6];
    return record;
}

}  // namespace

ScratchFileFit::ScratchFileFit(const OutputContext& out, const std::string& partialsPath, int unknowns)
    : FitReportWriter(out), partialsPath_(partialsPath), unknowns_(unknowns) {}

void ScratchFileFit::RecordsFormed(const std::vector<PartialsRecord>& records) {
    PartialsFile partials(partialsPath_, PartialsFile::Mode::Create, unknowns_);
    WritePartialsRecords(partials, records);
    partials.Close();
}

void ScratchFileFit::PartialsComputed(std::vector<PartialsRecord>& records) {
    PartialsFile file(partialsPath_, PartialsFile::Mode::Update, unknowns_);
    WritePartialsRecords(file, records);
    file.Close();
    FitReportWriter::PartialsComputed(records);
}

WatchedFit::WatchedFit(FitObserver& report, FitObserver& watcher) : report_(report), watcher_(watcher) {}
void WatchedFit::RecordsFormed(const std::vector<PartialsRecord>& records) { report_.RecordsFormed(records); }
void WatchedFit::StartingElements(const ElementSet& e) {
    report_.StartingElements(e);
    watcher_.StartingElements(e);
}
void WatchedFit::IterationStarted(int n) {
    report_.IterationStarted(n);
    watcher_.IterationStarted(n);
}
void WatchedFit::PassProgress(const PassEcho& echo) {
    report_.PassProgress(echo);
    watcher_.PassProgress(echo);
}
void WatchedFit::PartialsComputed(std::vector<PartialsRecord>& records) { report_.PartialsComputed(records); }
void WatchedFit::Solved(const NormalEquationsResult& r) {
    report_.Solved(r);
    watcher_.Solved(r);
}
void WatchedFit::Corrected(const IterationResult& r) {
    report_.Corrected(r);
    watcher_.Corrected(r);
}

ObservationSet ReadObservations(TextReader& reader) {
    const std::string& path = reader.Path();
    for (int i = 0; i < ObservationHeaderLines && !reader.AtEnd(); ++i) reader.ReadLine();

    // The first data line gives FitEpoch; without one there is nothing to fit.
    std::optional<std::string> line = NextDataLine(reader);
    if (!line)
        throw IoError("read", path, reader.LineNumber() + 1,
                      "no position of the object: the file holds no data line", IoReadPastEnd);

    Real value[ObservationFields];
    ParseLineReals(reader, *line, "data line", value);
    ObservationSet observations;
    observations.fitEpoch = value[0];

    Mjd previousUtc = observations.fitEpoch;
    for (;;) {
        const PartialsRecord record = ObservationRecord(value);
        if (record.Epoch < previousUtc)
            throw OrbitDomainError("the observation epochs go backwards: epoch " + MjdText(record.Epoch) +
                                   " in line " + std::to_string(reader.LineNumber()) + " of " + path +
                                   " is earlier than the epoch " + MjdText(previousUtc) + " before it");
        previousUtc = record.Epoch;
        observations.records.push_back(record);

        line = NextDataLine(reader);
        if (!line) break;
        ParseLineReals(reader, *line, "data line", value);
    }
    return observations;
}

ObservationSet ReadObservations(std::istream& in, const std::string& name) {
    TextReader reader(in, name);
    return ReadObservations(reader);
}

std::vector<PartialsRecord> ReadPartialsRecords(PartialsFile& file) {
    std::vector<PartialsRecord> records;
    PartialsRecord record;
    while (file.ReadNext(record)) records.push_back(record);
    return records;
}

void WritePartialsRecords(PartialsFile& file, const std::vector<PartialsRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) file.WriteAt(static_cast<long long>(i), records[i]);
}

ObservationSet LoadObservations(const std::string& observationsPath, const std::string& partialsPath, int unknowns) {
    TextReader reader(observationsPath);
    ObservationSet observations = ReadObservations(reader);
    reader.Close();
    PartialsFile partials(partialsPath, PartialsFile::Mode::Create, unknowns);
    WritePartialsRecords(partials, observations.records);
    partials.Close();
    return observations;
}

Mjd BuildPartialsFile(const std::string& observationsPath, const std::string& partialsPath) {
    return LoadObservations(observationsPath, partialsPath).fitEpoch;
}

void ComputePartials(Mjd fitEpochUtc, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, const std::string& partialsPath, std::ostream& console,
                     WorkerPool& workers) {
    PartialsFile file(partialsPath, PartialsFile::Mode::Update, PassCountOf(model) - 1);
    std::vector<PartialsRecord> records = ReadPartialsRecords(file);
    ComputePartials(fitEpochUtc, position, velocity, model, iterationNumber, records,
                    [&console](const PassEcho& echo) { console << PassEchoLine(echo) << '\n'; }, workers);
    WritePartialsRecords(file, records);
    file.Close();
}

void ComputePartials(Mjd fitEpochUtc, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, const std::string& partialsPath, std::ostream& console,
                     int threads) {
    WorkerPool workers(std::clamp(threads, 1, PassCountOf(model)));
    ComputePartials(fitEpochUtc, position, velocity, model, iterationNumber, partialsPath, console, workers);
}

NormalEquationsResult SolveNormalEquations(const std::string& partialsPath, const OutputContext& out) {
    WriteSolutionHeading(out);
    PartialsFile file(partialsPath, PartialsFile::Mode::Read);
    const std::vector<PartialsRecord> records = ReadPartialsRecords(file);
    file.Close();
    const NormalEquationsResult result = SolveNormalEquations(records);
    WriteSolution(result, out);
    return result;
}

FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& model,
                       const OutputContext& out, const FitFiles& files, WorkerPool* workers,
                       FitObserver* progress) {
    const int unknowns = static_cast<int>(ParametersOf(model).size());
    TextReader reader(files.observations);
    ObservationSet observations = ReadObservations(reader);
    reader.Close();
    ScratchFileFit fit(out, files.partials, unknowns);
    WatchedFit watched(fit, progress != nullptr ? *progress : static_cast<FitObserver&>(fit));
    FitObserver& observer = progress != nullptr ? static_cast<FitObserver&>(watched) : fit;
    const FitResult result = ImproveOrbit(initialElements, improvedElements, model, observations, observer, workers);
    DeleteFile(files.partials);
    return result;
}

}  // namespace orbitlib
