#include "orbitlib/core/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"

#include <cmath>
#include <cstdio>

#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/sidereal.h"
#include "orbitlib/frames/time_scales.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// Epochs 1990-2030 and a pole of a few tenths of an arcsecond.
const Mjd Epochs[] = {47892.0L, 49718.37L, 51544.5L, 53736.0L, 55555.25L, 57754.9L, 59000.5L, 62502.0L};
constexpr Real Xp = 0.213L * ArcsecondToRadian;
constexpr Real Yp = 0.387L * ArcsecondToRadian;

// M M^T = I; a product of a few rotations keeps this to some 1e-19.
void ExpectOrthonormal(const Matrix3& m, const char* why) {
    const Matrix3 p = MatrixProduct(m, Transpose(m));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_VVD(p(i, j), i == j ? 1.0L : 0.0L, 1e-18L, why);
}

}  // namespace

TEST(CelestialTerrestrial, AllMatricesAreOrthonormal) {
    for (const Mjd t : Epochs) {
        ExpectOrthonormal(PrecessionNutationMatrix(t), "PN");
        ExpectOrthonormal(CrsToTrsMatrix(t, -0.3L).matrix, "R3(GAST) PN");
        ExpectOrthonormal(CrsToTrsMatrixWithPole(t, Xp, Yp, -0.3L).matrix, "W R3(GAST) PN");
        EXPECT_EQ(PrecessionNutationTranspose(t), Transpose(PrecessionNutationMatrix(t)));
    }
}

// CRS -> true-of-date -> CRS with PN and PN^T at the same epoch: a GNSS-like
// state comes back to ~1e-18 of its size (km: 3e-14 km, km/s: 4e-18 km/s).
TEST(CelestialTerrestrial, TrueOfDateRoundTrip) {
    const Vector3 r(-12345.678L, 20111.222L, 13999.5L);
    const Vector3 v(-2.5L, -1.25L, 3.0625L);
    for (const Mjd t : Epochs) {
        const PositionVelocity tod = CrsToTrueOfDate(t, r, v);
        EXPECT_EQ(tod.position, MatrixTimesVector(PrecessionNutationMatrix(t), r));
        EXPECT_EQ(tod.velocity, MatrixTimesVector(PrecessionNutationMatrix(t), v));
        const PositionVelocity back = TrueOfDateToCrs(t, tod.position, tod.velocity);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_VVD(back.position(i), r(i), 3e-14L, "position round trip, km");
            EXPECT_VVD(back.velocity(i), v(i), 4e-18L, "velocity round trip, km/s");
        }
    }
}

// W = R2(0) R1(0) is exactly the identity, and multiplying by exact ones and
// zeros changes nothing: with xp = yp = 0 the two CRS -> TRS operations give
// the same bits, and the same TDB.
TEST(CelestialTerrestrial, ZeroPoleMatchesMatrixWithoutPole) {
    for (const Mjd t : Epochs) {
        const TerrestrialRotation a = CrsToTrsMatrix(t, 0.41L);
        const TerrestrialRotation b = CrsToTrsMatrixWithPole(t, 0.0L, 0.0L, 0.41L);
        EXPECT_EQ(a.tdb, b.tdb);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(a.matrix(i, j), b.matrix(i, j));
    }
}

// The chain as its parts: R3(GAST(UTC, dut)) PN(TDB), then W in front; the
// TDB is the UTC epoch plus TT - UTC plus at most 0.001658 s.
TEST(CelestialTerrestrial, ChainIsMadeOfItsParts) {
    for (const Mjd t : Epochs) {
        Real difference = 0.0L;
        const Mjd tt = UtcToTt(t, difference);
        const TerrestrialRotation a = CrsToTrsMatrixWithPole(t, Xp, Yp, 0.1L);
        EXPECT_EQ(a.tdb, TtToTdb(tt));
        EXPECT_LE(std::fabs((a.tdb - t - difference) * SecondsPerDay), 0.001658L + 1e-9L);
        const Matrix3 rpn = MatrixProduct(EarthRotationMatrix(t, 0.1L), PrecessionNutationMatrix(a.tdb));
        EXPECT_EQ(CrsToTrsMatrix(t, 0.1L).matrix, rpn);
        const Matrix3 w = MatrixProduct(RotationMatrix(2, -Xp), RotationMatrix(1, -Yp));
        EXPECT_EQ(a.matrix, MatrixProduct(w, rpn));
        const Vector3 v(7000.0L, -1234.5L, 321.0L);
        EXPECT_EQ(CrsToTrs(t, Xp, Yp, 0.1L, v), MatrixTimesVector(a.matrix, v));
    }
}

// At J2000.0 precession vanishes and PN = N, whose (1,2) element is
// -sin(dpsi) cos(eps0), about +6.2e-05 (dpsi ~ -13.9").
TEST(CelestialTerrestrial, PnAtJ2000IsNutationOnly) {
    const Matrix3 pn = PrecessionNutationMatrix(J2000);
    const NutationAngles n = Nutation(J2000);
    const Real eps0 = MeanObliquity(J2000);
    EXPECT_EQ(pn, NutationMatrix(n.longitude, n.obliquity, eps0));
    EXPECT_VVD(pn(1, 2), -n.longitude * std::cos(eps0), 1e-13L, "first order in dpsi (dpsi^3/6 ~ 5e-14)");
    EXPECT_VVD(pn(1, 2), 6.2e-05L, 0.05e-05L, "about 6.2e-05");
}

// One nutation at TDB for PN and for the equation of the equinoxes against
// the rotation that takes the latter at TT: the same PN, and GAST moved by
// the nutation's change over TT - TDB (some 1.6 ms at most), a turn about
// the pole of at most 2e-14 rad (the nutation in longitude changes by at
// most some 1.1e-11 rad a second, its 13.7-day term).  Epochs at every
// phase of TDB - TT over two years.
TEST(CelestialTerrestrial, OneNutationMovesOnlyTheSiderealAngleByTheTdbOffset) {
    const Real xp = 0.213L * ArcsecondToRadian, yp = 0.387L * ArcsecondToRadian, dut = -0.1994L;
    Real largest = 0.0L;
    for (int k = 0; k < 240; ++k) {
        const Mjd utc = 58849.0L + 3.0417L * k;
        const EpochQuantities q = EpochQuantitiesOf(utc);
        const TerrestrialRotation two = CrsToTrsMatrixWithPole(utc, xp, yp, dut);
        const TerrestrialRotation one = CrsToTrsMatrixWithPole(utc, xp, yp, dut, q);
        EXPECT_EQ(one.tdb, two.tdb);
        // one = two R^T: undo the pole, then the turn about the z axis is
        // the sidereal difference.
        const Matrix3 w = MatrixProduct(RotationMatrix(2, -xp), RotationMatrix(1, -yp));
        const Matrix3 turn = MatrixProduct(MatrixProduct(Transpose(w), one.matrix),
                                           Transpose(MatrixProduct(Transpose(w), two.matrix)));
        const Real angle = std::atan2(turn(1, 2), turn(1, 1));
        EXPECT_VVD(turn(3, 3), 1.0L, 1e-18L, "a turn about the pole only");
        // Against the difference of the two nutations formed apart.
        const Real expected = Nutation(q.tdb).longitude * q.cosObliquity -
                              Nutation(q.tt).longitude * std::cos(MeanObliquity(q.tt));
        EXPECT_VVD(angle, expected, 1e-18L, "GAST difference");
        largest = std::fmax(largest, std::fabs(angle));
    }
    std::printf("one nutation at TDB: GAST moves by at most %.3Le rad\n", largest);
    EXPECT_LE(largest, 2e-14L);
    EXPECT_GT(largest, 1e-16L) << "the two rotations do differ";
}
