#include "orbitlib/frames/celestial_terrestrial.h"

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/sidereal.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

/*
**  PrecessionNutationMatrix: IAU 1976/1980 precession-nutation matrix.
**
**  Given:
**     t        Mjd    epoch, used as given (no time-scale conversion)
**
**  Returned:
**     (value)  Matrix3  PN = N P: CRS (mean equator and equinox of J2000.0)
**              -> true equator and equinox of t
**
**  P = PrecessionMatrix(J2000.0, t); N = NutationMatrix with the nutation
**  and the mean obliquity at t.
*/
Matrix3 PrecessionNutationMatrix(Mjd t) {
    const Matrix3 p = PrecessionMatrix(J2000, t);
    const NutationAngles n = Nutation(t);
    const Real eps0 = MeanObliquity(t);
    const Matrix3 nm = NutationMatrix(n.longitude, n.obliquity, eps0);
    return MatrixProduct(nm, p);
}

/*
**  PrecessionNutationTranspose: PN^T, true equator and equinox of t -> CRS.
**
**  Given:
**     t        Mjd    epoch, used as given
*/
Matrix3 PrecessionNutationTranspose(Mjd t) { return Transpose(PrecessionNutationMatrix(t)); }

/*
**  CrsToTrueOfDate: rotate a state from the CRS to the true equator and
**  equinox of date.
**
**  Given:
**     t         Mjd      epoch, used as given for PN
**     position  Vector3  km, CRS
**     velocity  Vector3  km/s, CRS
**
**  Returned:
**     PN position, PN velocity (km, km/s; true-of-date).  The velocity is
**     rotated with the same matrix: the rate of change of PN is neglected.
*/
PositionVelocity CrsToTrueOfDate(Mjd t, const Vector3& position, const Vector3& velocity) {
    const Matrix3 pn = PrecessionNutationMatrix(t);
    return {MatrixTimesVector(pn, position), MatrixTimesVector(pn, velocity)};
}

/*
**  TrueOfDateToCrs: rotate a state from the true equator and equinox of date
**  to the CRS.
**
**  Given:
**     t         Mjd      epoch, used as given for PN
**     position  Vector3  km, true-of-date
**     velocity  Vector3  km/s, true-of-date
**
**  Returned:
**     PN^T position, PN^T velocity (km, km/s; CRS), the rate of PN neglected.
*/
PositionVelocity TrueOfDateToCrs(Mjd t, const Vector3& position, const Vector3& velocity) {
    const Matrix3 pnt = PrecessionNutationTranspose(t);
    return {MatrixTimesVector(pnt, position), MatrixTimesVector(pnt, velocity)};
}

/*
**  CrsToTrsMatrix: CRS -> terrestrial axes without polar motion.
**
**  Given:
**     t        Mjd    epoch, UTC
**     dut      Real   UT1 - UTC (s)
**
**  Returned:
**     tdb      Mjd      the TDB epoch of t, at which PN was evaluated
**     matrix   Matrix3  R3(GAST) PN(TDB)
**
**  GAST is formed from UT1 = t + dut/86400 with the nutation at TT.
*/
TerrestrialRotation CrsToTrsMatrix(Mjd t, Real dut) {
    const Mjd tt = UtcToTt(t);
    TerrestrialRotation result;
    result.tdb = TtToTdb(tt);
    const Matrix3 r = EarthRotationMatrix(t, dut);
    const Matrix3 pn = PrecessionNutationMatrix(result.tdb);
    result.matrix = MatrixProduct(r, pn);
    return result;
}

/*
**  CrsToTrsMatrixWithPole: CRS -> terrestrial axes with polar motion.
**
**  Given:
**     t        Mjd    epoch, UTC
**     xp, yp   Real   pole coordinates (radians)
**     dut      Real   UT1 - UTC (s)
**
**  Returned:
**     tdb      Mjd      the TDB epoch of t, at which PN was evaluated
**     matrix   Matrix3  W (R3(GAST) PN(TDB)), W = R2(-xp) R1(-yp)
*/
TerrestrialRotation CrsToTrsMatrixWithPole(Mjd t, Real xp, Real yp, Real dut) {
    const Mjd tt = UtcToTt(t);
    TerrestrialRotation result;
    result.tdb = TtToTdb(tt);
    const Matrix3 r = EarthRotationMatrix(t, dut);
    const Matrix3 pn = PrecessionNutationMatrix(result.tdb);
    const Matrix3 rpn = MatrixProduct(r, pn);
    const Matrix3 w = MatrixProduct(RotationMatrix(2, -xp), RotationMatrix(1, -yp));
    result.matrix = MatrixProduct(w, rpn);
    return result;
}

/*
**  CrsToTrs: a CRS vector in the terrestrial axes with polar motion.
**
**  Given:
**     t        Mjd      epoch, UTC
**     xp, yp   Real     pole coordinates (radians)
**     dut      Real     UT1 - UTC (s)
**     v        Vector3  any unit, CRS
**
**  Returned:
**     (value)  Vector3  W R3(GAST) PN(TDB) v, same unit, TRS
*/
Vector3 CrsToTrs(Mjd t, Real xp, Real yp, Real dut, const Vector3& v) {
    return MatrixTimesVector(CrsToTrsMatrixWithPole(t, xp, yp, dut).matrix, v);
}

}  // namespace orbitlib
