#include "orbitlib/core/vectors.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/trigonometry.h"

namespace orbitlib {

Real Norm(const Vector3& a) { return std::sqrt(Dot(a, a)); }

Real PerigeeDistance(const Vector3& position, const Vector3& velocity, Real gm) {
    const Vector3 h = Cross(position, velocity);
    const Real e = Norm((1.0L / gm) * Cross(velocity, h) - (1.0L / Norm(position)) * position);
    return Dot(h, h) / (gm * (1.0L + e));
}

Matrix3 RotationMatrix(int axis, Real angle) {
    const SineCosine sc = SinCos(angle);
    const Real c = sc.cos;
    const Real s = sc.sin;
    Matrix3 r = Matrix3::Identity();
    switch (axis) {
        case 1:
            r(2, 2) = c; r(2, 3) = s; r(3, 2) = -s; r(3, 3) = c;
            break;
        case 2:
            r(1, 1) = c; r(1, 3) = -s; r(3, 1) = s; r(3, 3) = c;
            break;
        case 3:
            r(1, 1) = c; r(1, 2) = s; r(2, 1) = -s; r(2, 2) = c;
            break;
        default:
            break;
    }
    return r;
}

Matrix3 MatrixProduct(Matrix3 a, Matrix3 b) {
    Matrix3 c;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            Real sum = 0.0L;
            for (int k = 1; k <= 3; ++k) sum += a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    }
    return c;
}

Vector3 MatrixTimesVector(Matrix3 m, Vector3 v) {
    Vector3 r;
    for (int i = 1; i <= 3; ++i) {
        Real sum = 0.0L;
        for (int k = 1; k <= 3; ++k) sum += m(i, k) * v(k);
        r(i) = sum;
    }
    return r;
}

Matrix3 Transpose(Matrix3 m) {
    Matrix3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

Real ArcTan2(Real y, Real x) {
    if (x == 0.0L) return y > 0.0L ? HalfPi : -HalfPi;
    Real a = std::atan(y / x);
    if (x < 0.0L) a += Pi;
    return a;
}

}  // namespace orbitlib
