#include "orbitlib/frames/celestial_terrestrial.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/sidereal.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

Matrix3 PrecessionNutationMatrix(Mjd epoch) {
    const Matrix3 p = PrecessionMatrix(J2000, epoch);
    const NutationAngles n = Nutation(epoch);
    const Real eps0 = MeanObliquity(epoch);
    const Matrix3 nm = NutationMatrix(n.longitude, n.obliquity, eps0);
    return MatrixProduct(nm, p);
}

Matrix3 PrecessionNutationTranspose(Mjd epoch) { return Transpose(PrecessionNutationMatrix(epoch)); }

PositionVelocity CrsToTrueOfDate(Mjd utc, const Vector3& position, const Vector3& velocity) {
    const Matrix3 pn = PrecessionNutationMatrix(utc);
    return {MatrixTimesVector(pn, position), MatrixTimesVector(pn, velocity)};
}

PositionVelocity TrueOfDateToCrs(Mjd utc, const Vector3& position, const Vector3& velocity) {
    const Matrix3 pnt = PrecessionNutationTranspose(utc);
    return {MatrixTimesVector(pnt, position), MatrixTimesVector(pnt, velocity)};
}

TerrestrialRotation CrsToTrsMatrix(Mjd utc, Real dut) {
    const Mjd tt = UtcToTt(utc);
    TerrestrialRotation result;
    result.tdb = TtToTdb(tt);
    const Matrix3 r = EarthRotationMatrix(utc, dut);
    const Matrix3 pn = PrecessionNutationMatrix(result.tdb);
    result.matrix = MatrixProduct(r, pn);
    return result;
}

EpochQuantities EpochQuantitiesOf(Mjd utc) {
    EpochQuantities q;
    q.tt = UtcToTt(utc);
    q.tdb = TtToTdb(q.tt);
    q.precession = PrecessionMatrix(J2000, q.tdb);
    q.meanObliquity = MeanObliquity(q.tdb);
    q.cosObliquity = std::cos(q.meanObliquity);
    q.sinObliquity = std::sin(q.meanObliquity);
    q.arguments = FundamentalArguments(q.tdb);
    return q;
}

TerrestrialRotation CrsToTrsMatrix(Mjd utc, Real dut, const EpochQuantities& q) {
    TerrestrialRotation result;
    result.tdb = q.tdb;
    const Matrix3 r = RotationMatrix(3, GastAt(utc, q.tt, dut));
    // PrecessionNutationMatrix(tdb) from its shared parts.
    const NutationAngles n = Nutation(q.tdb, q.arguments);
    const Matrix3 nm = NutationMatrix(n.longitude, n.obliquity, q.meanObliquity);
    const Matrix3 pn = MatrixProduct(nm, q.precession);
    result.matrix = MatrixProduct(r, pn);
    return result;
}

TerrestrialRotation CrsToTrsMatrixWithPole(Mjd utc, Real xp, Real yp, Real dut) {
    const Mjd tt = UtcToTt(utc);
    TerrestrialRotation result;
    result.tdb = TtToTdb(tt);
    const Matrix3 r = EarthRotationMatrix(utc, dut);
    const Matrix3 pn = PrecessionNutationMatrix(result.tdb);
    const Matrix3 rpn = MatrixProduct(r, pn);
    const Matrix3 w = MatrixProduct(RotationMatrix(2, -xp), RotationMatrix(1, -yp));
    result.matrix = MatrixProduct(w, rpn);
    return result;
}

TerrestrialRotation CrsToTrsMatrixWithPole(Mjd utc, Real xp, Real yp, Real dut, const EpochQuantities& q) {
    TerrestrialRotation result;
    result.tdb = q.tdb;
    // One nutation, at TDB, for the equation of the equinoxes and for PN.
    const NutationAngles n = Nutation(q.tdb, q.arguments);
    const Real gast = Gmst(utc, dut) + n.longitude * q.cosObliquity;
    const Matrix3 r = RotationMatrix(3, gast);
    const Matrix3 nm = NutationMatrix(n.longitude, n.obliquity, q.meanObliquity);
    const Matrix3 pn = MatrixProduct(nm, q.precession);
    const Matrix3 rpn = MatrixProduct(r, pn);
    const Matrix3 w = MatrixProduct(RotationMatrix(2, -xp), RotationMatrix(1, -yp));
    result.matrix = MatrixProduct(w, rpn);
    return result;
}

Vector3 CrsToTrs(Mjd utc, Real xp, Real yp, Real dut, const Vector3& v) {
    return MatrixTimesVector(CrsToTrsMatrixWithPole(utc, xp, yp, dut).matrix, v);
}

}  // namespace orbitlib
