#include "orbitlib/frames/orbit_frames.h"

namespace orbitlib {

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}

}  // namespace

PositionVelocity CrsToTrsState(Mjd t, Real xp, Real yp, Real dut, const PositionVelocity& crs) {
    const Matrix3 rotation = CrsToTrsMatrix(t, dut).matrix;  // R3(GAST) PN
    const Matrix3 withPole = CrsToTrsMatrixWithPole(t, xp, yp, dut).matrix;
    // W = (W R3 PN) (R3 PN)^T: the polar motion alone.
    const Matrix3 pole = MatrixProduct(withPole, Transpose(rotation));
    const Vector3 r = MatrixTimesVector(rotation, crs.position);
    const Vector3 v = MatrixTimesVector(rotation, crs.velocity);
    const Vector3 spin = Cross(Vector3(0.0L, 0.0L, EarthRotationRate), r);
    PositionVelocity trs;
    trs.position = CrsToTrs(t, xp, yp, dut, crs.position);
    trs.velocity = MatrixTimesVector(pole, v - spin);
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
