#include "orbitlib/io/format.h"
#include "orbitlib/io/ephemeris_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/file_access.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

namespace {

// MJD of the start of GPS week 0, 1980-01-06.
inline constexpr long GpsWeekZeroMjd = GpsTimeStartDay;
// The SP3 mark of an absent clock or clock rate.
inline constexpr const char* Sp3AbsentClock = "999999.999999";
// Decimetres per kilometre: SP3 velocities are in dm/s.
inline constexpr Real DecimetresPerKilometre = 10000.0L;
// The header of an SP3 file lists at least five lines of vehicles and of
// accuracies, 17 per line, and at least four comment lines.
inline constexpr int Sp3VehicleLines = 5;
inline constexpr int Sp3CommentLines = 4;
inline constexpr std::size_t Sp3CommentLength = 77;
// Milliseconds of a day.
inline constexpr long long MillisecondsPerDay = 86400000LL;
// How far from a whole millisecond an epoch may lie, ms: the grid epochs
// come back from the scratch file with 10 decimals of a day (8.64e-3 ms).
inline constexpr Real EpochTolerance = 0.01L;

// A UTC epoch rounded to the millisecond: its day (MJD at 0 h) and the
// milliseconds of that day, up to 86400999 in the leap second of a day that
// ends with one (time_scales.h: such a day's fraction counts 86401 s).
struct DayMilliseconds {
    long long day = 0;
    long long ofDay = 0;
};

DayMilliseconds UtcMilliseconds(Mjd utc) {
    const long day = UtcDay(utc);
    if (!EndsWithLeapSecond(day)) {
        const long long total = std::llround(utc * static_cast<Real>(MillisecondsPerDay));
        const long long dayNumber = total / MillisecondsPerDay;
        return {dayNumber, total - dayNumber * MillisecondsPerDay};
    }
    const long long ofDay = std::llround(UtcSecondOfDay(utc) * 1000.0L);
    const long long length = MillisecondsPerDay + 1000;
    if (ofDay >= length) return {day + 1, ofDay - length};
    return {day, ofDay};
}

// A UTC epoch rounded to the millisecond on the scale of the labels: for
// UTC as UtcMilliseconds; for GPS time the rounded UTC moment moved by
// (TAI - UTC of its day) - 19 s, whole seconds from 1972 on (23:59:60.5 UTC
// of a day with TAI - UTC = 36 s is 00:00:17.5 GPS of the next day), so the
// labels of epochs on whole milliseconds of UTC are whole milliseconds of
// GPS time, and a GPS day has no 23:59:60.
DayMilliseconds ScaleMilliseconds(Mjd utc, TimeSystem system) {
    const DayMilliseconds rounded = UtcMilliseconds(utc);
    if (system == TimeSystem::Utc) return rounded;
    const long long taiMinusUtc = rounded.day >= FirstWholeSecondDay
                                      ? 1000LL * std::llround(TaiMinusUtcSeconds(static_cast<Real>(rounded.day)))
                                      : std::llround(TaiMinusUtcSeconds(utc) * 1000.0L);
    const long long total =
        rounded.day * MillisecondsPerDay + rounded.ofDay + taiMinusUtc - 1000LL * TaiMinusGpsSeconds;
    long long day = total / MillisecondsPerDay;
    if (total - day * MillisecondsPerDay < 0) --day;
    return {day, total - day * MillisecondsPerDay};
}

// The milliseconds of a UTC epoch that lie off the whole millisecond of
// UtcMilliseconds.
Real MillisecondRemainder(Mjd utc, const DayMilliseconds& rounded) {
    const long day = UtcDay(utc);
    const Real ofDay = EndsWithLeapSecond(day) ? UtcSecondOfDay(utc) * 1000.0L
                                               : (utc - static_cast<Real>(day)) * static_cast<Real>(MillisecondsPerDay);
    return ofDay + static_cast<Real>((day - rounded.day) * MillisecondsPerDay) - static_cast<Real>(rounded.ofDay);
}

// Elapsed milliseconds of a rounded UTC epoch since MJD 0 h of 1972-01-01
// on a scale without leap seconds: the leap seconds before its day count
// (TAI - UTC less its 10 s of 1972); before 1972 the plain count.
long long ElapsedMilliseconds(const DayMilliseconds& e) {
    long long total = e.day * MillisecondsPerDay + e.ofDay;
    if (e.day >= FirstWholeSecondDay)
        total += 1000LL * (std::llround(TaiMinusUtcSeconds(static_cast<Real>(e.day))) - 10);
    return total;
}

MillisecondEpoch FromMilliseconds(const DayMilliseconds& rounded) {
    const CalendarDate date = MjdToCalendar(static_cast<Real>(rounded.day));
    MillisecondEpoch e;
    e.year = date.year;
    e.month = date.month;
    e.day = date.day;
    if (rounded.ofDay >= MillisecondsPerDay) {
        // The leap second: 23:59:60.
        e.hour = 23;
        e.minute = 59;
        e.millisecond = static_cast<int>(rounded.ofDay - (MillisecondsPerDay - 60000LL));
        return e;
    }
    e.hour = static_cast<int>(rounded.ofDay / 3600000LL);
    e.minute = static_cast<int>((rounded.ofDay / 60000LL) % 60);
    e.millisecond = static_cast<int>(rounded.ofDay % 60000LL);
    return e;
}

std::string Sp3EpochFields(const MillisecondEpoch& e) {
    return Printed("%4d %2d %2d %2d %2d %11.8f", e.year, e.month, e.day, e.hour, e.minute, e.millisecond / 1000.0);
}

std::string Coordinate(Real value, int decimals) { return Printed("%.*Lf", decimals, value); }

// Appends a comma and the field to a CSV row.
void AddField(std::string& row, const std::string& field) {
    row += ',';
    row += field;
}

}  // namespace

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

MillisecondEpoch RoundToMillisecond(Mjd utc, TimeSystem system) {
    return FromMilliseconds(ScaleMilliseconds(utc, system));
}

std::string IsoUtc(Mjd utc) { return IsoEpoch(utc, TimeSystem::Utc); }

std::string IsoEpoch(Mjd utc, TimeSystem system) {
    const MillisecondEpoch e = RoundToMillisecond(utc, system);
    return Printed("%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", e.year, e.month, e.day, e.hour, e.minute,
                   e.millisecond / 1000, e.millisecond % 1000, system == TimeSystem::Utc ? "Z" : "");
}

Mjd EpochMjd(Mjd utc, TimeSystem system) { return system == TimeSystem::Utc ? utc : UtcToGps(utc); }

std::string EpochColumnNames(TimeSystem system) {
    return system == TimeSystem::Utc ? "utc,mjd_utc" : "gps,mjd_gps";
}

std::optional<std::string> Sp3VehicleId(std::string_view pattern) {
    std::string text = TrimField(pattern);
    if (text.size() == 4 && text[0] == 'P') text = text.substr(1);
    if (text.size() != 3) return std::nullopt;
    const bool system = text[0] >= 'A' && text[0] <= 'Z';
    const bool digits = text[1] >= '0' && text[1] <= '9' && text[2] >= '0' && text[2] <= '9';
    if (!system || !digits) return std::nullopt;
    return text;
}

std::string Sp3GridProblem(const std::vector<Mjd>& utcEpochs, TimeSystem system) {
    if (utcEpochs.empty()) return "no epoch";
    std::vector<long long> ms;
    ms.reserve(utcEpochs.size());
    for (const Mjd utc : utcEpochs) {
        const DayMilliseconds m = UtcMilliseconds(utc);
        if (std::fabs(MillisecondRemainder(utc, m)) > EpochTolerance)
            return "the epoch " + IsoEpoch(utc, system) + " is not on a whole millisecond";
        // The interval in elapsed time: a leap second is one of its seconds.
        ms.push_back(ElapsedMilliseconds(m));
    }
    if (ms.size() == 1) return {};
    const long long step = ms[1] - ms[0];
    for (std::size_t k = 1; k < ms.size(); ++k) {
        const long long d = ms[k] - ms[k - 1];
        if (d <= 0)
            return "the epoch " + IsoEpoch(utcEpochs[k], system) + " repeats or precedes the epoch before it";
        if (d != step)
            return Printed("the step from %s to %s is %.3f s, not the %.3f s of the first step: an SP3 file has "
                           "one epoch interval",
                           IsoEpoch(utcEpochs[k - 1], system).c_str(), IsoEpoch(utcEpochs[k], system).c_str(), d / 1000.0, step / 1000.0);
    }
    return {};
}

std::optional<std::string> Sp3CoordinateSystem(std::string_view firstLine) {
    if (firstLine.size() < 47) return std::nullopt;
    const std::string field = TrimField(firstLine.substr(46, 5));
    if (field.empty()) return std::nullopt;
    return field;
}

std::vector<std::string> Sp3Lines(const std::vector<EphemerisPoint>& points, const Sp3Description& description) {
    std::vector<std::string> lines;
    const TimeSystem system = description.timeSystem;
    // The interval in elapsed time; the first epoch, its GPS week and
    // seconds and its MJD as the epoch labels read (UTC or GPS time).
    const long long interval =
        points.size() > 1 ? ElapsedMilliseconds(UtcMilliseconds(points[1].epoch)) -
                                ElapsedMilliseconds(UtcMilliseconds(points.front().epoch))
                          : 0;
    const DayMilliseconds first = ScaleMilliseconds(points.front().epoch, system);
    const MillisecondEpoch start = FromMilliseconds(first);
    const long long day = first.day;
    const long long ofDay = first.ofDay;
    const long long week = (day - GpsWeekZeroMjd) / 7;
    const long long secondsOfWeek = ((day - GpsWeekZeroMjd) - 7 * week) * MillisecondsPerDay + ofDay;

    lines.push_back(Printed("#dV%s %7zu ORBIT %-5.5s FIT %-4.4s", Sp3EpochFields(start).c_str(), points.size(),
                            description.coordinateSystem.c_str(), description.agency.c_str()));
    lines.push_back(Printed("## %4lld %15.8f %14.8f %5lld %15.13f", week, secondsOfWeek / 1000.0, interval / 1000.0,
                            day, static_cast<double>(ofDay) / static_cast<double>(MillisecondsPerDay)));
    for (int k = 0; k < Sp3VehicleLines; ++k) {
        std::string line = k == 0 ? Printed("+  %3d   %-3.3s", 1, description.vehicleId.c_str()) : "+        ";
        while (line.size() < 60) line += "  0";
        lines.push_back(line);
    }
    for (int k = 0; k < Sp3VehicleLines; ++k) {
        std::string line = "++       ";
        while (line.size() < 60) line += "  0";
        lines.push_back(line);
    }
    const char fileType = description.vehicleId.empty() ? 'M' : description.vehicleId[0];
    const bool known = std::string_view("GRECJIL").find(fileType) != std::string_view::npos;
    lines.push_back(Printed("%%c %c  cc %s ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc", known ? fileType : 'M',
                            TimeSystemName(system)));
    lines.push_back("%c cc cc ccc ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc");
    lines.push_back("%f  0.0000000  0.000000000  0.00000000000  0.000000000000000");
    lines.push_back("%f  0.0000000  0.000000000  0.00000000000  0.000000000000000");
    lines.push_back("%i    0    0    0    0      0      0      0      0         0");
    lines.push_back("%i    0    0    0    0      0      0      0      0         0");
    std::vector<std::string> comments = description.comments;
    while (comments.size() < static_cast<std::size_t>(Sp3CommentLines)) comments.emplace_back();
    for (const std::string& comment : comments)
        lines.push_back(comment.empty() ? std::string("/*") : "/* " + comment.substr(0, Sp3CommentLength));

    for (const EphemerisPoint& p : points) {
        lines.push_back("*  " + Sp3EpochFields(RoundToMillisecond(p.epoch, system)));
        std::string position = "P" + description.vehicleId;
        std::string velocity = "V" + description.vehicleId;
        for (int k = 1; k <= 3; ++k) {
            position += Printed("%14.6Lf", p.trs.position(k));
            velocity += Printed("%14.6Lf", p.trs.velocity(k) * DecimetresPerKilometre);
        }
        lines.push_back(position + " " + Sp3AbsentClock);
        lines.push_back(velocity + " " + Sp3AbsentClock);
    }
    lines.push_back("EOF");
    return lines;
}

std::vector<std::string> EphemerisCsvLines(const std::vector<EphemerisPoint>& points,
                                           const std::vector<Real>& sigma3d, TimeSystem system) {
    const bool sigma = !sigma3d.empty();
    if (sigma && sigma3d.size() != points.size())
        throw std::invalid_argument("the deviations of the table differ in number from its points");
    std::vector<std::string> lines{
        EpochColumnNames(system) +
        ",crs_x_km,crs_y_km,crs_z_km,crs_vx_km_s,crs_vy_km_s,crs_vz_km_s,"
        "trs_x_km,trs_y_km,trs_z_km,trs_vx_km_s,trs_vy_km_s,trs_vz_km_s" +
        (sigma ? ",sigma_3d_m" : "")};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const EphemerisPoint& p = points[i];
        std::string row = IsoEpoch(p.epoch, system);
        AddField(row, Coordinate(EpochMjd(p.epoch, system), 11));
        for (const PositionVelocity* state : {&p.crs, &p.trs}) {
            for (int k = 1; k <= 3; ++k) AddField(row, Coordinate(state->position(k), 9));
            for (int k = 1; k <= 3; ++k) AddField(row, Coordinate(state->velocity(k), 12));
        }
        if (sigma) AddField(row, Coordinate(sigma3d[i], 4));
        lines.push_back(row);
    }
    return lines;
}

std::vector<std::string> ComparisonCsvLines(const std::vector<ComparisonPoint>& points,
                                            const std::vector<std::string>& files, TimeSystem system) {
    std::vector<std::string> lines{
        EpochColumnNames(system) + ",file,pred_x_km,pred_y_km,pred_z_km,obs_x_km,obs_y_km,obs_z_km,"
        "dx_m,dy_m,dz_m,radial_m,along_m,cross_m"};
    for (const ComparisonPoint& p : points) {
        const std::size_t index = static_cast<std::size_t>(p.file);
        std::string row = IsoEpoch(p.epoch, system);
        AddField(row, Coordinate(EpochMjd(p.epoch, system), 11));
        AddField(row, index < files.size() ? CsvField(files[index]) : std::string());
        for (int k = 1; k <= 3; ++k) AddField(row, Coordinate(p.predicted(k), 6));
        for (int k = 1; k <= 3; ++k) AddField(row, Coordinate(p.observed(k), 6));
        for (int k = 1; k <= 3; ++k)
            AddField(row, Coordinate((p.predicted(k) - p.observed(k)) * MetresPerKilometre, 3));
        for (int k = 1; k <= 3; ++k) AddField(row, Coordinate(p.radialAlongCross(k), 3));
        lines.push_back(row);
    }
    return lines;
}

std::vector<std::string> ResidualCsvLines(const FitResult& fit, TimeSystem system) {
    const bool editing = fit.options.editing;
    std::vector<std::string> lines{EpochColumnNames(system) + std::string(",point,x_before_m,y_before_m,z_before_m,x_after_m,y_after_m,"
                                               "z_after_m") +
                                   (editing ? ",edited" : "")};
    std::vector<const EditedEpoch*> editedAt(fit.observationEpochs.size(), nullptr);
    for (const EditedEpoch& e : fit.edited)
        if (e.index < editedAt.size()) editedAt[e.index] = &e;
    const auto& table = fit.lastSolution.table;
    for (std::size_t k = 0; k < table.size() && k < fit.observationEpochs.size(); ++k) {
        const ResidualRow& row = table[k];
        const Mjd utc = fit.observationEpochs[k];
        char text[256];
        std::snprintf(text, sizeof text, "%s,%.11Lf,%lld,%.4Lf,%.4Lf,%.4Lf,%.4Lf,%.4Lf,%.4Lf",
                      IsoEpoch(utc, system).c_str(), EpochMjd(utc, system), row.point, row.before(1), row.before(2), row.before(3),
                      row.after(1), row.after(2), row.after(3));
        lines.push_back(text);
        if (editing) {
            lines.back().push_back(',');
            if (editedAt[k]) lines.back().append(CsvField(editedAt[k]->reason));
        }
    }
    return lines;
}

void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines) {
    // A directory under the name would refuse the rename only after the
    // whole file has been written: it is refused first, as an open.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw IoError("open", path, 0, CodeReason(IoAccessDenied) + " (a directory, not a file)", IoAccessDenied);
    const std::string temporary = OutputTemporaryName(path, static_cast<long>(getpid()));
    TextWriter file(temporary, TextWriter::Mode::Create);
    try {
        for (const std::string& line : lines) file.WriteLine(line);
        file.Close();
    } catch (const IoError& error) {
        // The run fails with the write; the rest of the file is not wanted
        // (a temporary that cannot be removed is removed by the next run).
        if (file.IsOpen()) {
            try {
                file.Close();
            } catch (const IoError&) {
            }
        }
        unlink(temporary.c_str());
        throw IoError(error.Operation(), path, error.Line(), error.Reason(), error.Code());
    }
    // rename(2) replaces the name itself: a link under it is replaced, and
    // the file it led to is not touched.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int errnum = errno;
        unlink(temporary.c_str());
        throw FileError("rename", path, errnum);
    }
}

}  // namespace orbitlib
