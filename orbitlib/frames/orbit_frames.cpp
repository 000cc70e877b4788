#include "orbitlib/frames/orbit_frames.h"

#include "orbitlib/core/constants.h"

namespace orbitlib {

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}

}  // namespace

PositionVelocity CrsToTrsState(Mjd t, Real xp, Real yp, Real dut, const PositionVelocity& crs) {
    const Real h = RotationRateStep;
    const Matrix3 now = CrsToTrsMatrixWithPole(t, xp, yp, dut).matrix;
    const Matrix3 ahead1 = CrsToTrsMatrixWithPole(t + h, xp, yp, dut).matrix;
    const Matrix3 behind1 = CrsToTrsMatrixWithPole(t - h, xp, yp, dut).matrix;
    const Matrix3 ahead2 = CrsToTrsMatrixWithPole(t + 2.0L * h, xp, yp, dut).matrix;
    const Matrix3 behind2 = CrsToTrsMatrixWithPole(t - 2.0L * h, xp, yp, dut).matrix;
    Matrix3 rate;  // per second
    const Real perSecond = 1.0L / (12.0L * h * SecondsPerDay);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            rate(i, j) = (8.0L * (ahead1(i, j) - behind1(i, j)) - (ahead2(i, j) - behind2(i, j))) * perSecond;
    PositionVelocity trs;
    trs.position = CrsToTrs(t, xp, yp, dut, crs.position);
    trs.velocity = MatrixTimesVector(now, crs.velocity) + MatrixTimesVector(rate, crs.position);
    return trs;
}

Vector3 RadialAlongCross(const Vector3& position, const Vector3& velocity, const Vector3& difference) {
    const Vector3 radial = (1.0L / Norm(position)) * position;
    const Vector3 normal = Cross(position, velocity);
    const Vector3 cross = (1.0L / Norm(normal)) * normal;
    const Vector3 along = Cross(cross, radial);
    return {Dot(difference, radial), Dot(difference, along), Dot(difference, cross)};
}

}  // namespace orbitlib
