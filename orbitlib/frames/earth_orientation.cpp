#include "orbitlib/frames/earth_orientation.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

OrientationValues EarthOrientationAt(const EarthOrientation& orientation, Mjd utc) {
    OrientationValues values;
    if (!orientation.found || orientation.lines.empty()) return values;
    const auto& lines = orientation.lines;
    // The first line whose date is after the epoch utc.
    const auto after = std::upper_bound(lines.begin(), lines.end(), utc,
                                        [](Mjd wantedUtc, const EarthOrientationLine& line) {
                                            return wantedUtc < line.referenceDate;
                                        });
    if (after != lines.begin() && after != lines.end()) {
        const EarthOrientationLine& a = *(after - 1);
        const EarthOrientationLine& b = *after;
        const Real f = (utc - a.referenceDate) / (b.referenceDate - a.referenceDate);
        const bool nearerA = utc - a.referenceDate <= b.referenceDate - utc;
        values.nearest = static_cast<std::size_t>((nearerA ? after - 1 : after) - lines.begin());
        values.distance = nearerA ? utc - a.referenceDate : b.referenceDate - utc;
        values.xp = a.xp + f * (b.xp - a.xp);
        values.yp = a.yp + f * (b.yp - a.yp);
        const Real leapA = TaiMinusUtcSeconds(a.referenceDate);
        const Real leapB = TaiMinusUtcSeconds(b.referenceDate);
        const Real seconds = (b.referenceDate - a.referenceDate) * SecondsPerDay;
        values.ut1Rate = ((b.ut1MinusUtc - leapB) - (a.ut1MinusUtc - leapA)) / seconds;
        if (leapA == leapB || utc == a.referenceDate) {
            values.ut1MinusUtc = a.ut1MinusUtc + f * (b.ut1MinusUtc - a.ut1MinusUtc);
        } else {
            // UT1 - UTC jumps by the leap second; UT1 - TAI runs smoothly.
            const Real ut1TaiA = a.ut1MinusUtc - leapA;
            const Real ut1TaiB = b.ut1MinusUtc - leapB;
            values.ut1MinusUtc = ut1TaiA + f * (ut1TaiB - ut1TaiA) + TaiMinusUtcSeconds(utc);
        }
        return values;
    }
    // Outside the table: the nearest line, carried with its LOD.
    const EarthOrientationLine& line = after == lines.begin() ? lines.front() : lines.back();
    values.nearest = after == lines.begin() ? 0 : lines.size() - 1;
    values.distance = std::fabs(utc - line.referenceDate);
    values.xp = line.xp;
    values.yp = line.yp;
    values.ut1MinusUtc = line.ut1MinusUtc - (utc - line.referenceDate) * line.lengthOfDay;
    values.ut1Rate = -line.lengthOfDay / SecondsPerDay;
    const Real leapLine = TaiMinusUtcSeconds(line.referenceDate);
    const Real leapEpoch = TaiMinusUtcSeconds(utc);
    if (leapEpoch != leapLine) values.ut1MinusUtc = values.ut1MinusUtc + (leapEpoch - leapLine);
    return values;
}

}  // namespace orbitlib
