#include "orbitlib/fit/normal_equations.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/fit/pseudo_inverse.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_fields.h"

namespace orbitlib {

namespace {

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

void WriteCorrections(const CorrectionVector& corrections, const OutputContext& out) {
    std::vector<std::string> block;
    block.push_back(" corrections to position and velosity");
    block.push_back(Field(corrections(1), 20, 10) + Field(corrections(2), 20, 10) + Field(corrections(3), 20, 10) +
                    "  in km");
    block.push_back(Field(corrections(4), 20, 10) + Field(corrections(5), 20, 10) + Field(corrections(6), 20, 10) +
                    "  in km/s");
    block.push_back(" correction  to reflection coefficient");
    block.push_back(RightAligned(FormatExponential(corrections(7), 20), 25) + "  in km/s^2");
    out.BothBlock(block);
}

ResidualSummary WriteResidualTable(PartialsFile& file, int m, const CorrectionVector& corrections,
                                   TextWriter& report) {
    report.WriteLine();
    report.WriteLine("     " + std::string("        X (O-C) metr    ") + "        Y (O-C) metr    " +
                     "        Z (O-C) metr    ");
    report.WriteLine("     " + std::string("      before     after  ") + "      before     after  " +
                     "      before     after  ");
    report.WriteLine();

    ResidualSummary summary;
    long long counter = 0;
    PartialsRecord record;
    while (file.ReadNext(record)) {
        counter += 3;
        std::string line = Integer(counter - 2, 5);
        for (int k = 1; k <= 3; ++k) {
            const Real before = record.Residual(k);
            Real change = 0.0L;
            for (int j = 1; j <= m; ++j) change += record.Partial(k, j) * corrections(j) / DifferenceStep(j);
            const Real after = before - change;
            line += Field(before, 12, 3) + Field(after, 10, 3) + " m";
            summary.sumOfSquares += after * after;
            summary.smallest = std::min(summary.smallest, after);
            summary.largest = std::max(summary.largest, after);
        }
        report.WriteLine(line);
    }
    return summary;
}

NormalEquationsResult SolveNormalEquations(const std::string& partialsPath, const OutputContext& out) {
    constexpr int n = UnknownCount;
    out.ConsoleLine();
    out.ConsoleLine("matrix inverse");

    RealMatrix normal(n, n);
    Real rhs[4][n + 1] = {};  // rhs[k][i]: coordinate k = 1..3, unknown i = 1..7
    NormalEquationsResult result;
    Real sumBefore = 0.0L;

    PartialsFile file(partialsPath, PartialsFile::Mode::Read);
    PartialsRecord r;
    while (file.ReadNext(r)) {
        result.points += 3;
        sumBefore += r.Residual(1) * r.Residual(1) + r.Residual(2) * r.Residual(2) + r.Residual(3) * r.Residual(3);
        for (int i = 1; i <= n; ++i) {
            for (int k = 1; k <= 3; ++k) rhs[k][i] += r.Residual(k) * r.Partial(k, i);
            for (int k = 1; k <= 3; ++k)
                for (int j = i; j <= n; ++j) normal(i, j) += r.Partial(k, i) * r.Partial(k, j);
        }
    }
    file.Close();
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) normal(j, i) = normal(i, j);

    out.ConsoleLine("number of points" + Integer(result.points, 6));

    const PseudoInverseResult inverse = PseudoInverse(normal, RankThreshold);
    result.rank = inverse.rank;
    result.list = inverse.list;
    out.ConsoleLine("rank of matrix" + Integer(result.rank, 5));
    std::string variables = "on variables :";
    for (int j = 1; j <= n; ++j) variables += Integer(result.list[static_cast<std::size_t>(j - 1)], 4);
    out.ConsoleLine(variables);

    result.rmsBefore = std::sqrt(sumBefore / static_cast<Real>(std::max(result.points, 1LL)));
    if (!std::isfinite(result.rmsBefore))
        throw OrbitDomainError("the residuals of the fit are not finite numbers (RMS before correction)");
    out.ConsoleLine("  RMS error in metr" + Field(result.rmsBefore, 10, 3));
    out.ConsoleLine();

    for (int j = 1; j <= n; ++j) {
        Real sum = 0.0L;
        for (int i = 1; i <= n; ++i) sum += inverse.inverse(j, i) * (rhs[1][i] + rhs[2][i] + rhs[3][i]);
        result.corrections(j) = DifferenceStep(j) * sum;
        if (!std::isfinite(result.corrections(j)))
            throw OrbitDomainError("the correction to unknown " + std::to_string(j) +
                                   " of the fit is not a finite number");
    }
    WriteCorrections(result.corrections, out);

    file.Open(partialsPath, PartialsFile::Mode::Read);
    result.residuals = WriteResidualTable(file, n, result.corrections, out.report);
    file.Close();

    const long long freedom = std::max(result.points - static_cast<long long>(result.rank), 1LL);
    result.rmsAfter = std::sqrt(result.residuals.sumOfSquares / static_cast<Real>(freedom));
    if (!std::isfinite(result.rmsAfter))
        throw OrbitDomainError("the residuals of the fit are not finite numbers (RMS after correction)");

    std::vector<std::string> block;
    block.push_back("");
    block.push_back("  RMS error in metr" + Field(result.rmsAfter, 10, 3));
    block.push_back("  residuals " + std::string("   from") + Field(result.residuals.smallest, 10, 3) + "     to" +
                    Field(result.residuals.largest, 10, 3) + "  in metr");
    out.BothBlock(block);
    return result;
}

}  // namespace orbitlib
