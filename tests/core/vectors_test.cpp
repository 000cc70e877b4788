#include "orbitlib/core/constants.h"
#include "orbitlib/core/vectors.h"

#include "tests/support/check.h"

using namespace orbitlib;

TEST(Vectors, RotationSignAndAxes) {
    const Vector3 v = MatrixTimesVector(RotationMatrix(3, HalfPi), Vector3(1, 0, 0));
    EXPECT_VVD(v(1), 0.0L, 1e-18L, "frame rotation: x goes to -y");
    EXPECT_VVD(v(2), -1.0L, 1e-18L, "frame rotation: x goes to -y");
    const Vector3 w = MatrixTimesVector(RotationMatrix(1, 0.3L), Vector3(2, 3, 4));
    EXPECT_EQ(w(1), 2.0L);
    EXPECT_EQ(RotationMatrix(7, 1.0L), Matrix3::Identity());
}

TEST(Vectors, ProductWithTransposeIsIdentityAndInPlaceIsSame) {
    for (int axis = 1; axis <= 3; ++axis) {
        const Matrix3 r = RotationMatrix(axis, 0.7L);
        const Matrix3 p = MatrixProduct(r, Transpose(r));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_VVD(p(i, j), i == j ? 1.0L : 0.0L, 1e-18L, "R R^T = I");
    }
    Matrix3 a = MatrixProduct(RotationMatrix(1, 0.2L), RotationMatrix(3, 1.1L));
    const Matrix3 b = RotationMatrix(2, -0.4L);
    const Matrix3 separate = MatrixProduct(a, b);
    a = MatrixProduct(a, b);
    EXPECT_EQ(a, separate);
    Vector3 v(1, 2, 3);
    const Vector3 sv = MatrixTimesVector(b, v);
    v = MatrixTimesVector(b, v);
    EXPECT_EQ(v, sv);
}

TEST(Vectors, ArcTan2Range) {
    struct Case { Real y, x, expected; const char* why; };
    const Case cases[] = {
        {1, -1, 3 * Pi / 4, "second quadrant"},
        {-1, -1, 5 * Pi / 4, "third quadrant is 5pi/4, not -3pi/4"},
        {0, 0, -HalfPi, "origin gives -pi/2"},
        {-1, 0, -HalfPi, "negative y axis"},
        {1, 0, HalfPi, "positive y axis"},
        {-1, 1, -Pi / 4, "fourth quadrant stays negative"},
    };
    for (const auto& c : cases) EXPECT_VVD(ArcTan2(c.y, c.x), c.expected, 1e-18L, c.why);
}
