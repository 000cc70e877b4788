#include "orbitlib/frames/time_scales.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"

namespace orbitlib {

namespace {

// Every date of the table is an MJD of UTC.
// Before 1956: TT - UTC rises linearly from 0 at 1900-01-01 to the first node.
inline constexpr long double EarlyOriginMjd = 15020.0L;     // 1900-01-01
inline constexpr long double EarlyEndMjd = 35473.0L;        // 1956-01-01
inline constexpr long double EarlyEndSeconds = 31.34L;
// From 1962 on the table is a list of steps of the UTC leap-second history.
inline constexpr long double FirstStepMjd = 37665.0L;       // 1962-01-01

// 1956-1962: TT - UTC interpolated linearly between nodes.
struct TtMinusUtcNode {
    long double mjd;      // UTC
    long double seconds;
};

inline constexpr TtMinusUtcNode TtMinusUtcNodes[] = {
    {35473.0L, 31.34L},  // 1956-01-01
    {35747.0L, 31.56L},  // 1956-10-01
    {36112.0L, 32.0L},   // 1957-10-01
    {36477.0L, 32.52L},  // 1958-10-01
    {36842.0L, 33.0L},   // 1959-10-01
    {37208.0L, 33.45L},  // 1960-10-01
    {37665.0L, 33.99L},  // 1962-01-01
};
static_assert(std::size(TtMinusUtcNodes) == 7, "seven interpolation nodes 1956-1962");

// From 1962: for start <= utc < next start, TT - UTC = offset + (utc - reference) rate
// seconds, i.e. TAI - UTC of the leap-second history plus 32.184 s.  The last
// row holds for every later date.
struct TtMinusUtcStep {
    long double start;      // MJD (UTC) from which the row holds
    long double offset;     // s
    long double rate;       // s/day
    long double reference;  // MJD (UTC) of the drift origin
};

inline constexpr TtMinusUtcStep TtMinusUtcSteps[] = {
    {37665.0L, 34.029858L, 0.0011232L, 37665.0L},  // 1962-01-01
    {38334.0L, 34.129858L, 0.0011232L, 37665.0L},  // 1963-11-01
    {38395.0L, 35.42413L, 0.001296L, 38761.0L},    // 1964-01-01
    {38486.0L, 35.52413L, 0.001296L, 38761.0L},    // 1964-04-01
    {38639.0L, 35.62413L, 0.001296L, 38761.0L},    // 1964-09-01
    {38761.0L, 35.72413L, 0.001296L, 38761.0L},    // 1965-01-01
    {38820.0L, 35.82413L, 0.001296L, 38761.0L},    // 1965-03-01
    {38942.0L, 35.92413L, 0.001296L, 38761.0L},    // 1965-07-01
    {39004.0L, 36.02413L, 0.001296L, 38761.0L},    // 1965-09-01
    {39126.0L, 36.49717L, 0.002592L, 39126.0L},    // 1966-01-01
    {39887.0L, 36.39717L, 0.002592L, 39126.0L},    // 1968-02-01
    {41317.0L, 42.184L, 0.0L, 41317.0L},           // 1972-01-01
    {41499.0L, 43.184L, 0.0L, 41499.0L},           // 1972-07-01
    {41683.0L, 44.184L, 0.0L, 41683.0L},           // 1973-01-01
    {42048.0L, 45.184L, 0.0L, 42048.0L},           // 1974-01-01
    {42413.0L, 46.184L, 0.0L, 42413.0L},           // 1975-01-01
    {42778.0L, 47.184L, 0.0L, 42778.0L},           // 1976-01-01
    {43144.0L, 48.184L, 0.0L, 43144.0L},           // 1977-01-01
    {43509.0L, 49.184L, 0.0L, 43509.0L},           // 1978-01-01
    {43874.0L, 50.184L, 0.0L, 43874.0L},           // 1979-01-01
    {44239.0L, 51.184L, 0.0L, 44239.0L},           // 1980-01-01
    {44786.0L, 52.184L, 0.0L, 44786.0L},           // 1981-07-01
    {45151.0L, 53.184L, 0.0L, 45151.0L},           // 1982-07-01
    {45516.0L, 54.184L, 0.0L, 45516.0L},           // 1983-07-01
    {46247.0L, 55.184L, 0.0L, 46247.0L},           // 1985-07-01
    {47161.0L, 56.184L, 0.0L, 47161.0L},           // 1988-01-01
    {47892.0L, 57.184L, 0.0L, 47892.0L},           // 1990-01-01
    {48257.0L, 58.184L, 0.0L, 48257.0L},           // 1991-01-01
    {48804.0L, 59.184L, 0.0L, 48804.0L},           // 1992-07-01
    {49169.0L, 60.184L, 0.0L, 49169.0L},           // 1993-07-01
    {49534.0L, 61.184L, 0.0L, 49534.0L},           // 1994-07-01
    {50083.0L, 62.184L, 0.0L, 50083.0L},           // 1996-01-01
    {50630.0L, 63.184L, 0.0L, 50630.0L},           // 1997-07-01
    {51179.0L, 64.184L, 0.0L, 51179.0L},           // 1999-01-01
    {53736.0L, 65.184L, 0.0L, 53736.0L},           // 2006-01-01
    {54832.0L, 66.184L, 0.0L, 54832.0L},           // 2009-01-01
    {56109.0L, 67.184L, 0.0L, 56109.0L},           // 2012-07-01
    {57204.0L, 68.184L, 0.0L, 57204.0L},           // 2015-07-01
    {57754.0L, 69.184L, 0.0L, 57754.0L},           // 2017-01-01
};
static_assert(std::size(TtMinusUtcSteps) == 39, "leap-second history 1962-2017");

// TT - TAI, s.
inline constexpr long double TtMinusTai = 32.184L;

inline constexpr long double TdbAmplitude = 0.001658L;             // s
inline constexpr long double TdbEccentricityTerm = 0.0167L;
inline constexpr long double EarthMeanAnomalyAtJ2000 = 357.528L;   // degrees
inline constexpr long double EarthMeanAnomalyRate = 35999.05L;     // degrees per Julian century

// TT - UTC in seconds at the UTC epoch utc.
Real TtMinusUtcSeconds(Mjd utc) {
    if (utc < FirstStepMjd) {
        if (utc < EarlyEndMjd)
            return (utc - EarlyOriginMjd) * EarlyEndSeconds / (EarlyEndMjd - EarlyOriginMjd);
        for (std::size_t i = 0; i + 1 < std::size(TtMinusUtcNodes); ++i) {
            const TtMinusUtcNode& a = TtMinusUtcNodes[i];
            const TtMinusUtcNode& b = TtMinusUtcNodes[i + 1];
            if (a.mjd <= utc && utc < b.mjd)
                return a.seconds + (utc - a.mjd) / (b.mjd - a.mjd) * (b.seconds - a.seconds);
        }
    } else {
        // The last row whose start is not later than utc.
        for (std::size_t i = std::size(TtMinusUtcSteps); i-- > 0;) {
            const TtMinusUtcStep& row = TtMinusUtcSteps[i];
            if (row.start <= utc) return row.offset + (utc - row.reference) * row.rate;
        }
    }
    // Only an epoch that is not a number gets here.
    return std::numeric_limits<Real>::quiet_NaN();
}

}  // namespace

Mjd UtcToTt(Mjd utc, Real& difference) {
    const long day = UtcDay(utc);
    if (EndsWithLeapSecond(day)) {
        // The stretched fraction f stands for 86401 f s: f s more than the
        // MJD says.
        difference = (TtMinusUtcSeconds(utc) + (utc - static_cast<Real>(day))) / SecondsPerDay;
        return utc + difference;
    }
    difference = TtMinusUtcSeconds(utc) / SecondsPerDay;
    return utc + difference;
}

Mjd UtcToTt(Mjd utc) {
    Real difference = 0.0L;
    return UtcToTt(utc, difference);
}

Real TaiMinusUtcSeconds(Mjd utc) {
    // A row of whole leap seconds holds TAI - UTC + 32.184 s in extended
    // precision; the whole seconds are taken by rounding, so the value is
    // exact and differences of two epochs are whole seconds.
    if (utc >= static_cast<Real>(FirstWholeSecondDay)) return std::round(TtMinusUtcSeconds(utc) - TtMinusTai);
    return TtMinusUtcSeconds(utc) - TtMinusTai;
}

std::optional<UtcWholeSecond> AtomicToUtc(long day, long second, long offset) {
    constexpr long secondsPerDay = 86400;
    const long tai = day * secondsPerDay + second + offset;  // TAI in seconds from MJD 0
    // The rows of whole leap seconds, the latest first: the first row whose
    // start the UTC moment reaches is the one in force.
    for (std::size_t i = std::size(TtMinusUtcSteps); i-- > 0;) {
        const TtMinusUtcStep& row = TtMinusUtcSteps[i];
        if (row.start < static_cast<Real>(FirstWholeSecondDay)) break;
        const long start = static_cast<long>(row.start);
        const long taiMinusUtc = std::lround(row.offset - TtMinusTai);
        const long utc = tai - taiMinusUtc;
        if (utc < start * secondsPerDay) continue;
        // The row after this one did not hold, so its TAI - UTC (one more)
        // puts the moment before its start: the moment is the leap second
        // at the end of the day before.
        if (i + 1 < std::size(TtMinusUtcSteps)) {
            const long next = static_cast<long>(TtMinusUtcSteps[i + 1].start);
            if (utc >= next * secondsPerDay) return UtcWholeSecond{next - 1, secondsPerDay};
        }
        return UtcWholeSecond{utc / secondsPerDay, utc % secondsPerDay};
    }
    return std::nullopt;
}

long UtcDay(Mjd utc) {
    // No day number for an epoch that is none (a damaged input: not finite,
    // or a billion days away); day 0 ends with no leap second, so such an
    // epoch takes the plain path and stays what it is for its caller to
    // refuse.
    if (!(std::fabs(utc) < 1e9L)) return 0;
    return static_cast<long>(std::floor(utc));
}

bool EndsWithLeapSecond(long day) {
    if (day < FirstWholeSecondDay) return false;
    // Every step of the whole-second rows is one second up, at 0 h UTC of
    // the row's start: the day before it ends with the leap second.
    for (const TtMinusUtcStep& row : TtMinusUtcSteps)
        if (row.start > static_cast<Real>(FirstWholeSecondDay) && static_cast<long>(row.start) == day + 1) return true;
    return false;
}

Real UtcDaySeconds(long day) { return EndsWithLeapSecond(day) ? SecondsPerDay + 1.0L : SecondsPerDay; }

Mjd UtcFromDaySecond(long day, Real second) { return static_cast<Real>(day) + second / UtcDaySeconds(day); }

Real UtcSecondOfDay(Mjd utc) {
    const long day = UtcDay(utc);
    return (utc - static_cast<Real>(day)) * UtcDaySeconds(day);
}

Mjd UtcAsDays(Mjd utc) {
    const long day = UtcDay(utc);
    if (!EndsWithLeapSecond(day)) return utc;
    return static_cast<Real>(day) + (utc - static_cast<Real>(day)) * (SecondsPerDay + 1.0L) / SecondsPerDay;
}

Mjd UtcToTai(Mjd utc) {
    if (utc < static_cast<Real>(FirstWholeSecondDay)) return utc + TaiMinusUtcSeconds(utc) / SecondsPerDay;
    const long day = UtcDay(utc);
    const Real second = UtcSecondOfDay(utc);
    return static_cast<Real>(day) + (second + TaiMinusUtcSeconds(static_cast<Real>(day))) / SecondsPerDay;
}

Mjd TaiToUtc(Mjd tai) {
    const Real firstWholeSecondTai =
        static_cast<Real>(FirstWholeSecondDay) + TaiMinusUtcSeconds(static_cast<Real>(FirstWholeSecondDay)) / SecondsPerDay;
    if (tai < firstWholeSecondTai) {
        // The drift rates are below 3e-8: two corrections reach the bits.
        Mjd utc = tai - TaiMinusUtcSeconds(tai) / SecondsPerDay;
        for (int k = 0; k < 2; ++k) utc = tai - TaiMinusUtcSeconds(utc) / SecondsPerDay;
        return utc;
    }
    // The UTC day whose seconds, TAI less that day's TAI - UTC, hold the
    // moment: the TAI day or one next to it.
    long day = static_cast<long>(std::floor(tai));
    for (int k = 0; k < 4; ++k) {
        const Real second = (tai - static_cast<Real>(day)) * SecondsPerDay - TaiMinusUtcSeconds(static_cast<Real>(day));
        if (second < 0.0L) {
            --day;
            continue;
        }
        if (second >= UtcDaySeconds(day)) {
            ++day;
            continue;
        }
        return UtcFromDaySecond(day, second);
    }
    // Only a moment that is not a number gets here.
    return std::numeric_limits<Real>::quiet_NaN();
}

UtcClock::UtcClock(Mjd startUtc) {
    // Before 1962 the table holds no UTC (a ramp of TT - UT): the clock
    // stays the identity there.
    if (startUtc < FirstStepMjd) return;
    taiOffset_ = TaiMinusUtcSeconds(startUtc) / SecondsPerDay;
    const long day = UtcDay(startUtc);
    if (startUtc < static_cast<Real>(FirstWholeSecondDay) || EndsWithLeapSecond(day)) {
        // Every reading through TAI.
        plainFrom_ = plainUntil_ = 0.0L;
        return;
    }
    // The reading is UTC itself from the start's 0 h (same TAI - UTC) to
    // the 0 h of the next day that ends with a leap second (whose fraction
    // is stretched).
    plainFrom_ = static_cast<Real>(day);
    plainUntil_ = std::numeric_limits<Mjd>::infinity();
    for (const TtMinusUtcStep& row : TtMinusUtcSteps)
        if (row.start > static_cast<Real>(day + 1)) {
            plainUntil_ = row.start - 1.0L;
            break;
        }
}

const char* TimeSystemName(TimeSystem system) { return system == TimeSystem::Gps ? "GPS" : "UTC"; }

Mjd UtcToGps(Mjd utc) { return UtcToTai(utc) - static_cast<Real>(TaiMinusGpsSeconds) / SecondsPerDay; }

Mjd UtcClock::ToUtcThroughTai(Mjd u) const { return TaiToUtc(u + taiOffset_); }

Mjd UtcClock::FromUtcThroughTai(Mjd utc) const { return UtcToTai(utc) - taiOffset_; }

Mjd TtToTdb(Mjd tt) {
    const Real t = (tt - J2000) / DaysPerJulianCentury;
    const Real g = (EarthMeanAnomalyRate * t + EarthMeanAnomalyAtJ2000) * DegreeToRadianAsWritten;
    return tt + TdbAmplitude * Sin(g + TdbEccentricityTerm * Sin(g)) / SecondsPerDay;
}

}  // namespace orbitlib
