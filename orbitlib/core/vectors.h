// Vectors and rotation matrices of extended reals: the small linear algebra
// kit under every frame transformation and force computation.
#pragma once

#include "orbitlib/core/types.h"

namespace orbitlib {

// Three extended reals x, y, z; operator() counts from 1 as the formulas do.
struct Vector3 {
    Real e[3] = {0.0L, 0.0L, 0.0L};

    constexpr Vector3() = default;
    constexpr Vector3(Real x, Real y, Real z) : e{x, y, z} {}

    constexpr Real& operator()(int i) { return e[i - 1]; }
    constexpr Real operator()(int i) const { return e[i - 1]; }
    constexpr Real x() const { return e[0]; }
    constexpr Real y() const { return e[1]; }
    constexpr Real z() const { return e[2]; }

    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.e[0] + b.e[0], a.e[1] + b.e[1], a.e[2] + b.e[2]};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.e[0] - b.e[0], a.e[1] - b.e[1], a.e[2] - b.e[2]};
}
constexpr Vector3 operator*(Real k, const Vector3& a) {
    return {k * a.e[0], k * a.e[1], k * a.e[2]};
}
constexpr Real Dot(const Vector3& a, const Vector3& b) {
    return a.e[0] * b.e[0] + a.e[1] * b.e[1] + a.e[2] * b.e[2];
}
Real Norm(const Vector3& a);
constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.e[1] * b.e[2] - a.e[2] * b.e[1], a.e[2] * b.e[0] - a.e[0] * b.e[2], a.e[0] * b.e[1] - a.e[1] * b.e[0]};
}

// The perigee distance (km) of the osculating two-body orbit of a
// geocentric state (position km, velocity km/s, GM km^3/s^2): |r x v|^2 /
// (GM (1 + e)), e the length of the eccentricity vector v x h / GM - r / |r|.
// Not finite for a state at the centre or not finite.
Real PerigeeDistance(const Vector3& position, const Vector3& velocity, Real gm);

// A 3 x 3 matrix stored row after row; operator()(i, j) is row i, column j,
// both from 1.
struct Matrix3 {
    Real e[9] = {0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L};

    constexpr Real& operator()(int i, int j) { return e[3 * (i - 1) + (j - 1)]; }
    constexpr Real operator()(int i, int j) const { return e[3 * (i - 1) + (j - 1)]; }

    static constexpr Matrix3 Identity() {
        Matrix3 m;
        m.e[0] = m.e[4] = m.e[8] = 1.0L;
        return m;
    }
    friend constexpr bool operator==(const Matrix3&, const Matrix3&) = default;
};

// Rotation of the coordinate frame about axis 1, 2 or 3 by angle (radians):
// the coordinates of a fixed vector in the rotated frame are R v.  Any other
// axis gives the identity.
Matrix3 RotationMatrix(int axis, Real angle);

// C = A B, each element accumulated from 0 in the order k = 1, 2, 3.
// Arguments are taken by value, so the result may alias an operand.
Matrix3 MatrixProduct(Matrix3 a, Matrix3 b);

// M v, accumulated from 0 in the order k = 1, 2, 3.
Vector3 MatrixTimesVector(Matrix3 m, Vector3 v);

Matrix3 Transpose(Matrix3 m);

// Quadrant-aware arc tangent of y/x in (-pi/2, 3pi/2); x = 0 gives +pi/2 for
// y > 0 and -pi/2 otherwise (also for y = 0).
Real ArcTan2(Real y, Real x);

}  // namespace orbitlib
