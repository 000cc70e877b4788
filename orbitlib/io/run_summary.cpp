#include "orbitlib/io/format.h"
#include "orbitlib/io/run_summary.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "orbitlib/fit/parameters.h"
#include "orbitlib/io/ephemeris_files.h"

namespace orbitlib {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none
// begins there; then `part` is the length of the maximal part of a
// sequence that does (at least 1): the lead byte and the continuation
// bytes that fit it before the sequence breaks off.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, std::size_t& part) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(at);
    part = 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return 0;
        const unsigned c = byte(at + k);
        if (c < (k == 1 ? low : 0x80u) || c > (k == 1 ? high : 0xbfu)) return 0;
        part = k + 1;
    }
    return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        std::size_t part = 1;
        const std::size_t length = Utf8Sequence(text, at, part);
        if (length == 0) {
            out += "\\ufffd";
            at += part;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += Printed("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

namespace {

// A JSON number with 17 significant digits (the precision of a double), or
// null.
std::string Number(Real x) { return std::isfinite(x) ? Printed("%.17Lg", x) : std::string("null"); }

std::string Join(const std::vector<std::string>& items, const std::string& indent) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ",\n" : "\n") + indent + items[k];
    return items.empty() ? "[]" : "[" + out + "\n" + indent.substr(2) + "]";
}

// "2020-03-02 00:05:00": the epoch to the second on the summary's scale,
// for the console.
std::string MinuteText(Mjd utc, TimeSystem system) {
    std::string text = IsoEpoch(utc, system).substr(0, 19);
    text[10] = ' ';
    return text;
}

// The deviation fields of a comparison file or a grid (empty when none
// were formed): the predicted ones, then the formal ones.
std::string SigmaJson(const SigmaFigures& f) {
    if (!f.present) return {};
    std::string out;
    for (const auto& [prefix, s] : {std::pair<const char*, const RadialAlongCrossSigma*>{"", &f.predicted},
                                    {"formal_", &f.formal}})
        out += std::string(", \"") + prefix + "sigma_3d_m\": " + Number(s->total) + ", \"" + prefix +
               "sigma_radial_m\": " + Number(s->rac(1)) + ", \"" + prefix + "sigma_along_m\": " + Number(s->rac(2)) +
               ", \"" + prefix + "sigma_cross_m\": " + Number(s->rac(3));
    return out;
}

}  // namespace

void FitSummaryPart(const FitResult& fit, RunSummary& summary) {
    summary.fitEpoch = fit.fitEpoch;
    if (!fit.observationEpochs.empty()) {
        summary.fitFirst = fit.observationEpochs.front();
        summary.fitLast = fit.observationEpochs.back();
    }
    summary.observations = static_cast<long>(fit.observationEpochs.size());
    summary.rank = fit.lastSolution.rank;
    summary.rmsPerIteration = fit.rmsAfter;
    summary.fitControl = fit.options.editing || fit.options.untilConverged;
    summary.iteratedUntilConverged = fit.options.untilConverged;
    summary.converged = fit.converged;
    summary.iterations = fit.iterationNumber;
    summary.pointsUsed = fit.pointsUsed;
    summary.edited.clear();
    for (const EditedEpoch& e : fit.edited) summary.edited.push_back({e.utc, e.residual, e.reason});
    summary.parameters.clear();
    const ParameterList& parameters = fit.lastSolution.corrections.parameters;
    for (int j = 1; j <= static_cast<int>(parameters.size()); ++j) {
        const EstimatedParameter& p = parameters[j - 1];
        summary.parameters.push_back({std::string(p.name), std::string(p.unit), ParameterValue(p, fit.parameters),
                                      fit.lastSolution.standardDeviations(j)});
    }
}

ComparisonFigures ComparisonFiguresOf(const std::string& file, const std::vector<Vector3>& differences,
                                      const std::vector<Vector3>& rac, const std::vector<Mjd>& epochs) {
    ComparisonFigures f;
    f.file = file;
    f.epochs = static_cast<long>(differences.size());
    if (epochs.empty()) return f;
    f.first = epochs.front();
    f.last = epochs.back();
    Real sum = 0.0L;
    Vector3 sums;
    for (std::size_t k = 0; k < differences.size(); ++k) {
        const Real d2 = Dot(differences[k], differences[k]);
        sum += d2;
        f.max3d = std::fmax(f.max3d, std::sqrt(d2));
        for (int c = 1; c <= 3; ++c) sums(c) += rac[k](c) * rac[k](c);
    }
    const Real n = static_cast<Real>(differences.size());
    f.rms3d = std::sqrt(sum / n);
    for (int c = 1; c <= 3; ++c) f.rmsRadialAlongCross(c) = std::sqrt(sums(c) / n);
    return f;
}

std::string SummaryJson(const RunSummary& s) {
    const auto Iso = [&s](Mjd utc) { return JsonString(IsoEpoch(utc, s.timeSystem)); };
    const auto Day = [&s](Mjd utc) { return Number(EpochMjd(utc, s.timeSystem)); };
    std::vector<std::string> rms;
    for (const Real r : s.rmsPerIteration) rms.push_back(Number(r));
    std::vector<std::string> parameters;
    for (const ParameterEstimate& p : s.parameters)
        parameters.push_back("{\"name\": " + JsonString(p.name) + ", \"unit\": " + JsonString(p.unit) +
                             ", \"value\": " + Number(p.value) +
                             ", \"standard_deviation\": " + Number(p.standardDeviation) + "}");
    std::string out = "{\n";
    out += "  \"program\": " + JsonString(s.program) + ",\n";
    if (!s.version.empty())
        out += "  \"provenance\": {\"version\": " + JsonString(s.version) + ", \"model\": " + JsonString(s.model) +
               ", \"settings_file\": " + JsonString(s.settingsFile) + ", \"settings_fnv1a_64\": " +
               JsonString(s.settingsHash) + "},\n";
    out += "  \"object\": " + JsonString(s.object) + ",\n";
    out += "  \"object_pattern\": " + JsonString(s.objectPattern) + ",\n";
    out += "  \"model\": " + JsonString(s.model) + ",\n";
    out += "  \"time_system\": \"" + std::string(TimeSystemName(s.timeSystem)) + "\",\n";
    out += "  \"fit\": {\n";
    out += "    \"epoch\": " + Iso(s.fitEpoch) + ",\n";
    out += "    \"epoch_mjd\": " + Day(s.fitEpoch) + ",\n";
    out += "    \"first_observation\": " + Iso(s.fitFirst) + ",\n";
    out += "    \"last_observation\": " + Iso(s.fitLast) + ",\n";
    out += "    \"observations\": " + std::to_string(s.observations) + ",\n";
    out += "    \"points\": " + std::to_string(3 * s.observations) + ",\n";
    out += "    \"rank\": " + std::to_string(s.rank) + ",\n";
    out += "    \"rms_per_iteration_m\": [" + [&] {
        std::string t;
        for (std::size_t k = 0; k < rms.size(); ++k) t += (k ? ", " : "") + rms[k];
        return t;
    }() + "],\n";
    if (s.fitControl) {
        if (s.iteratedUntilConverged) out += std::string("    \"converged\": ") + (s.converged ? "true" : "false") + ",\n";
        out += "    \"iterations\": " + std::to_string(s.iterations) + ",\n";
        out += "    \"points_used\": " + std::to_string(s.pointsUsed) + ",\n";
        std::vector<std::string> edited;
        for (const EditedSummary& e : s.edited)
            edited.push_back("{\"epoch\": " + Iso(e.utc) + ", \"epoch_mjd\": " + Day(e.utc) +
                             ", \"residual_m\": " + Number(e.residual) + ", \"reason\": " + JsonString(e.reason) +
                             "}");
        out += "    \"edited\": " + Join(edited, "      ") + ",\n";
    }
    out += "    \"frame\": \"CRS at the fit epoch\",\n";
    out += "    \"parameters\": " + Join(parameters, "      ") + "\n";
    out += "  }";
    if (s.program == "kovarin") {
        std::vector<std::string> days;
        for (const ComparisonFigures& c : s.comparison)
            days.push_back("{\"file\": " + JsonString(c.file) + ", \"first\": " + Iso(c.first) +
                           ", \"last\": " + Iso(c.last) + ", \"epochs\": " + std::to_string(c.epochs) +
                           ", \"rms_3d_m\": " + Number(c.rms3d) + ", \"max_3d_m\": " + Number(c.max3d) +
                           ", \"rms_radial_m\": " + Number(c.rmsRadialAlongCross(1)) +
                           ", \"rms_along_m\": " + Number(c.rmsRadialAlongCross(2)) +
                           ", \"rms_cross_m\": " + Number(c.rmsRadialAlongCross(3)) + SigmaJson(c.sigma) + "}");
        out += ",\n  \"comparison\": " + Join(days, "    ");
    }
    if (s.tableEpochs >= 0) out += ",\n  \"table_epochs\": " + std::to_string(s.tableEpochs);
    if (!s.gridSigma.empty()) {
        std::vector<std::string> grids;
        for (const GridSigmaFigures& g : s.gridSigma)
            grids.push_back("{\"grid\": " + std::to_string(g.grid) + ", \"epochs\": " + std::to_string(g.epochs) +
                            SigmaJson(g.sigma) + "}");
        out += ",\n  \"table_sigma\": " + Join(grids, "    ");
    }
    if (s.sigmaScale) {
        const UncertaintyScale& u = *s.sigmaScale;
        out += ",\n  \"sigma_scale\": {\"correlation_factor\": " + Number(u.correlationFactor) +
               ", \"residual_rms_m\": " + Number(u.residualRms) +
               ", \"unmodelled_rms_m\": " + Number(u.unmodelledRms) + ", \"arc_days\": " + Number(u.arcDays) +
               ", \"period_days\": " + Number(u.periodDays) + ", \"growth_at_end\": " + Number(u.growthAtEnd) +
               ", \"growth_rate\": " + Number(u.growthRate) + ", \"growth_power\": " + Number(u.growthPower) + "}";
    }
    std::vector<std::string> files;
    for (const OutputFile& f : s.files)
        files.push_back("{\"name\": " + JsonString(f.name) + ", \"holds\": " + JsonString(f.holds) + "}");
    out += ",\n  \"files\": " + Join(files, "    ");
    std::vector<std::string> warnings;
    for (const std::string& w : s.warnings) warnings.push_back(JsonString(w));
    out += ",\n  \"warnings\": " + Join(warnings, "    ");
    std::vector<std::string> notes;
    for (const std::string& n : s.notes) notes.push_back(JsonString(n));
    out += ",\n  \"notes\": " + Join(notes, "    ");
    return out + "\n}\n";
}

std::vector<std::string> SummaryLines(const RunSummary& s) {
    const std::string scale = TimeSystemName(s.timeSystem);
    const auto Minute = [&s](Mjd utc) { return MinuteText(utc, s.timeSystem); };
    std::vector<std::string> lines;
    lines.push_back(" summary of the run (" + s.program + ".json)");
    lines.push_back(" object " + s.object + ", SP3 pattern " + s.objectPattern + ", model " + s.model);
    lines.push_back(" fit " + Minute(s.fitFirst) + " to " + Minute(s.fitLast) + " " + scale + ", " +
                    std::to_string(s.observations) + " observations (" + std::to_string(3 * s.observations) +
                    " points), rank " + std::to_string(s.rank));
    std::string rms = " RMS after each iteration (m):";
    for (const Real r : s.rmsPerIteration) rms += Printed(" %.4Lf", r);
    lines.push_back(rms);
    if (s.fitControl) {
        std::string settled = s.iteratedUntilConverged ? (s.converged ? " converged after " : " not converged after ")
                                                       : " ";
        lines.push_back(settled + std::to_string(s.iterations) + " iterations, " + std::to_string(s.pointsUsed) +
                        " of " + std::to_string(3 * s.observations) + " points used, " +
                        std::to_string(s.edited.size()) + " epochs edited");
        for (const EditedSummary& e : s.edited)
            lines.push_back(Printed(" edited %s %s, residual %.3Lf m: %s", Minute(e.utc).c_str(), scale.c_str(),
                                    e.residual, e.reason.c_str()));
    }
    lines.push_back(Printed(" %-22s %-8s %26s %14s", "parameter (CRS)", "unit", "value", "formal sigma"));
    for (const ParameterEstimate& p : s.parameters)
        lines.push_back(Printed(" %-22s %-8s %26.15Lg %14.3Le", p.name.c_str(), p.unit.c_str(), p.value,
                                p.standardDeviation));
    for (const ComparisonFigures& c : s.comparison)
        lines.push_back(Printed(" %s: %ld epochs %s to %s, 3-D RMS %.3Lf m, max %.3Lf m; RMS radial %.3Lf, "
                                "along %.3Lf, cross %.3Lf m",
                                c.file.c_str(), c.epochs, Minute(c.first).c_str(), Minute(c.last).c_str(), c.rms3d,
                                c.max3d, c.rmsRadialAlongCross(1), c.rmsRadialAlongCross(2),
                                c.rmsRadialAlongCross(3)));
    if (s.tableEpochs >= 0) lines.push_back(" table: " + std::to_string(s.tableEpochs) + " grid epochs");
    if (!s.warnings.empty())
        lines.push_back(" warnings: " + std::to_string(s.warnings.size()) + " (above, on standard error and in " +
                        s.program + ".json)");
    for (const std::string& n : s.notes) lines.push_back(" note: " + n);
    std::string files = " files:";
    for (std::size_t k = 0; k < s.files.size(); ++k) files += (k ? ", " : " ") + s.files[k].name;
    lines.push_back(files);
    return lines;
}

}  // namespace orbitlib
