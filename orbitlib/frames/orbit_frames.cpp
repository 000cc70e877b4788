#include "orbitlib/frames/orbit_frames.h"

#include "orbitlib/core/constants.h"

namespace orbitlib {

namespace {

}  // namespace

TerrestrialRotationRate RotationAndRate(Mjd utc, Real xp, Real yp, Real dut, Real ut1Rate) {
    const Real h = RotationRateStep;
    // UT1 - UTC one step of the difference on (0 when it is held).
    const Real step = ut1Rate * h * SecondsPerDay;
    TerrestrialRotationRate m;
    m.rotation = CrsToTrsMatrixWithPole(utc, xp, yp, dut).matrix;
    const Matrix3 ahead1 = CrsToTrsMatrixWithPole(utc + h, xp, yp, dut + step).matrix;
    const Matrix3 behind1 = CrsToTrsMatrixWithPole(utc - h, xp, yp, dut - step).matrix;
    const Matrix3 ahead2 = CrsToTrsMatrixWithPole(utc + 2.0L * h, xp, yp, dut + 2.0L * step).matrix;
    const Matrix3 behind2 = CrsToTrsMatrixWithPole(utc - 2.0L * h, xp, yp, dut - 2.0L * step).matrix;
    const Real perSecond = 1.0L / (12.0L * h * SecondsPerDay);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m.rate(i, j) = (8.0L * (ahead1(i, j) - behind1(i, j)) - (ahead2(i, j) - behind2(i, j))) * perSecond;
    return m;
}

PositionVelocity CrsToTrsState(const TerrestrialRotationRate& m, const PositionVelocity& crs) {
    PositionVelocity trs;
    // CrsToTrs of the position is M times it.
    trs.position = MatrixTimesVector(m.rotation, crs.position);
    trs.velocity = MatrixTimesVector(m.rotation, crs.velocity) + MatrixTimesVector(m.rate, crs.position);
    return trs;
}

PositionVelocity CrsToTrsState(Mjd utc, Real xp, Real yp, Real dut, const PositionVelocity& crs, Real ut1Rate) {
    return CrsToTrsState(RotationAndRate(utc, xp, yp, dut, ut1Rate), crs);
}

Vector3 RadialAlongCross(const Vector3& position, const Vector3& velocity, const Vector3& difference) {
    const Vector3 radial = (1.0L / Norm(position)) * position;
    const Vector3 normal = Cross(position, velocity);
    const Vector3 cross = (1.0L / Norm(normal)) * normal;
    const Vector3 along = Cross(cross, radial);
    return {Dot(difference, radial), Dot(difference, along), Dot(difference, cross)};
}

}  // namespace orbitlib
