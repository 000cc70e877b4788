// The text of the fit: the console progress and the report blocks of the
// orbit improvement, rendered from the fit's values.  Where a block goes to
// both outputs, the console copy comes first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/fit/verdict.h"
#include "orbitlib/io/output.h"

namespace orbitlib {

// The console line of one pass at one record, without its line end: the
// iteration (3), the pass (3), the epoch (16, 6) and the residual or
// partials (16, 6 each), then " m".
std::string PassEchoLine(const PassEcho& echo);

// The report block of the elements the fit starts from (t, e, i, O, o, M, n
// at (20, 10)), after an empty line.
void WriteStartingElements(const ElementSet& elements, const OutputContext& out);

// " iteration number" with the number (4): console after an empty line,
// report between empty lines.
void WriteIterationHeading(int iterationNumber, const OutputContext& out);

// The console heading of the solution: an empty line, "matrix inverse".
void WriteSolutionHeading(const OutputContext& out);

// The corrections block, console first, then the report, from the list of
// the corrections: each group of parameters under its corrections title;
// the state's position and velocity a line each in fixed-point (20, 10),
// the parameters of a group without named lines one line in exponential
// form (the reflection coefficient), each line with its unit; the others
// one line each, named (the empirical coefficients D0 ... Bs).
void WriteCorrections(const CorrectionVector& corrections, const OutputContext& out);

// The residual table (report only): its column titles, then per record the
// first point's number (5) and the X, Y, Z residuals before (12, 3) and
// after (10, 3) the correction, each followed by " m".
void WriteResidualTable(const std::vector<ResidualRow>& rows, TextWriter& report);

// The solution after its heading: points, rank and variable list and the RMS
// before correction on the console; the corrections; the residual table; the
// RMS after correction and the range of the residuals on both.  A value
// that is not finite stops the text where the fit refuses it (CheckRmsBefore,
// CheckCorrections, CheckRmsAfter throw OrbitDomainError).
void WriteSolution(const NormalEquationsResult& solution, const OutputContext& out);

// The " after improving" block of an iteration: the fit epoch, the improved
// position and velocity, and the force parameters of the list group by
// group under their values titles (the reflection coefficient on one line;
// the five empirical coefficients one named line each); console, then
// report with its empty lines.
void WriteImprovedState(const IterationResult& iteration, const OutputContext& out);

// The console and report text of the whole fit, block by block as the fit
// tells its steps.
class FitReportWriter : public FitObserver {
public:
    explicit FitReportWriter(const OutputContext& out) : out_(out) {}
    void StartingElements(const ElementSet& elements) override { WriteStartingElements(elements, out_); }
    void IterationStarted(int iterationNumber) override { WriteIterationHeading(iterationNumber, out_); }
    void PassProgress(const PassEcho& echo) override { out_.ConsoleLine(PassEchoLine(echo)); }
    void PartialsComputed(std::vector<PartialsRecord>&) override { WriteSolutionHeading(out_); }
    void Solved(const NormalEquationsResult& solution) override { WriteSolution(solution, out_); }
    void Corrected(const IterationResult& iteration) override { WriteImprovedState(iteration, out_); }

protected:
    OutputContext out_;  // two references, held by value
};

// FitFailureText
// --------------
// The text of the verdict of FitFailure, for the console and the report.
//
// Given:
//   failure  the verdict, or nothing for a plausible fit
// Returned:
//   the reason, e.g. "the RMS after iteration 4 is 5431914.995 m, above
//   1000 m: the orbit found does not fit the observations"; empty when there
//   is no failure
std::string FitFailureText(const std::optional<FitFailureReason>& failure);

// FitFailureAdvice
// ----------------
// What to check after a failure of the kind: the observations' count for
// a fit that the observations do not determine, the inputs of the orbit
// for one whose RMS shows it astray (the element set among them unless the
// fit started from the positions alone).
std::string FitFailureAdvice(FitFailureKind kind, bool startFromPositions = false);

// UndeterminedWarnings
// --------------------
// One warning line per force parameter that the rank decision dropped
// (those of the state end the fit as StateUndetermined instead), e.g.
// "warning: the fit does not determine Bs: the rank decision dropped it in
// every iteration (the other unknowns explain its partials, or it has
// none), so it keeps its start value 0 km/s^2; fit a longer arc".
std::vector<std::string> UndeterminedWarnings(const std::vector<UndeterminedParameter>& undetermined);

}  // namespace orbitlib
