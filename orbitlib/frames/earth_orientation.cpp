#include "orbitlib/frames/earth_orientation.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

OrientationValues EarthOrientationAt(const EarthOrientation& orientation, Mjd epoch) {
    OrientationValues values;
    if (!orientation.found || orientation.lines.empty()) return values;
    const auto& lines = orientation.lines;
    // The first line whose date is after the epoch.
    const auto after = std::upper_bound(lines.begin(), lines.end(), epoch,
                                        [](Mjd t, const EarthOrientationLine& line) { return t < line.referenceDate; });
    if (after != lines.begin() && after != lines.end()) {
        const EarthOrientationLine& a = *(after - 1);
        const EarthOrientationLine& b = *after;
        const Real f = (epoch - a.referenceDate) / (b.referenceDate - a.referenceDate);
        const bool nearerA = epoch - a.referenceDate <= b.referenceDate - epoch;
        values.nearest = static_cast<std::size_t>((nearerA ? after - 1 : after) - lines.begin());
        values.distance = nearerA ? epoch - a.referenceDate : b.referenceDate - epoch;
        values.xp = a.xp + f * (b.xp - a.xp);
        values.yp = a.yp + f * (b.yp - a.yp);
        const Real leapA = TaiMinusUtcSeconds(a.referenceDate);
        const Real leapB = TaiMinusUtcSeconds(b.referenceDate);
        if (leapA == leapB || epoch == a.referenceDate) {
            values.ut1MinusUtc = a.ut1MinusUtc + f * (b.ut1MinusUtc - a.ut1MinusUtc);
        } else {
            // UT1 - UTC jumps by the leap second; UT1 - TAI runs smoothly.
            const Real ut1TaiA = a.ut1MinusUtc - leapA;
            const Real ut1TaiB = b.ut1MinusUtc - leapB;
            values.ut1MinusUtc = ut1TaiA + f * (ut1TaiB - ut1TaiA) + TaiMinusUtcSeconds(epoch);
        }
        return values;
    }
    // Outside the table: the nearest line, carried with its LOD.
    const EarthOrientationLine& line = after == lines.begin() ? lines.front() : lines.back();
    values.nearest = after == lines.begin() ? 0 : lines.size() - 1;
    values.distance = std::fabs(epoch - line.referenceDate);
    values.xp = line.xp;
    values.yp = line.yp;
    values.ut1MinusUtc = line.ut1MinusUtc - (epoch - line.referenceDate) * line.lengthOfDay;
    const Real leapLine = TaiMinusUtcSeconds(line.referenceDate);
    const Real leapEpoch = TaiMinusUtcSeconds(epoch);
    if (leapEpoch != leapLine) values.ut1MinusUtc = values.ut1MinusUtc + (leapEpoch - leapLine);
    return values;
}

}  // namespace orbitlib
