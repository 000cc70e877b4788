#include "orbitlib/io/fit_report.h"

#include <cmath>

#include "orbitlib/io/format.h"
#include "orbitlib/io/text_fields.h"

namespace orbitlib {

namespace {

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool IsState(const EstimatedParameter& p) { return p.target != ParameterTarget::Force; }

// A force parameter shown on a line of its own, headed by its name.
bool OnNamedLine(const EstimatedParameter& p) { return p.group == nullptr || p.group->namedLines; }

// The numbers of iterations, e.g. "1, 2, 4".
std::string IterationNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

}  // namespace

std::string PassEchoLine(const PassEcho& echo) {
    std::string line = Integer(echo.iterationNumber, 3) + Integer(echo.pass, 3) + Field(echo.epoch, 16, 6);
    for (int k = 1; k <= 3; ++k) line += Field(echo.values(k), 16, 6);
    return line + " m";
}

void WriteStartingElements(const ElementSet& elements, const OutputContext& out) {
    out.ReportLine();
    out.ReportLine(" t" + Field(elements.epoch, 20, 10));
    out.ReportLine(" e" + Field(elements.eccentricity, 20, 10));
    out.ReportLine(" i" + Field(elements.inclination, 20, 10));
    out.ReportLine(" O" + Field(elements.node, 20, 10));
    out.ReportLine(" o" + Field(elements.perigee, 20, 10));
    out.ReportLine(" M" + Field(elements.meanAnomaly, 20, 10));
    out.ReportLine(" n" + Field(elements.meanMotion, 20, 10));
}

void WriteIterationHeading(int iterationNumber, const OutputContext& out) {
    out.ConsoleLine();
    out.ConsoleLine(" iteration number" + Integer(iterationNumber, 4));
    out.ReportLine();
    out.ReportLine(" iteration number" + Integer(iterationNumber, 4));
    out.ReportLine();
}

void WriteSolutionHeading(const OutputContext& out) {
    out.ConsoleLine();
    out.ConsoleLine("matrix inverse");
}

void WriteCorrections(const CorrectionVector& corrections, const OutputContext& out) {
    // Each group of consecutive parameters under its title; the position
    // and the velocity of the state on a fixed-point line each, the
    // parameters of a group without named lines on one exponential line,
    // the others a line each, headed by their names.
    std::vector<std::string> block;
    std::string line;
    const ParameterList& parameters = corrections.parameters;
    const int m = corrections.Count();
    for (int j = 1; j <= m; ++j) {
        const EstimatedParameter& p = parameters[j - 1];
        if ((j == 1 || parameters[j - 2].group != p.group) && p.group != nullptr &&
            !p.group->correctionsTitle.empty())
            block.push_back(std::string(p.group->correctionsTitle));
        if (!IsState(p) && OnNamedLine(p)) {
            block.push_back("   " + std::string(p.name) + RightAligned(FormatExponential(corrections(j), 20), 22) +
                            "  in " + std::string(p.unit));
            continue;
        }
        line += IsState(p) ? Field(corrections(j), 20, 10) : RightAligned(FormatExponential(corrections(j), 20), 25);
        if (j == m || parameters[j].group != p.group || parameters[j].target != p.target) {
            block.push_back(line + "  in " + std::string(p.unit));
            line.clear();
        }
    }
    out.BothBlock(block);
}

void WriteResidualTable(const std::vector<ResidualRow>& rows, TextWriter& report) {
    report.WriteLine();
    report.WriteLine("     " + std::string("        X (O-C) metr    ") + "        Y (O-C) metr    " +
                     "        Z (O-C) metr    ");
    report.WriteLine("     " + std::string("      before     after  ") + "      before     after  " +
                     "      before     after  ");
    report.WriteLine();
    for (const ResidualRow& row : rows) {
        std::string line = Integer(row.point, 5);
        for (int k = 1; k <= 3; ++k) line += Field(row.before(k), 12, 3) + Field(row.after(k), 10, 3) + " m";
        report.WriteLine(line);
    }
}

void WriteSolution(const NormalEquationsResult& solution, const OutputContext& out) {
    out.ConsoleLine("number of points" + Integer(solution.points, 6));
    out.ConsoleLine("rank of matrix" + Integer(solution.rank, 5));
    std::string variables = "on variables :";
    for (int j : solution.list) variables += Integer(j, 4);
    out.ConsoleLine(variables);

    CheckRmsBefore(solution);
    out.ConsoleLine("  RMS error in metr" + Field(solution.rmsBefore, 10, 3));
    out.ConsoleLine();

    CheckCorrections(solution);
    WriteCorrections(solution.corrections, out);
    WriteResidualTable(solution.table, out.report);

    CheckRmsAfter(solution);
    std::vector<std::string> block;
    block.push_back("");
    block.push_back("  RMS error in metr" + Field(solution.rmsAfter, 10, 3));
    block.push_back("  residuals " + std::string("   from") + Field(solution.residuals.smallest, 10, 3) + "     to" +
                    Field(solution.residuals.largest, 10, 3) + "  in metr");
    out.BothBlock(block);
}

void WriteImprovedState(const IterationResult& iteration, const OutputContext& out) {
    const ParameterValues& v = iteration.parameters;
    if (iteration.editing) {
        std::vector<std::string> edits;
        edits.push_back("  points used" + Integer(iteration.solution.points, 7) + " of" +
                        Integer(iteration.allPoints, 7) + "," + Integer(static_cast<long long>(iteration.edited.size()), 5) +
                        " epochs edited; next threshold" + Field(iteration.editThreshold, 10, 3) + " m");
        for (const EditedEpoch& e : iteration.edited)
            edits.push_back("  edited epoch" + Field(e.utc, 18, 10) + "  residual" + Field(e.residual, 12, 3) +
                            " m: " + e.reason);
        out.BothBlock(edits);
    }
    if (iteration.untilConverged) {
        char text[160];
        std::snprintf(text, sizeof text, "  state change  |dr| %.3Le m, |dv| T %.3Le m (tolerance %.3Lf m)",
                      iteration.positionChange, iteration.velocityChange, ConvergenceTolerance);
        out.BothBlock({text});
    }
    std::vector<std::string> block;
    block.push_back(" position and velosity");
    block.push_back("  " + Field(iteration.fitEpoch, 20, 10));
    for (int k = 1; k <= 3; ++k)
        block.push_back(Integer(k, 2) + Field(v.position(k), 25, 15) + " km" + Field(v.velocity(k), 25, 15) +
                        " km/s ");
    // The force parameters group by group under their titles: named lines
    // or, for a group without them, one line of its values.
    const ParameterList& parameters = iteration.solution.corrections.parameters;
    std::string line;
    for (std::size_t j = 0; j < parameters.size(); ++j) {
        const EstimatedParameter& p = parameters[j];
        if (IsState(p)) continue;
        if ((j == 0 || parameters[j - 1].group != p.group) && p.group != nullptr && !p.group->valuesTitle.empty())
            block.push_back(std::string(p.group->valuesTitle));
        if (OnNamedLine(p)) {
            block.push_back("   " + std::string(p.name) +
                            RightAligned(FormatExponential(ParameterValue(p, v), 20), 22) + " " + std::string(p.unit));
            continue;
        }
        line += RightAligned(FormatExponential(ParameterValue(p, v), 20), 23);
        if (j + 1 == parameters.size() || parameters[j + 1].group != p.group) {
            block.push_back("    " + line + " " + std::string(p.unit));
            line.clear();
        }
    }

    out.ConsoleLine(" after improving");
    for (const auto& line : block) out.ConsoleLine(line);
    out.ReportLine();
    out.ReportLine(" after improving");
    out.ReportLine();
    for (const auto& line : block) out.ReportLine(line);
}

std::string FitFailureText(const std::optional<FitFailureReason>& failure) {
    if (!failure) return {};
    const std::string after = "the RMS after iteration " + std::to_string(failure->iterations) + " is ";
    switch (failure->kind) {
        case FitFailureKind::Underdetermined: {
            const long long positions = failure->points / 3;
            const int needed = (failure->unknowns + 2) / 3;
            return "the fit has " + std::to_string(positions) + (positions == 1 ? " position" : " positions") +
                   " of the object (" + std::to_string(failure->points) + " coordinates) for the " +
                   std::to_string(failure->unknowns) + " unknowns of the " + failure->model +
                   " model: fewer coordinates than unknowns determine no orbit (at least " +
                   std::to_string(needed) + " positions are needed)";
        }
        case FitFailureKind::StateUndetermined: {
            std::string names;
            for (const UndeterminedParameter& p : failure->dropped)
                names += (names.empty() ? "" : ", ") + p.name + " (iteration" +
                         (p.iterations.size() == 1 ? " " : "s ") + IterationNumbers(p.iterations) + ")";
            return "the observations do not determine the state at the fit epoch: the rank decision dropped " +
                   names;
        }
        case FitFailureKind::NotFinite: return after + "not a finite number";
        case FitFailureKind::AboveLimit:
            return after + Fixed(failure->lastRms, 1, 3) + " m, above " + Fixed(FitRmsLimit, 1, 0) +
                   " m: the orbit found does not fit the observations";
        case FitFailureKind::RanAway:
            return after + Fixed(failure->lastRms, 1, 3) + " m, more than " + Fixed(FitRmsGrowth, 1, 0) +
                   " times the " + Fixed(failure->firstRms, 1, 3) +
                   " m after iteration 1: the iterations ran away from the observations";
        case FitFailureKind::NotConverged:
            return "not converged: the state still changed by " + Fixed(failure->lastChange, 1, 3) +
                   " m in iteration " + std::to_string(failure->iterations) + ", the last allowed (tolerance " +
                   Fixed(ConvergenceTolerance, 1, 3) + " m), RMS " + Fixed(failure->lastRms, 1, 3) + " m";
    }
    return {};
}

std::string FitFailureAdvice(FitFailureKind kind, bool startFromPositions) {
    switch (kind) {
        case FitFailureKind::Underdetermined:
        case FitFailureKind::StateUndetermined:
            return "give fitting SP3 files with more epochs of the object (the report ends there)";
        case FitFailureKind::NotFinite:
        case FitFailureKind::AboveLimit:
        case FitFailureKind::RanAway: break;
        case FitFailureKind::NotConverged:
            return "fit a shorter arc, or look for a manoeuvre or a jump in the fitting SP3 files (the report holds "
                   "the fit and ends there)";
    }
    if (startFromPositions)
        return "check the object pattern, the fitting SP3 files and the ERP files (the report holds the fit and ends "
               "there)";
    return "check the element set (its object and epoch), the object pattern and the ERP files (the report holds "
           "the fit and ends there)";
}

std::vector<std::string> UndeterminedWarnings(const std::vector<UndeterminedParameter>& undetermined) {
    std::vector<std::string> lines;
    for (const UndeterminedParameter& p : undetermined) {
        if (p.state) continue;
        const std::string value = Printed("%.6Lg", p.value) + " " + p.unit;
        if (static_cast<int>(p.iterations.size()) == p.iterationCount)
            lines.push_back("warning: the fit does not determine " + p.name +
                            ": the rank decision dropped it in every iteration (the other unknowns explain its "
                            "partials, or it has none), so it keeps its start value " +
                            value + "; fit a longer arc");
        else
            lines.push_back("warning: the fit hardly determines " + p.name + ": the rank decision dropped it in " +
                            std::string(p.iterations.size() == 1 ? "iteration " : "iterations ") +
                            IterationNumbers(p.iterations) + " of " + std::to_string(p.iterationCount) +
                            ", which held it at its value; it ends at " + value + "; fit a longer arc");
    }
    return lines;
}

}  // namespace orbitlib
