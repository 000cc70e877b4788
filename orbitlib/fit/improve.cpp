#include "orbitlib/fit/improve.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/fit/partials_file.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/number_lines.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

namespace {

// Header lines of xyz.tmp before the first data line.
inline constexpr int ObservationHeaderLines = 2;
// Numbers of one data line of xyz.tmp: t, X, Y, Z, xp, yp, UT1 - UTC.
inline constexpr int ObservationFields = 7;

std::string ShowEpoch(Mjd t) {
    char buffer[48];
    // Fixed-point for dates, exponential for a value too large for the
    // buffer (a damaged input), so that the message shows the number.
    std::snprintf(buffer, sizeof buffer, std::fabs(t) < 1e15L ? "%.10Lf" : "%.10Le", t);
    return buffer;
}

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

PartialsRecord ObservationRecord(const Real (&value)[ObservationFields]) {
    PartialsRecord record;
    record.Epoch = value[0];
    record.Observed = Vector3(value[1], value[2], value[3]);
    record.PoleX = value[4] * ArcsecondToRadian;
    record.PoleY = value[5] * ArcsecondToRadian;
    record.Ut1MinusUtc = value[6];
    return record;
}

bool IsFinite(const Vector3& v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }

bool IsFinite(const ElementSet& s) {
    return std::isfinite(s.epoch) && std::isfinite(s.perigee) && std::isfinite(s.node) &&
           std::isfinite(s.inclination) && std::isfinite(s.eccentricity) && std::isfinite(s.meanAnomaly) &&
           std::isfinite(s.meanMotion) && std::isfinite(s.meanMotionRate);
}

void CheckState(const PositionVelocity& state, const char* what) {
    if (!IsFinite(state.position) || !IsFinite(state.velocity))
        throw OrbitDomainError(std::string("the ") + what + " of the fit is not finite");
}

}  // namespace

Mjd BuildPartialsFile(const std::string& observationsPath, const std::string& partialsPath) {
    TextReader reader(observationsPath);
    for (int i = 0; i < ObservationHeaderLines && !reader.AtEnd(); ++i) reader.ReadLine();

    // The first data line gives FitEpoch; without one there is nothing to fit.
    std::optional<std::string> line = NextDataLine(reader);
    if (!line)
        throw IoError("read", observationsPath, reader.LineNumber() + 1,
                      "no position of the object: the file holds no data line", IoReadPastEnd);

    Real value[ObservationFields];
    ParseLineReals(reader, *line, "data line", value);
    const Mjd fitEpoch = value[0];

    PartialsFile partials(partialsPath, PartialsFile::Mode::Create);
    long long index = 0;
    Mjd previous = fitEpoch;
    for (;;) {
        const PartialsRecord record = ObservationRecord(value);
        if (record.Epoch < previous)
            throw OrbitDomainError("the observation epochs go backwards: epoch " + ShowEpoch(record.Epoch) +
                                   " in line " + std::to_string(reader.LineNumber()) + " of " + observationsPath +
                                   " is earlier than the epoch " + ShowEpoch(previous) + " before it");
        previous = record.Epoch;
        partials.WriteAt(index++, record);

        line = NextDataLine(reader);
        if (!line) break;
        ParseLineReals(reader, *line, "data line", value);
    }
    partials.Close();
    reader.Close();
    return fitEpoch;
}

void ApplyCorrections(const CorrectionVector& corrections, Mjd fitEpoch, Vector3& position, Vector3& velocity,
                      Real& reflectionCoefficient, const OutputContext& out) {
    for (int k = 1; k <= 3; ++k) {
        position(k) += corrections(k);
        velocity(k) += corrections(k + 3);
    }
    reflectionCoefficient += corrections(7);

    std::vector<std::string> block;
    block.push_back(" position and velosity");
    block.push_back("  " + Field(fitEpoch, 20, 10));
    for (int k = 1; k <= 3; ++k)
        block.push_back(Integer(k, 2) + Field(position(k), 25, 15) + " km" + Field(velocity(k), 25, 15) + " km/s ");
    block.push_back(" reflection coefficient");
    block.push_back("    " + RightAligned(FormatExponential(reflectionCoefficient, 20), 23) + " km/s^2");

    out.ConsoleLine(" after improving");
    for (const auto& line : block) out.ConsoleLine(line);
    out.ReportLine();
    out.ReportLine(" after improving");
    out.ReportLine();
    for (const auto& line : block) out.ReportLine(line);
}

FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, ForceModel& model,
                       const OutputContext& out, const FitFiles& files, WorkerPool* workers) {
    FitResult result;
    result.iterationNumber = 0;
    result.fitEpoch = BuildPartialsFile(files.observations, files.partials);
    const Mjd fitEpoch = result.fitEpoch;

    PositionVelocity state = ElementsToState(initialElements, fitEpoch);
    CheckState(state, "initial state");

    out.ReportLine();
    out.ReportLine(" t" + Field(initialElements.epoch, 20, 10));
    out.ReportLine(" e" + Field(initialElements.eccentricity, 20, 10));
    out.ReportLine(" i" + Field(initialElements.inclination, 20, 10));
    out.ReportLine(" O" + Field(initialElements.node, 20, 10));
    out.ReportLine(" o" + Field(initialElements.perigee, 20, 10));
    out.ReportLine(" M" + Field(initialElements.meanAnomaly, 20, 10));
    out.ReportLine(" n" + Field(initialElements.meanMotion, 20, 10));

    improvedElements = StateToElements(fitEpoch, state.position, state.velocity);
    initialElements = improvedElements;

    state = TrueOfDateToCrs(fitEpoch, state.position, state.velocity);
    Vector3 position = state.position;
    Vector3 velocity = state.velocity;

    while (result.iterationNumber != IterationCount) {
        ++result.iterationNumber;
        out.ConsoleLine();
        out.ConsoleLine(" iteration number" + Integer(result.iterationNumber, 4));
        out.ReportLine();
        out.ReportLine(" iteration number" + Integer(result.iterationNumber, 4));
        out.ReportLine();

        if (workers != nullptr) {
            ComputePartials(fitEpoch, position, velocity, model, result.iterationNumber, files.partials, out.console,
                            *workers);
        } else {
            ComputePartials(fitEpoch, position, velocity, model, result.iterationNumber, files.partials, out.console);
        }
        result.lastSolution = SolveNormalEquations(files.partials, out);
        Real coefficient = model.ReflectionCoefficient();
        result.rmsAfter.push_back(result.lastSolution.rmsAfter);
        ApplyCorrections(result.lastSolution.corrections, fitEpoch, position, velocity, coefficient, out);
        model.SetReflectionCoefficient(coefficient);
        CheckState(PositionVelocity{position, velocity}, "improved state");
    }
    result.position = position;
    result.velocity = velocity;

    // The improved elements rebuild the improved state: the prediction and
    // the restoration start from ElementsToState of them.
    state = CrsToTrueOfDate(fitEpoch, position, velocity);
    improvedElements =
        RefineElements(StateToElements(fitEpoch, state.position, state.velocity), state.position, state.velocity);
    if (!IsFinite(improvedElements))
        throw OrbitDomainError("the improved elements of the fit are not finite");
    DeleteFile(files.partials);
    return result;
}

std::string FitFailure(const std::vector<Real>& rmsAfter) {
    if (rmsAfter.empty()) return {};
    const Real last = rmsAfter.back();
    const std::string after = "the RMS after iteration " + std::to_string(rmsAfter.size()) + " is ";
    if (!std::isfinite(last)) return after + "not a finite number";
    if (last > FitRmsLimit)
        return after + Fixed(last, 1, 3) + " m, above " + Fixed(FitRmsLimit, 1, 0) +
               " m: the orbit found does not fit the observations";
    if (last > FitRmsGrowthFloor && last > FitRmsGrowth * rmsAfter.front())
        return after + Fixed(last, 1, 3) + " m, more than " + Fixed(FitRmsGrowth, 1, 0) +
               " times the " + Fixed(rmsAfter.front(), 1, 3) +
               " m after iteration 1: the iterations ran away from the observations";
    return {};
}

}  // namespace orbitlib
