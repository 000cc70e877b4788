#include "orbitlib/io/earth_orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/named_file.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

namespace {

std::vector<std::string_view> BlankSeparated(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool ParseInteger32(std::string_view text, Real& value) {
    long long n = 0;
    if (!ParseInteger(text, n)) return false;
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<Real>(n);
    return true;
}

// The first value of a data line beyond the bounds of the Earth, as a
// reason; empty when all are within them.
std::string BeyondTheEarth(const EarthOrientationLine& line, Real xpArcseconds, Real ypArcseconds) {
    if (std::fabs(xpArcseconds) > ErpLimitPole)
        return "xp " + Fixed(xpArcseconds, 1, 6) + "\" lies beyond 2\" from the reference pole: no pole coordinate";
    if (std::fabs(ypArcseconds) > ErpLimitPole)
        return "yp " + Fixed(ypArcseconds, 1, 6) + "\" lies beyond 2\" from the reference pole: no pole coordinate";
    if (std::fabs(line.ut1MinusUtc) > ErpLimitUt1MinusUtc)
        return "UT1-UTC " + Fixed(line.ut1MinusUtc, 1, 7) + " s is beyond 0.9 s, where leap seconds keep it";
    if (std::fabs(line.lengthOfDay) > ErpLimitLod)
        return "LOD " + Fixed(line.lengthOfDay, 1, 7) + " s is beyond 10 ms: no length of day of the Earth";
    return {};
}

// The departure, in seconds, of the change of UT1 - UTC from line a to the
// later line b from what the length of day and the leap seconds allow:
// UT1 - TAI changes by minus the LOD per day (the mean of the two lines'
// LOD over the days between them), and UT1 - UTC by that plus the change of
// TAI - UTC (+1 s at each leap second between the dates).
Real Ut1StepDeparture(const EarthOrientationLine& a, const EarthOrientationLine& b) {
    const Real days = b.referenceDate - a.referenceDate;
    const Real leapSeconds = TaiMinusUtcSeconds(b.referenceDate) - TaiMinusUtcSeconds(a.referenceDate);
    const Real byLod = -0.5L * (a.lengthOfDay + b.lengthOfDay) * days;
    return (b.ut1MinusUtc - a.ut1MinusUtc) - leapSeconds - byLod;
}

// The reason for refusing line b after line a (of file line aLine) when
// UT1 - UTC jumps between them; empty when the step is what the Earth does.
std::string Ut1Jump(const EarthOrientationLine& a, long aLine, const std::string& aDate,
                    const EarthOrientationLine& b, const std::string& bDate) {
    const Real departure = Ut1StepDeparture(a, b);
    if (!(std::fabs(departure) > ErpLimitUt1Step)) return {};
    const Real change = b.ut1MinusUtc - a.ut1MinusUtc;
    const Real leapSeconds = TaiMinusUtcSeconds(b.referenceDate) - TaiMinusUtcSeconds(a.referenceDate);
    return Printed("UT1-UTC changes by %+.7Lf s from line %ld (MJD %s, %.7Lf s) to this line (MJD %s, %.7Lf s), "
                   "where their LOD and the change of TAI - UTC between the dates (%+.0Lf s) give %+.7Lf s: a jump of "
                   "%+.1Lf s that no leap second explains (more than %.1Lf s off)",
                   change, aLine, aDate.c_str(), a.ut1MinusUtc, bDate.c_str(), b.ut1MinusUtc, leapSeconds,
                   change - departure, departure, ErpLimitUt1Step);
}

}  // namespace

EarthOrientation ReadEarthOrientation(TextReader& file) {
    EarthOrientation result;
    bool units = false;
    while (!file.AtEnd()) {
        if (file.ReadLine().find(ErpUnitsMarker) != std::string::npos) {
            units = true;
            break;
        }
    }
    if (!units) {
        file.Close();
        result.problem = "no units line with 10**-6\"" + file.LineEndNote();
        return result;
    }
    const long unitsLine = file.LineNumber();

    long lastLine = unitsLine;
    long previousLine = 0;
    std::string previousDate;
    while (!file.AtEnd()) {
        const std::string data = file.ReadLine();
        // Only the first 254 characters of a line are read; its rest comes
        // with the same line number and is no data line of its own.
        if (file.LineNumber() == lastLine) continue;
        lastLine = file.LineNumber();
        const auto fields = BlankSeparated(data);
        if (fields.empty()) continue;
        const long dataLine = file.LineNumber();

        Real date = 0.0L, xp = 0.0L, yp = 0.0L, ut1 = 0.0L, lod = 0.0L;
        const bool converted = fields.size() >= 5 && ParseReal(fields[0], date) && ParseInteger32(fields[1], xp) &&
                               ParseInteger32(fields[2], yp) && ParseInteger32(fields[3], ut1) &&
                               ParseInteger32(fields[4], lod);
        const bool dated = converted && date >= ErpFirstDate && date <= ErpLastDate;
        if (result.lines.empty() && !dated) {
            // The first data line decides whether the file is used at all.
            file.Close();
            result.problem = !converted ? "data line " + std::to_string(dataLine) +
                                              " does not begin with MJD, xp, yp, UT1-UTC and LOD as numbers"
                                        : "data line " + std::to_string(dataLine) + ": the MJD " +
                                              std::string(fields[0]) + " is not a date of 1900 to 2099";
            return result;
        }
        if (!converted)
            file.FailNumber("data line " + std::to_string(dataLine) +
                            " of the ERP file does not begin with MJD, xp, yp, UT1-UTC and LOD as numbers");
        if (!dated)
            file.FailNumber("data line " + std::to_string(dataLine) + " of the ERP file: the MJD " +
                            std::string(fields[0]) + " is not a date of 1900 to 2099");
        if (!result.lines.empty() && !(date > result.lines.back().referenceDate))
            file.FailNumber("data line " + std::to_string(dataLine) + " of the ERP file: the MJD " +
                            std::string(fields[0]) + " is not after the MJD " + previousDate + " of line " +
                            std::to_string(previousLine) +
                            ": the data lines must be in time order, one line per date");
        // The pole in the library's unit, radians, from here on.
        const Real xpArcseconds = xp * ErpPoleScale, ypArcseconds = yp * ErpPoleScale;
        const EarthOrientationLine line{date, xpArcseconds * ArcsecondToRadian, ypArcseconds * ArcsecondToRadian,
                                        ut1 * ErpTimeScale, lod * ErpTimeScale};
        if (const std::string beyond = BeyondTheEarth(line, xpArcseconds, ypArcseconds); !beyond.empty())
            file.FailNumber("data line " + std::to_string(dataLine) + " of the ERP file: " + beyond);
        if (!result.lines.empty())
            if (const std::string jump = Ut1Jump(result.lines.back(), previousLine, previousDate, line,
                                                 std::string(fields[0]));
                !jump.empty())
                file.FailNumber("data line " + std::to_string(dataLine) + " of the ERP file: " + jump);
        result.lines.push_back(line);
        result.fileLines.push_back(dataLine);
        previousLine = dataLine;
        previousDate = std::string(fields[0]);
    }
    file.Close();
    if (result.lines.empty()) {
        result.problem = "no data line after the units line (line " + std::to_string(unitsLine) + ")" +
                         file.LineEndNote();
        return result;
    }
    result.file = file.Path();
    result.found = true;
    return result;
}

EarthOrientation ReadEarthOrientation(std::istream& in, const std::string& name) {
    TextReader file(in, name);
    return ReadEarthOrientation(file);
}

EarthOrientation ReadEarthOrientation(std::string_view erpName) {
    if (TrimField(erpName).empty()) return {};
    TextReader file;
    try {
        OpenNamedFile(file, erpName);
    } catch (const IoError& error) {
        EarthOrientation result;
        result.problem = error.Reason();
        return result;
    }
    return ReadEarthOrientation(file);
}

EarthOrientation MergeEarthOrientation(const std::vector<EarthOrientation>& tables) {
    EarthOrientation merged;
    for (const EarthOrientation& table : tables) {
        if (!table.found) continue;
        for (std::size_t i = 0; i < table.lines.size(); ++i) {
            const EarthOrientationLine& line = table.lines[i];
            const auto at = std::lower_bound(
                merged.lines.begin(), merged.lines.end(), line.referenceDate,
                [](const EarthOrientationLine& a, Mjd utc) { return a.referenceDate < utc; });
            if (at != merged.lines.end() && at->referenceDate == line.referenceDate) continue;
            const auto index = at - merged.lines.begin();
            merged.lines.insert(at, line);
            merged.fileLines.insert(merged.fileLines.begin() + index, table.fileLines[i]);
        }
        if (merged.file.empty()) merged.file = table.file;
    }
    merged.found = !merged.lines.empty();
    return merged;
}

}  // namespace orbitlib
