/*
 * Merges SP3 tables of single objects into one table holding all of them at each epoch. PartsOf
 * first checks each table and splits it into header, epoch lines and records; MergeSp3Tables then
 * compares every table with the first, builds a common header and interleaves the records epoch by
 * epoch in the order of the input. The first table supplies the epoch lines and the header lines
 * that are carried over, which is why the others must agree with it on grid, frame and time
 * system. Any refusal is thrown, so no partial result is returned.
 */
#include "orbitlib/io/merged_sp3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/ephemeris_files.h"

namespace orbitlib {

namespace {

// Used when a table stops too early, without its EOF line or any epoch; InvalidFormat marks
// content of the wrong form and tables that do not match.
constexpr int ReadPastEnd = 100;
constexpr int InvalidFormat = 106;

// Being noreturn, it lets the checks below run on without an else: code after a call can rely on
// the condition having passed.
[[noreturn]] void Refuse(const std::string& operation, const std::string& origin, long line, const std::string& reason,
                         int code) {
    throw IoError(operation, origin, line, reason, code);
}

// Gives the date as one decimal number and the time as milliseconds of the day, so that times
// compare as integers. 2024-03-05 12:30:15.5 becomes 20240305 and 45015500. The seconds are
// rounded, not cut, because a decimal fraction may lie just below its value in binary.
CalendarMs FromFields(int y, int mo, int d, int h, int mi, double s) {
    return CalendarMs{y * 10000LL + mo * 100LL + d, (h * 3600LL + mi * 60LL) * 1000LL + std::llround(s * 1000.0)};
}

// One table taken apart: the lines before the first epoch, the epoch lines
// and per epoch its records.
struct TableParts {
    // Points into the caller's tables, which must stay in place while the parts are in use.
    const Sp3Table* table = nullptr;
    std::vector<std::string> header;
    std::vector<std::string> epochs;
    // Entry i holds the records of epochs[i]; PartsOf extends both lists together.
    std::vector<std::vector<std::string>> records;
    int exponent = 0;
    std::string timeSystem, frame, fileType;
};

TableParts PartsOf(const Sp3Table& t) {
    TableParts p;
    p.table = &t;
    const std::vector<std::string>& lines = t.lines;
    const std::string& origin = t.origin;
    std::size_t k = 0;
    for (; k < lines.size() && lines[k].rfind("* ", 0) != 0; ++k) p.header.push_back(lines[k]);
    // The 60 columns guarantee that the fixed positions read from this line, here and in the grid
    // comparison, exist.
    if (p.header.empty() || p.header[0].rfind("#d", 0) != 0 || p.header[0].size() < 60)
        Refuse("read", origin, 1, "the first line is no SP3-d header line of 60 columns", InvalidFormat);
    bool ended = false;
    for (; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        // Reading stops here; lines after EOF are ignored.
        if (l == "EOF") {
            ended = true;
            break;
        }
        if (l.rfind("* ", 0) == 0) {
            p.epochs.push_back(l);
            p.records.emplace_back();
        } else if (!l.empty() && (l[0] == 'P' || l[0] == 'V') && !p.records.empty()) {
            // Columns 2 to 4 must name the table's own vehicle, since the merged file tells
            // objects apart by them alone.
            if (l.size() < 46 || l.substr(1, 3) != t.vehicle)
                Refuse("read", origin, static_cast<long>(k) + 1,
                       "a record of another vehicle than " + t.object + " or cut short before column 46", InvalidFormat);
            // A longer record could not carry the prediction mark in column 80 without losing
            // text.
            if (l.size() > 80)
                Refuse("read", origin, static_cast<long>(k) + 1, "a record longer than 80 columns", InvalidFormat);
            p.records.back().push_back(l);
        } else {
            Refuse("read", origin, static_cast<long>(k) + 1, "a line that is no epoch, P or V record", InvalidFormat);
        }
    }
    if (!ended) Refuse("read", origin, static_cast<long>(lines.size()), "the file ends without its EOF line", ReadPastEnd);
    if (p.epochs.empty()) Refuse("read", origin, 0, "no epoch line in the file", ReadPastEnd);
    p.frame = p.header[0].substr(46, 5);
    // Only the first %c line counts: column 4 gives the file type, columns 10 to 12 the time
    // system.
    for (const std::string& h : p.header)
        if (h.rfind("%c", 0) == 0) {
            if (h.size() < 12) Refuse("read", origin, 0, "the %c line is cut short before column 12", InvalidFormat);
            p.fileType = h.substr(3, 1);
            p.timeSystem = h.substr(9, 3);
            break;
        }
    if (p.timeSystem.empty()) Refuse("read", origin, 0, "no %c line with the time system", InvalidFormat);
    p.exponent = Sp3AccuracyExponent(t.sigma3d);
    return p;
}

}  // namespace

// Skips the two characters of the epoch mark; the length test keeps that start inside the text.
// Nothing is returned unless all six numbers convert.
std::optional<CalendarMs> CalendarOfEpochLine(const std::string& line) {
    int y, mo, d, h, mi;
    double s;
    if (line.size() < 3 || std::sscanf(line.c_str() + 2, "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &s) != 6)
        return std::nullopt;
    return FromFields(y, mo, d, h, mi, s);
}

// Text after the seconds is ignored, so a zone suffix neither fails nor shifts the time.
std::optional<CalendarMs> CalendarOfIso(const std::string& text) {
    int y, mo, d, h, mi;
    double s;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
    return FromFields(y, mo, d, h, mi, s);
}

CalendarMs CalendarOf(Mjd epoch) {
    const MillisecondEpoch e = RoundToMillisecond(epoch);
    // The millisecond is added to whole minutes, so it counts from the start of the minute and
    // includes the seconds.
    return CalendarMs{e.year * 10000LL + e.month * 100LL + e.day, (e.hour * 60LL + e.minute) * 60000LL + e.millisecond};
}

// The exponent n says that the deviation per coordinate is at most 2^n mm, taking the three
// coordinates as equal. For 0.05 m this is 50 / 1.732 = 28.9 mm, whose log2 of 4.85 rounds up to
// 5, or 32 mm. Known deviations give at least 1, even below a millimetre, because 0 means unknown.
int Sp3AccuracyExponent(std::optional<double> sigma3dMetres) {
    if (!sigma3dMetres || !std::isfinite(*sigma3dMetres) || *sigma3dMetres <= 0) return 0;
    const double perCoordinateMm = *sigma3dMetres * 1000.0 / std::sqrt(3.0);
    const int n = static_cast<int>(std::ceil(std::log2(perCoordinateMm)));
    return std::clamp(n, 1, 99);
}

MergedSp3 MergeSp3Tables(const std::vector<Sp3Table>& tables, const MergeProvenance& provenance) {
    if (tables.empty()) throw std::invalid_argument("MergeSp3Tables: no table");
    std::vector<TableParts> parts;
    parts.reserve(tables.size());
    // All tables are taken apart before any is compared, so a malformed one is reported ahead of a
    // mismatch.
    for (const Sp3Table& t : tables) parts.push_back(PartsOf(t));
    const TableParts& first = parts.front();
    MergedSp3 merged;
    for (const TableParts& t : parts) {
        auto refuse = [&](const std::string& what) {
            Refuse("merge", t.table->origin, 0,
                   what + " than " + first.table->origin +
                       ": the tables of one SP3 file share one grid, frame and time system",
                   InvalidFormat);
        };
        if (t.timeSystem != first.timeSystem) refuse("another time system (" + t.timeSystem + ")");
        if (t.frame != first.frame) refuse("another coordinate system ('" + t.frame + "')");
        // Epoch lines are compared as text, so the same instants written differently are refused.
        // This equality lets one index address the records of every table in the loop over the
        // epochs.
        if (t.header[0].substr(3, 37) != first.header[0].substr(3, 37) ||
            (t.header.size() > 1 && first.header.size() > 1 && t.header[1] != first.header[1]) ||
            t.epochs != first.epochs)
            refuse("another grid (start epoch, number of epochs or interval)");
        if (t.records.size() != t.epochs.size()) refuse("another grid");
        merged.mixed = merged.mixed || t.fileType != first.fileType;
    }
    std::vector<std::string>& out = merged.lines;
    out.push_back(first.header[0]);
    if (first.header.size() > 1) out.push_back(first.header[1]);
    const std::size_t n = parts.size();
    // Each line has room for 17 objects and at least five lines are written: 85 objects still fit
    // in five, 86 give (86 + 16) / 17 = 6.
    const std::size_t plusLines = std::max<std::size_t>(5, (n + 16) / 17);
    for (std::size_t line = 0; line < plusLines; ++line) {
        char b[16];
        std::string text;
        // The number of objects stands on the first line only; the others have blanks there, to
        // the same width of nine characters.
        if (line == 0) std::snprintf(b, sizeof b, "+  %3zu   ", n), text = b;
        else text = "+        ";
        for (std::size_t k = line * 17; k < line * 17 + 17; ++k) text += k < n ? parts[k].table->vehicle : "  0";
        out.push_back(text);
    }
    for (std::size_t line = 0; line < plusLines; ++line) {
        std::string text = "++       ";
        // Runs through the same slots as the vehicle list, so each exponent stands at the place of
        // its object.
        for (std::size_t k = line * 17; k < line * 17 + 17; ++k) {
            char b[8];
            std::snprintf(b, sizeof b, "%3d", k < n ? parts[k].exponent : 0);
            text += b;
        }
        out.push_back(text);
    }
    // The rest of the header of the first table: its %c, %f and %i lines
    // (the file type M when the systems mix), then comments of the product.
    for (std::size_t k = 2; k < first.header.size(); ++k) {
        const std::string& h = first.header[k];
        // The plus test drops both the vehicle and the accuracy lines of the first table, which
        // were rebuilt above for all objects. Its comments describe one object and are left out.
        if (h.empty() || h[0] == '+' || h.rfind("/*", 0) == 0) continue;
        out.push_back(h);
    }
    if (merged.mixed)
        for (std::string& h : out)
            if (h.rfind("%c", 0) == 0) {
                // Column 4 exists, because PartsOf has checked the length of the first %c line.
                h[3] = 'M';
                break;
            }
    out.push_back("/* orbits of " + std::to_string(n) + " objects restored by " + provenance.restoredBy +
                  ", merged by " + provenance.mergedBy);
    out.push_back("/* each object's records as in its own " + provenance.recordsOf + "; epochs " + first.timeSystem);
    out.push_back("/* column 80 P: a position after the last fitted observation of the object");
    out.push_back("/* accuracy exponents from the predicted deviation (0: unknown)");
    for (std::size_t e = 0; e < first.epochs.size(); ++e) {
        out.push_back(first.epochs[e]);
        const std::optional<CalendarMs> epoch = CalendarOfEpochLine(first.epochs[e]);
        if (!epoch)
            Refuse("read", first.table->origin, 0, "the epoch line '" + first.epochs[e] + "' does not read",
                   InvalidFormat);
        for (const TableParts& t : parts) {
            // An epoch equal to the last observation is not predicted, and a table without one
            // gets no marks. Nothing is converted here, so lastObservation must be in the time
            // system of the epoch lines.
            const bool predicted = t.table->lastObservation && *epoch > *t.table->lastObservation;
            for (const std::string& r : t.records[e]) {
                // Velocity records pass unchanged even at predicted epochs.
                if (r[0] == 'P' && predicted) {
                    // Column 80 of the record (at most 80 columns), blanks before it.
                    std::string line = r;
                    // Cuts as well as pads: a record of full 80 columns gives up its last
                    // character to the mark.
                    line.resize(79, ' ');
                    out.push_back(line + 'P');
                } else {
                    out.push_back(r);
                }
            }
        }
    }
    out.push_back("EOF");
    merged.objects = n;
    merged.epochs = first.epochs.size();
    return merged;
}

}  // namespace orbitlib
