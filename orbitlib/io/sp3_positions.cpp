#include "orbitlib/io/sp3_positions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/settings_file.h"

namespace orbitlib {

namespace {

bool ParseInteger16(std::string_view text, std::int16_t& value) {
    long long n = 0;
    if (!ParseInteger(text, n)) return false;
    if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max()) return false;
    value = static_cast<std::int16_t>(n);
    return true;
}

// The first field of a date and time that the calendar conversions do not
// serve, e.g. "month 13 is outside 1-12"; empty when every field is in range.
// Years are 1900-2099 or two-digit (0-99, which the conversion maps to
// 1985-2084); the second may be 60 (a leap second).
std::string MomentRangeProblem(const std::int16_t (&v)[6]) {
    struct Range {
        const char* name;
        int low;
        int high;
    };
    static constexpr Range ranges[6] = {{"year", 0, 2099},  {"month", 1, 12},  {"day", 1, 31},
                                        {"hour", 0, 23},    {"minute", 0, 59}, {"second", 0, 60}};
    for (int i = 0; i < 6; ++i) {
        const bool yearGap = i == 0 && v[0] >= 100 && v[0] < 1900;
        if (v[i] < ranges[i].low || v[i] > ranges[i].high || yearGap) {
            return std::string(ranges[i].name) + " " + std::to_string(v[i]) + " is outside " +
                   (i == 0 ? std::string("1900-2099 (or 0-99)")
                           : std::to_string(ranges[i].low) + "-" + std::to_string(ranges[i].high));
        }
    }
    return {};
}

// The days of a month of the Gregorian calendar.
int DaysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The four-digit year of a year field (two digits: 1985-2084).
int FullYear(int year) { return year < 85 ? year + 2000 : year < 100 ? year + 1900 : year; }

// A day beyond the end of its month, which the calendar would turn into a
// day of the next month without a word (2012-11-31 into 12-01); empty when
// the day is in its month.  The fields are in the ranges of
// MomentRangeProblem.
std::string DayProblem(const std::int16_t (&v)[6]) {
    const int year = FullYear(v[0]);
    if (v[2] <= DaysInMonth(year, v[1])) return {};
    return "day " + std::to_string(v[2]) + " is beyond the " + std::to_string(DaysInMonth(year, v[1])) +
           " days of month " + std::to_string(v[1]) + " of " + std::to_string(year);
}

// True for 23:59:60 of a day that ends with a leap second of UTC: the next
// day has TAI - UTC one second more.
bool IsLeapSecond(const std::int16_t (&v)[6]) {
    if (v[3] != 23 || v[4] != 59 || v[5] != 60) return false;
    const Real day = CalendarToMjd(v[2], v[1], v[0], 0, 0, 0.0L);
    return TaiMinusUtcSeconds(day + 1.0L) - TaiMinusUtcSeconds(day) == 1.0L;
}

// A UTC date and time that names no moment of UTC: a day beyond the end of
// its month, or the second 60 anywhere but at 23:59 of a day that ends with
// a leap second.  Empty when it names a real moment.
std::string UtcMomentProblem(const std::int16_t (&v)[6]) {
    if (std::string problem = DayProblem(v); !problem.empty()) return problem;
    if (v[5] == 60 && !IsLeapSecond(v))
        return "second 60 is a leap second, and " + std::to_string(FullYear(v[0])) + "-" + std::to_string(v[1]) +
               "-" + std::to_string(v[2]) + " " + std::to_string(v[3]) + ":" + std::to_string(v[4]) +
               " is not the last minute of a day that ends with one";
    return {};
}

// A date and time of an SP3 epoch line that names no moment of the time
// scale of the file; empty when it names one.  UTC and GLO (taken as UTC)
// have the leap seconds of UTC; an atomic scale has none, so its minutes
// hold the seconds 0-59 only.
std::string EpochMomentProblem(const std::int16_t (&v)[6], const Sp3TimeScale& scale) {
    if (std::string problem = MomentRangeProblem(v); !problem.empty()) return problem;
    if (!scale.atomic) return UtcMomentProblem(v);
    if (std::string problem = DayProblem(v); !problem.empty()) return problem;
    if (v[5] == 60)
        return "second 60 is outside 0-59: " + std::string(scale.name) + " time has no leap seconds";
    return {};
}

// Year, month, day, hour, minute and whole second of an epoch line; false
// when a field does not hold a 16-bit integer.
bool EpochFields(std::string_view line, std::int16_t (&v)[6]) {
    return ParseInteger16(FieldText(line, Sp3EpochYear), v[0]) &&
           ParseInteger16(FieldText(line, Sp3EpochMonth), v[1]) &&
           ParseInteger16(FieldText(line, Sp3EpochDay), v[2]) &&
           ParseInteger16(FieldText(line, Sp3EpochHour), v[3]) &&
           ParseInteger16(FieldText(line, Sp3EpochMinute), v[4]) &&
           ParseInteger16(FieldText(line, Sp3EpochSecond), v[5]);
}

// A coordinate of a position line: a number that the SP3 field (14
// characters, 6 decimals) can hold, so below 10^7 km in magnitude.  A larger
// one (only an exponent form fits the columns) is no satellite position, and
// it would not fit the columns of xyz.tmp either.
const std::string CoordinateNote = ": a number below 10000000 km in magnitude";
bool ParseCoordinate(std::string_view text, Real& value) {
    return ParseReal(text, value) && std::fabs(value) < Sp3CoordinateLimit;
}

// The last column of a field.
std::size_t LastColumn(Column column) { return static_cast<std::size_t>(column.start + column.width - 1); }

// The message of a position line that ends before the last column of Z: the
// line is cut short, and the coordinate it ends in (or before) would be read
// with digits missing.  Empty when the line holds all three coordinates.
std::string CutCoordinate(std::string_view line) {
    struct Field {
        const char* name;
        Column column;
    };
    static constexpr Field fields[3] = {{"X", Sp3PositionX}, {"Y", Sp3PositionY}, {"Z", Sp3PositionZ}};
    for (const Field& field : fields) {
        if (line.size() >= LastColumn(field.column)) continue;
        return std::string(field.name) + " of the position, columns " + std::to_string(field.column.start) + "-" +
               std::to_string(LastColumn(field.column)) + ": the line ends in column " + std::to_string(line.size()) +
               ", so the line is cut short";
    }
    return {};
}

// The bad-value mark that a coordinate holds (0.000000 or 999999.999999),
// named, or empty when every coordinate is a value.
std::string BadCoordinate(Real x, Real y, Real z) {
    const char* names[3] = {"X", "Y", "Z"};
    const Real values[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (values[k] == 0.0L) return std::string(names[k]) + " = 0.000000, the bad-value mark";
        if (std::fabs(std::fabs(values[k]) - Sp3BadCoordinate) < 5e-7L)
            return std::string(names[k]) + " = 999999.999999, the bad-value mark";
    }
    return {};
}

// The coordinate whose accuracy exponent marks its standard deviation as
// too large to be represented, named, or empty.
std::string UnusableAccuracy(std::string_view line) {
    struct Field {
        const char* name;
        Column column;
    };
    static constexpr Field fields[3] = {{"X", Sp3AccuracyX}, {"Y", Sp3AccuracyY}, {"Z", Sp3AccuracyZ}};
    for (const Field& field : fields) {
        if (line.size() < LastColumn(field.column)) continue;
        if (FieldText(line, field.column) == Sp3UnusableAccuracy)
            return std::string("accuracy exponent 99 of ") + field.name + " in columns " +
                   std::to_string(field.column.start) + "-" + std::to_string(LastColumn(field.column)) +
                   ": its standard deviation is too large to be represented";
    }
    return {};
}

bool IsEpochLine(std::string_view line) { return line.substr(0, Sp3EpochLineStart.size()) == Sp3EpochLineStart; }

// The last line of an SP3 file; what follows it is not read.
bool IsEndLine(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line == Sp3EndLine;
}

// Pos() of the pattern in the line: an empty pattern is found nowhere.
bool HoldsPattern(std::string_view line, std::string_view pattern) {
    return !pattern.empty() && line.find(pattern) != std::string_view::npos;
}

// The time scale of the epochs of an SP3 file, from its header lines up to
// the first epoch line, and where it was found, for the console.
struct HeaderTimeScale {
    Sp3TimeScale scale{};
    std::string source;
};

// Collects the header lines that tell the time scale while the reader looks
// for the first epoch line.
class Sp3HeaderReader {
public:
    void Take(const std::string& line, long lineNumber) {
        if (lineNumber == 1) first_ = line;
        if (timeLine_ == 0 && line.substr(0, Sp3TimeSystemLineStart.size()) == Sp3TimeSystemLineStart) {
            timeLine_ = lineNumber;
            timeText_ = std::string(FieldText(line, Sp3TimeSystemField));
        }
    }

    // The time scale; a header that states none of the known ones is refused
    // (code 106) naming the file, the line and the text.
    HeaderTimeScale TimeScale(const std::string& file) const {
        const Sp3TimeScale gps = *FindSp3TimeScale("GPS");
        const char version = first_.size() >= 2 && first_[0] == '#' ? first_[1] : '\0';
        if (version == 'a' || version == 'b')
            return {gps, std::string("SP3 version ") + version + " states none: GPS"};
        if (version != 'c' && version != 'd') {
            throw IoError("read", file, 1,
                          CodeReason(IoInvalidNumber) + " (the first line '" + Shortened(first_) +
                              "' is no SP3 header line of version a, b, c or d (#a, #b, #c, #d), so the time "
                              "system of the epochs is unknown)",
                          IoInvalidNumber);
        }
        if (timeLine_ == 0) return {gps, std::string("SP3 version ") + version + " without a %c line: GPS"};
        const std::optional<Sp3TimeScale> scale = FindSp3TimeScale(timeText_);
        if (!scale) {
            throw IoError("read", file, timeLine_,
                          CodeReason(IoInvalidNumber) + " (time system '" + timeText_ +
                              "' in columns 10-12 of the first %c line: none of GPS, GAL, QZS, IRN, BDT, TAI, UTC, "
                              "GLO or ccc)",
                          IoInvalidNumber);
        }
        const std::string where = "line " + std::to_string(timeLine_);
        if (timeText_ == Sp3TimeSystemPlaceholder) return {*scale, "ccc in " + where + ": GPS"};
        return {*scale, where};
    }

    // The number of epochs that line 1 announces (columns 33-39), or nothing
    // when those columns hold no integer.
    std::optional<long> AnnouncedEpochs() const {
        long long count = 0;
        if (!ParseInteger(FieldText(first_, Sp3EpochCountField), count) || count < 0) return std::nullopt;
        return static_cast<long>(count);
    }

private:
    static std::string Shortened(const std::string& line) {
        return line.size() > 20 ? line.substr(0, 20) + "..." : line;
    }
    std::string first_;
    long timeLine_ = 0;
    std::string timeText_;
};

// The whole-second moment of an epoch line on an atomic scale, as its own
// day and second of the day, and in UTC; nothing when the line gives no
// epoch or the moment lies before the whole leap seconds.
struct AtomicEpoch {
    long day = 0;
    long second = 0;
    UtcWholeSecond utc;
};

std::optional<AtomicEpoch> AtomicEpochOf(const std::int16_t (&v)[6], const Sp3TimeScale& scale) {
    if (!EpochMomentProblem(v, scale).empty()) return std::nullopt;
    AtomicEpoch epoch;
    epoch.day = static_cast<long>(CalendarToMjd(v[2], v[1], v[0], 0, 0, 0.0L));
    epoch.second = v[3] * 3600L + v[4] * 60L + v[5];
    const std::optional<UtcWholeSecond> utc = AtomicToUtc(epoch.day, epoch.second, scale.taiMinusScale);
    if (!utc) return std::nullopt;
    epoch.utc = *utc;
    return epoch;
}

std::optional<AtomicEpoch> AtomicEpochOf(std::string_view line, const Sp3TimeScale& scale) {
    std::int16_t v[6] = {};
    if (!EpochFields(line, v)) return std::nullopt;
    return AtomicEpochOf(v, scale);
}

// The UTC epoch of a date and time on an atomic scale: the whole seconds
// converted by AtomicToUtc, and the UTC date and time formed as
// UtcCalendarToMjd forms them (on a day that ends with a leap second, the
// fraction of 86401 s).  Nothing for a moment the scale does not name or
// one before 1972.
std::optional<Mjd> AtomicMomentToUtc(const std::int16_t (&v)[6], const Sp3TimeScale& scale) {
    const std::optional<AtomicEpoch> epoch = AtomicEpochOf(v, scale);
    if (!epoch) return std::nullopt;
    const UtcWholeSecond* utc = &epoch->utc;
    if (EndsWithLeapSecond(utc->day)) return UtcFromDaySecond(utc->day, static_cast<Real>(utc->second));
    const CalendarDate date = MjdToCalendar(static_cast<Real>(utc->day));
    const auto hour = static_cast<std::int16_t>(utc->second / 3600);
    const auto minute = static_cast<std::int16_t>(utc->second % 3600 / 60);
    return CalendarToMjd(date.day, date.month, date.year, hour, minute, static_cast<Real>(utc->second % 60));
}

// The console line that names the time scale of a file: on an atomic scale
// with UTC minus that scale at the first epoch.
std::string TimeScaleLine(const HeaderTimeScale& header, std::string_view firstEpochLine) {
    const std::string name(header.scale.name);
    std::string text = "time system of the epochs: " + name + " (" + header.source + ")";
    if (!header.scale.atomic) return text + (name == "UTC" ? "" : ", taken as UTC");
    const std::optional<AtomicEpoch> epoch = AtomicEpochOf(firstEpochLine, header.scale);
    if (!epoch) return text + ", converted to UTC";
    const long difference = (epoch->utc.day - epoch->day) * 86400L + epoch->utc.second - epoch->second;
    return text + ", converted to UTC: UTC = " + name + (difference < 0 ? " - " : " + ") +
           std::to_string(difference < 0 ? -difference : difference) + " s at the first epoch";
}

// The date and time of an epoch line as written, for messages.
std::string EpochText(std::string_view line) {
    std::string_view text = line.substr(Sp3EpochLineStart.size());
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// The first `count` blank-separated 16-bit integers of the last line read
// from the settings; the rest of the line is ignored.
std::vector<std::int16_t> SettingsIntegers(TextReader& settings, const std::string& line, std::size_t count,
                                           const std::string& what) {
    std::vector<std::int16_t> values;
    std::size_t i = 0;
    while (values.size() < count) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        std::int16_t value = 0;
        if (i == start || !ParseInteger16(std::string_view(line).substr(start, i - start), value))
            settings.FailNumber(what);
        values.push_back(value);
    }
    return values;
}

Mjd SettingsMoment(TextReader& settings, const std::string& what, TimeSystem system) {
    const std::string line = ReadSettingsLine(settings);
    const std::string fields = what + ": year month day hour minute second";
    const auto v = SettingsIntegers(settings, line, 6, fields);
    const std::int16_t moment[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    if (const std::string problem = MomentRangeProblem(moment); !problem.empty())
        settings.FailNumber(fields + ": " + problem);
    if (system == TimeSystem::Gps) {
        // A moment of GPS time: no leap seconds, and none before the scale
        // began.  Its UTC epoch is formed as that of a GPS epoch line of an
        // SP3 file, so a grid given in GPS time has the bits of the same
        // grid given in UTC.
        const Sp3TimeScale& gps = Sp3TimeScales[0];
        if (const std::string problem = EpochMomentProblem(moment, gps); !problem.empty())
            settings.FailNumber(fields + " (GPS time): " + problem);
        if (CalendarToMjd(v[2], v[1], v[0], 0, 0, 0.0L) < static_cast<Real>(GpsTimeStartDay))
            settings.FailNumber(fields + " (GPS time): " + std::to_string(FullYear(v[0])) + "-" +
                                std::to_string(v[1]) + "-" + std::to_string(v[2]) +
                                " is before 1980-01-06, the start of GPS time");
        const std::optional<Mjd> utc = AtomicMomentToUtc(moment, gps);
        if (!utc) settings.FailNumber(fields + " (GPS time): the moment has no UTC epoch");
        return *utc;
    }
    if (const std::string problem = UtcMomentProblem(moment); !problem.empty())
        settings.FailNumber(fields + ": " + problem);
    // 23:59:60 is the leap second of a day of 86401 s, as in an SP3 epoch.
    return UtcCalendarToMjd(v[2], v[1], v[0], v[3], v[4], static_cast<Real>(v[5]));
}

}  // namespace

std::optional<Sp3TimeScale> FindSp3TimeScale(std::string_view text) {
    if (text == Sp3TimeSystemPlaceholder) text = "GPS";
    for (const Sp3TimeScale& scale : Sp3TimeScales)
        if (scale.name == text) return scale;
    return std::nullopt;
}

std::optional<Mjd> EpochLineToMjd(std::string_view line) {
    std::int16_t v[6] = {};
    if (!EpochFields(line, v) || !MomentRangeProblem(v).empty() || !UtcMomentProblem(v).empty())
        return std::nullopt;
    // 23:59:60 (UTC only): the leap second of a day of 86401 s.
    if (v[5] == 60) return UtcCalendarToMjd(v[2], v[1], v[0], v[3], v[4], static_cast<Real>(v[5]));
    return CalendarToMjd(v[2], v[1], v[0], v[3], v[4], static_cast<Real>(v[5]));
}

std::optional<Mjd> EpochLineToUtc(std::string_view line, const Sp3TimeScale& scale) {
    if (!scale.atomic) {
        std::int16_t v[6] = {};
        if (!EpochFields(line, v) || !MomentRangeProblem(v).empty() || !UtcMomentProblem(v).empty())
            return std::nullopt;
        // On a day that ends with a leap second the fraction counts 86401 s.
        return UtcCalendarToMjd(v[2], v[1], v[0], v[3], v[4], static_cast<Real>(v[5]));
    }
    std::int16_t v[6] = {};
    if (!EpochFields(line, v)) return std::nullopt;
    // 23:59:60 (second 86400) and every other second of a day that ends
    // with a leap second: the fraction of 86401 s.
    return AtomicMomentToUtc(v, scale);
}

Sp3Positions ReadSp3Positions(TextReader& sp3, std::string_view pattern, Sp3Observer* observer) {
    Sp3Observer silent;
    Sp3Observer& seen = observer != nullptr ? *observer : silent;
    const std::string object(pattern);
    Sp3Positions result;
    result.file = sp3.Path();
    std::string line;
    bool epochFound = false;
    bool endLineRead = false;
    Sp3HeaderReader header;
    while (!sp3.AtEnd()) {
        line = sp3.ReadLine();
        if (IsEpochLine(line)) {
            epochFound = true;
            break;
        }
        if (IsEndLine(line)) break;
        header.Take(line, sp3.LineNumber());
    }
    if (!epochFound)
        throw IoError("read", sp3.Path(), 0,
                      "no epoch line (a line beginning with \"* \") in the file" + sp3.LineEndNote(), IoReadPastEnd);
    if (sp3.LineNumber() == 1) header.Take(line, 1);
    const HeaderTimeScale timeScale = header.TimeScale(sp3.Path());
    result.timeScale = timeScale.scale;
    result.timeScaleNote = TimeScaleLine(timeScale, line);
    seen.TimeScaleRead(result);

    for (;;) {
        const std::optional<Mjd> epoch = EpochLineToUtc(line, timeScale.scale);
        if (!epoch) {
            std::int16_t v[6] = {};
            if (!EpochFields(line, v))
                sp3.FailNumber("date and time of the epoch line: year, month, day, hour, minute and whole "
                               "second in columns 4-7, 9-10, 12-13, 15-16, 18-19 and 21-22");
            if (const std::string problem = EpochMomentProblem(v, timeScale.scale); !problem.empty())
                sp3.FailNumber("date and time of the epoch line: " + problem);
            sp3.FailNumber("date and time of the epoch line: an epoch in " + std::string(timeScale.scale.name) +
                           " before 1972, where TAI - UTC is no whole number of seconds");
        }
        if (line.size() < LastColumn(Sp3EpochSecond)) {
            sp3.FailNumber("date and time of the epoch line: the line ends in column " + std::to_string(line.size()) +
                           ", inside the whole second (columns 21-22): the line is cut short");
        }
        Sp3Epoch& current = result.epochs.emplace_back();
        current.line = line;
        current.lineNumber = sp3.LineNumber();
        current.utc = *epoch;
        seen.EpochRead(current);
        const std::string epochText = EpochText(line);

        bool nextEpoch = false;
        while (!sp3.AtEnd()) {
            line = sp3.ReadLine();
            if (IsEndLine(line)) {
                endLineRead = true;
                break;
            }
            if (HoldsPattern(line, object)) {
                if (current.position) {
                    throw IoError("read", sp3.Path(), sp3.LineNumber(),
                                  "two positions of the object at the epoch " + epochText + ": lines " +
                                      std::to_string(current.position->lineNumber) + " and " +
                                      std::to_string(sp3.LineNumber()) + " both hold the pattern '" + object +
                                      "'; give a pattern that only the position lines of one vehicle hold "
                                      "(e.g. PE11, not E11 or PE1)" + sp3.LineEndNote(),
                                  IoInvalidNumber);
                }
                seen.PositionLineRead(line);
                if (const std::string cut = CutCoordinate(line); !cut.empty()) sp3.FailNumber(cut);
                Real x = 0.0L, y = 0.0L, z = 0.0L;
                if (!ParseCoordinate(FieldText(line, Sp3PositionX), x))
                    sp3.FailNumber("X of the position, columns 5-18" + CoordinateNote);
                if (!ParseCoordinate(FieldText(line, Sp3PositionY), y))
                    sp3.FailNumber("Y of the position, columns 19-32" + CoordinateNote);
                if (!ParseCoordinate(FieldText(line, Sp3PositionZ), z))
                    sp3.FailNumber("Z of the position, columns 33-46" + CoordinateNote);
                Sp3Position& position = current.position.emplace();
                position.line = line;
                position.lineNumber = sp3.LineNumber();
                position.position = Vector3(x, y, z);
                position.missing = x == 0.0L && y == 0.0L && z == 0.0L;
                const std::string where = " in line " + std::to_string(sp3.LineNumber());
                if (position.missing) {
                    position.note = "note: no position at epoch " + epochText + " (X = Y = Z = 0" + where +
                                    "): skipped";
                } else if (const std::string bad = BadCoordinate(x, y, z); !bad.empty()) {
                    position.missing = true;
                    position.note = "note: no position at epoch " + epochText + " (" + bad + where + "): skipped";
                } else if (const std::string unusable = UnusableAccuracy(line); !unusable.empty()) {
                    position.missing = true;
                    position.note = "note: no usable position at epoch " + epochText + " (" + unusable + where +
                                    "): skipped";
                }
                position.manoeuvre = line.size() >= Sp3ManoeuvreColumn && line[Sp3ManoeuvreColumn - 1] == 'M';
                position.predicted =
                    line.size() >= Sp3OrbitPredictionColumn && line[Sp3OrbitPredictionColumn - 1] == 'P';
                seen.PositionRead(current);
            }
            if (IsEpochLine(line)) {
                nextEpoch = true;
                break;
            }
        }
        if (!nextEpoch || sp3.AtEnd()) break;
    }
    const std::optional<long> announced = header.AnnouncedEpochs();
    if (!endLineRead && announced && *announced > static_cast<long>(result.epochs.size())) {
        throw IoError("read", sp3.Path(), sp3.LineNumber(),
                      CodeReason(IoReadPastEnd) + " (the file ends without its EOF line after " +
                          std::to_string(result.epochs.size()) + " of the " + std::to_string(*announced) +
                          " epochs that line 1 announces in columns 33-39: the file is cut short; fetch it again, "
                          "or end a file shortened on purpose with the line EOF)" +
                          sp3.LineEndNote(),
                      IoReadPastEnd);
    }
    return result;
}

Sp3Positions ReadSp3Positions(std::istream& in, const std::string& name, std::string_view pattern) {
    TextReader sp3(in, name);
    return ReadSp3Positions(sp3, pattern);
}

TimeGrid ReadTimeGrid(TextReader& settings, TimeSystem system) {
    TimeGrid grid;
    grid.begin = SettingsMoment(settings, "begin of the grid", system);
    grid.end = SettingsMoment(settings, "end of the grid", system);
    // A grid runs forward from its begin: an end before it (the lines
    // swapped, a day or month mistyped) would give the begin alone.
    if (grid.end < grid.begin) {
        throw IoError("read", settings.Path(), settings.LineNumber(),
                      "the end of the grid, " + IsoEpoch(grid.end, system).substr(0, 19) + ", is before its begin, " +
                          IsoEpoch(grid.begin, system).substr(0, 19) + " (line " + std::to_string(settings.LineNumber() - 1) +
                          "): give the begin first, then an end not before it",
                      IoInvalidNumber);
    }
    if (grid.end - grid.begin > GridSpanLimit) {
        throw IoError("read", settings.Path(), settings.LineNumber(),
                      "the end of the grid lies more than " + std::to_string(static_cast<int>(GridSpanLimit)) +
                          " days after its begin: a grid spans at most a year",
                      IoInvalidNumber);
    }
    const std::string stepLine = ReadSettingsLine(settings);
    const std::int16_t step = SettingsIntegers(settings, stepLine, 1, "step of the grid in seconds")[0];
    if (step <= 0) {
        throw IoError("read", settings.Path(), settings.LineNumber(),
                      "grid step of " + std::to_string(step) + " s: the step must be at least 1 s",
                      IoInvalidNumber);
    }
    grid.stepSeconds = step;
    return grid;
}

TimeGrid ReadTimeGrid(std::istream& in, const std::string& name, TimeSystem system) {
    TextReader settings(in, name);
    return ReadTimeGrid(settings, system);
}

}  // namespace orbitlib
