// The frames against ERFA, an independent implementation of the IAU 1976
// precession, the IAU 1980 nutation, the IAU 1982 sidereal time and the UTC
// leap-second history.  ERFA works in double precision with two-part Julian
// dates; the epochs below are exact in double so that both sides see the
// same instant.
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/nutation_series.h"
#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/frames/sidereal.h"
#include "orbitlib/frames/time_scales.h"
#include "tests/support/check.h"

#ifdef ORBIT_HAVE_ERFA

#include <erfa.h>
#include <erfam.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace orbitlib;

namespace {

constexpr double MjdZero = 2400000.5;  // first part of ERFA's two-part dates

// 1990-01-01 to 2030 every 97.25 days: 151 epochs at all quarters of the day,
// each exact in double.
std::vector<Mjd> SpreadEpochs() {
    std::vector<Mjd> epochs;
    for (int k = 0; k <= 150; ++k) epochs.push_back(47892.0L + 97.25L * k);
    return epochs;
}

// Largest |a(i,j) - b[i][j]|.
Real MatrixDifference(const Matrix3& a, const double b[3][3]) {
    Real largest = 0.0L;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) largest = std::fmax(largest, std::fabs(a(i, j) - b[i - 1][j - 1]));
    return largest;
}

}  // namespace

// IAU 1976 angles from J2000.0: ERFA forms the same polynomials in double;
// |zeta|, |z| < 3.5e-3 rad over 1990-2030 where a double ulp is 4.3e-19 rad,
// so 1e-17 rad allows some twenty ulps of ERFA's rounding.
TEST(ErfaOracle, PrecessionAnglesAndMatrix) {
    for (const Mjd t : SpreadEpochs()) {
        double zeta, z, theta;
        eraPrec76(ERFA_DJ00, 0.0, MjdZero, static_cast<double>(t), &zeta, &z, &theta);
        const PrecessionAngleSet a = PrecessionAngles(J2000, t);
        EXPECT_VVD(a.zeta * ArcsecondToRadian, zeta, 1e-17L, "zeta");
        EXPECT_VVD(a.theta * ArcsecondToRadian, theta, 1e-17L, "theta");
        EXPECT_VVD(a.z * ArcsecondToRadian, z, 1e-17L, "z");
        // ERFA's matrix elements are doubles near 1 (epsilon 2.2e-16) after
        // three rotations: 1e-15 is a few of its ulps.
        double p[3][3];
        eraPmat76(MjdZero, static_cast<double>(t), p);
        EXPECT_VVD(MatrixDifference(PrecessionMatrix(J2000, t), p), 0.0L, 1e-15L, "precession matrix");
    }
}

// eps0 ~ 0.409 rad, double ulp 5.6e-17: 2e-16 is four ulps.
TEST(ErfaOracle, MeanObliquity) {
    for (const Mjd t : SpreadEpochs())
        EXPECT_VVD(MeanObliquity(t), eraObl80(MjdZero, static_cast<double>(t)), 2e-16L, "IAU 1976 obliquity");
}

// The sums.  The coefficients are held in single precision: each differs from
// the published decimal by at most half a float ulp, 2^-24 of its size, so
// the sums may differ by up to 2^-24 sum(|A| + |A'| |T|) (about 1.2e-6" =
// 6e-12 rad in longitude, 3e-12 rad in obliquity).  The argument polynomials
// are ERFA's in arcseconds rounded to 8-10 significant digits in degrees;
// their differences (< 2e-5") move the sums by less than 1e-13 rad, and
// ERFA's own rounding is ~1e-16 rad.
TEST(ErfaOracle, NutationSums) {
    for (const Mjd t : SpreadEpochs()) {
        const Real T = (t - J2000) / 36525.0L;
        Real longitudeBound = 0.0L, obliquityBound = 0.0L;
        for (const NutationTerm& term : NutationSeries) {
            longitudeBound += std::fabs(term.A) + std::fabs(term.APrime * T);
            obliquityBound += std::fabs(term.B) + std::fabs(term.BPrime * T);
        }
        const Real floatRounding = std::ldexp(1.0L, -24) * ArcsecondToRadian;
        double dpsi, deps;
        eraNut80(MjdZero, static_cast<double>(t), &dpsi, &deps);
        const NutationAngles n = Nutation(t);
        EXPECT_VVD(n.longitude, dpsi, floatRounding * longitudeBound + 1e-13L, "delta psi");
        EXPECT_VVD(n.obliquity, deps, floatRounding * obliquityBound + 1e-13L, "delta epsilon");
    }
}

// Row by row: a wrong coefficient in row i leaves a residual delta sin(theta_i)
// (or delta T sin theta_i for a rate) in the difference from eraNut80.  Over
// 1900-2100 sampled every 1.37 days the arguments of different rows are
// nearly orthogonal, so projecting the residual onto each row's sin and
// T sin (cos and T cos in obliquity) recovers that row's error.  Every
// published coefficient is a whole multiple of 0.0001" (rates 0.00001"/cy),
// so a projection above half of that unit flags a mistyped row (the largest
// projection names it; nearly degenerate pairs such as rows 10 and 12, of
// periods 365.26 and 365.22 days, share part of it).  A correct table leaves
// only the single-precision rounding, below 1e-6".
TEST(ErfaOracle, NutationRowByRow) {
    constexpr int Rows = 106;
    double sIn[Rows] = {}, sInT[Rows] = {}, nIn[Rows] = {}, nInT[Rows] = {};
    double sOb[Rows] = {}, sObT[Rows] = {}, nOb[Rows] = {}, nObT[Rows] = {};
    const double arcsecond = static_cast<double>(ArcsecondToRadian);
    for (Mjd t = J2000 - 36525.0L; t <= J2000 + 36525.0L; t += 1.37L) {
        const double T = static_cast<double>((t - J2000) / 36525.0L);
        double dpsi, deps;
        eraNut80(MjdZero, static_cast<double>(t), &dpsi, &deps);
        const NutationAngles n = Nutation(t);
        const double rPsi = static_cast<double>(n.longitude - dpsi) / arcsecond;
        const double rEps = static_cast<double>(n.obliquity - deps) / arcsecond;
        const FundamentalArgumentSet a = FundamentalArguments(t);
        const double omega = static_cast<double>(a.L - a.F);
        for (int i = 0; i < Rows; ++i) {
            const NutationTerm& term = NutationSeries[i];
            const double theta = term.omega * omega + term.l * static_cast<double>(a.l) +
                                 term.lPrime * static_cast<double>(a.lPrime) + term.F * static_cast<double>(a.F) +
                                 term.D * static_cast<double>(a.D);
            const double s = std::sin(theta), c = std::cos(theta);
            sIn[i] += rPsi * s;
            nIn[i] += s * s;
            sInT[i] += rPsi * T * s;
            nInT[i] += T * T * s * s;
            sOb[i] += rEps * c;
            nOb[i] += c * c;
            sObT[i] += rEps * T * c;
            nObT[i] += T * T * c * c;
        }
    }
    double largest = 0.0, largestRate = 0.0;
    for (int i = 0; i < Rows; ++i) {
        const double a = sIn[i] / nIn[i], ap = sInT[i] / nInT[i];
        const double b = sOb[i] / nOb[i], bp = sObT[i] / nObT[i];
        EXPECT_LT(std::fabs(a), 0.5e-4) << "row " << i + 1 << ": A off by " << a << "\"";
        EXPECT_LT(std::fabs(ap), 0.5e-5) << "row " << i + 1 << ": A' off by " << ap << "\"/cy";
        EXPECT_LT(std::fabs(b), 0.5e-4) << "row " << i + 1 << ": B off by " << b << "\"";
        EXPECT_LT(std::fabs(bp), 0.5e-5) << "row " << i + 1 << ": B' off by " << bp << "\"/cy";
        largest = std::fmax(largest, std::fmax(std::fabs(a), std::fabs(b)));
        largestRate = std::fmax(largestRate, std::fmax(std::fabs(ap), std::fabs(bp)));
    }
    char figures[96];
    std::snprintf(figures, sizeof figures, "%.2e arcsec, rates %.2e arcsec/cy", largest, largestRate);
    RecordProperty("largest_row_error", figures);
}

// ERFA forms N from the same three rotations in double: a few ulps near 1.
TEST(ErfaOracle, NutationMatrix) {
    for (const Mjd t : SpreadEpochs()) {
        double dpsi, deps;
        eraNut80(MjdZero, static_cast<double>(t), &dpsi, &deps);
        const double eps0 = eraObl80(MjdZero, static_cast<double>(t));
        double n[3][3];
        eraNumat(eps0, dpsi, deps, n);
        EXPECT_VVD(MatrixDifference(NutationMatrix(dpsi, deps, eps0), n), 0.0L, 1e-15L, "nutation matrix");
    }
}

// ERFA adds the seconds of the day to the polynomial in double seconds
// (up to ~2.6e6 s in 2030, ulp 4.7e-10 s = 3.4e-14 rad) and scales to some
// 190 rad before reducing (ulp 2.8e-14 rad): 2e-13 rad is a few of those
// ulps.  UT1 is passed in two parts (the UTC date, dut in days) so that ERFA
// gets the instant without rounding.
TEST(ErfaOracle, Gmst) {
    for (const Mjd t : SpreadEpochs()) {
        for (const Real dut : {0.0L, 0.4375L, -0.71875L}) {
            const double reference = eraGmst82(MjdZero + static_cast<double>(t), static_cast<double>(dut / 86400.0L));
            Real difference = std::fabs(Gmst(t, dut) - reference);
            difference = std::fmin(difference, TwoPi - difference);  // either side of the wrap
            EXPECT_VVD(difference, 0.0L, 2e-13L, "IAU 1982 GMST");
        }
    }
}

// eraEqeq94 is dpsi cos eps0 plus 0.00264" sin Omega + 0.000063" sin 2 Omega
// (the IAU 1994 complementary terms), so the raw difference is bounded by
// 0.002703" plus the nutation rounding; with those two terms removed it is
// the nutation agreement times cos eps0 (< 6e-12 rad, see NutationSums).
TEST(ErfaOracle, EquationOfTheEquinoxes) {
    for (const Mjd t : SpreadEpochs()) {
        const Mjd tt = UtcToTt(t);
        const double ttd = static_cast<double>(tt);
        const double eqeq = eraEqeq94(MjdZero, ttd);
        const Real ours = Gast(t, 0.0L) - Gmst(t, 0.0L);
        EXPECT_LE(std::fabs(ours - eqeq), (0.00264L + 0.000063L) * ArcsecondToRadian + 1e-11L);
        // Omega as ERFA forms it for those terms.
        const double T = ((MjdZero - ERFA_DJ00) + ttd) / ERFA_DJC;
        const double om = eraAnpm((450160.280 + (-482890.539 + (7.455 + 0.008 * T) * T) * T) * ERFA_DAS2R +
                                  std::fmod(-5.0 * T, 1.0) * ERFA_D2PI);
        const double extra = ERFA_DAS2R * (0.00264 * std::sin(om) + 0.000063 * std::sin(om + om));
        EXPECT_VVD(ours, eqeq - extra, 6e-12L, "dpsi cos eps0");
    }
}

// TT - UTC = TAI - UTC + 32.184 s from 1962 (where the table takes the
// drifting rows of the leap-second history) to 2030.  The sampled dates
// include every step day and the half day before it.  ERFA forms the value in
// double (~1e-14 s); eraDat warns of a "dubious year" (status 1) beyond its
// release and fails below 0.  From 1972 the epoch is a UTC epoch whose day
// may end with a leap second (its fraction counts 86401 s, ERFA's quasi-JD),
// and TT - UTC is that of eraUtctai (the fraction given apart from the day,
// ~1e-11 s): half a day into a day that ends with a leap second is 43200.5 s.
TEST(ErfaOracle, TtMinusUtcFrom1962) {
    std::vector<double> mjds;
    for (double m = 37665.0; m < 62502.0; m += 10.25) mjds.push_back(m);
    for (const double step : {37665.0, 38334.0, 38395.0, 38486.0, 38639.0, 38761.0, 38820.0, 38942.0, 39004.0,
                              39126.0, 39887.0, 41317.0, 41499.0, 41683.0, 42048.0, 42413.0, 42778.0, 43144.0,
                              43509.0, 43874.0, 44239.0, 44786.0, 45151.0, 45516.0, 46247.0, 47161.0, 47892.0,
                              48257.0, 48804.0, 49169.0, 49534.0, 50083.0, 50630.0, 51179.0, 53736.0, 54832.0,
                              56109.0, 57204.0, 57754.0}) {
        mjds.push_back(step);
        if (step > 37665.0) mjds.push_back(step - 0.5);
    }
    for (const double m : mjds) {
        int iy, im, id;
        double fd;
        ASSERT_EQ(eraJd2cal(MjdZero, m, &iy, &im, &id, &fd), 0);
        double taiMinusUtc;
        const int status = eraDat(iy, im, id, fd, &taiMinusUtc);
        ASSERT_GE(status, 0) << m;
        Real difference = 0.0L;
        UtcToTt(static_cast<Mjd>(m), difference);
        if (m < 41317.0) {
            EXPECT_VVD(difference * SecondsPerDay, taiMinusUtc + 32.184, 1e-12L,
                       ("TT - UTC at MJD " + std::to_string(m)).c_str());
            continue;
        }
        const double day = std::floor(m);
        double a1, a2;
        ASSERT_GE(eraUtctai(MjdZero + day, m - day, &a1, &a2), 0) << m;
        const Real erfa = (static_cast<Real>(a1) - static_cast<Real>(MjdZero + day) + static_cast<Real>(a2) -
                           static_cast<Real>(m - day)) * SecondsPerDay + 32.184L;
        EXPECT_VVD(difference * SecondsPerDay, erfa, 2e-11L, ("TT - UTC at UTC epoch MJD " + std::to_string(m)).c_str());
    }
}

// AtomicToUtc against ERFA's TAI -> UTC (eraTaiutc, then eraD2dtf to whole
// seconds, which writes the leap second as 23:59:60): every whole second
// from 40 s before to 40 s after each leap second from 1972 to 2017 (the
// days found by eraDat, not by our table), on the scales 19 s (GPS, GAL,
// QZS, IRN), 33 s (BDT) and 0 s (TAI) behind TAI.  TaiMinusUtcSeconds is
// ERFA's TAI - UTC there, exactly.
TEST(ErfaOracle, AtomicToUtcAroundEveryLeapSecond) {
    int leapDays = 0;
    for (int year = 1972; year <= 2017; ++year) {
        for (const int month : {1, 7}) {
            double djm0, day;
            ASSERT_EQ(eraCal2jd(year, month, 1, &djm0, &day), 0);
            int py, pm, pd;
            double pf;
            ASSERT_EQ(eraJd2cal(djm0, day - 1.0, &py, &pm, &pd, &pf), 0);
            // 1972-01-01 begins the whole seconds: no leap second before it.
            if (year == 1972 && month == 1) continue;
            double before, after;
            ASSERT_GE(eraDat(py, pm, pd, 0.0, &before), 0);
            ASSERT_GE(eraDat(year, month, 1, 0.0, &after), 0);
            if (after == before) continue;
            ++leapDays;
            const long leapDay = static_cast<long>(day);  // MJD of the day after the leap second
            EXPECT_EQ(TaiMinusUtcSeconds(static_cast<Mjd>(leapDay)), static_cast<Real>(after));
            EXPECT_EQ(TaiMinusUtcSeconds(static_cast<Mjd>(leapDay) - 0.5L), static_cast<Real>(before));
            for (const long offset : {19L, 33L, 0L}) {
                for (long s = -40; s <= 40; ++s) {
                    // The TAI second: the leap second's end plus s.
                    const long tai = leapDay * 86400L + static_cast<long>(after) + s;
                    const long own = tai - offset;
                    const auto ours = AtomicToUtc(own / 86400L, own % 86400L, offset);
                    ASSERT_TRUE(ours.has_value());
                    double u1, u2;
                    ASSERT_GE(eraTaiutc(MjdZero + static_cast<double>(tai / 86400L),
                                        static_cast<double>(tai % 86400L) / 86400.0, &u1, &u2), 0);
                    int iy, im, id, ihmsf[4];
                    ASSERT_GE(eraD2dtf("UTC", 0, u1, u2, &iy, &im, &id, ihmsf), 0);
                    int oy, om, od;
                    double of;
                    ASSERT_EQ(eraJd2cal(MjdZero, static_cast<double>(ours->day), &oy, &om, &od, &of), 0);
                    const long ourSecond = ours->second;
                    const int oh = ourSecond == 86400 ? 23 : static_cast<int>(ourSecond / 3600);
                    const int omin = ourSecond == 86400 ? 59 : static_cast<int>(ourSecond % 3600 / 60);
                    const int osec = ourSecond == 86400 ? 60 : static_cast<int>(ourSecond % 60);
                    const std::string what = "TAI " + std::to_string(s) + " s from the end of the leap second before " +
                                             std::to_string(year) + "-" + std::to_string(month) +
                                             "-01, scale offset " + std::to_string(offset);
                    EXPECT_EQ((std::vector<int>{oy, om, od, oh, omin, osec}),
                              (std::vector<int>{iy, im, id, ihmsf[0], ihmsf[1], ihmsf[2]}))
                        << what;
                }
            }
        }
    }
    EXPECT_EQ(leapDays, 27) << "the leap seconds of 1972-07-01 to 2017-01-01";
    EXPECT_FALSE(AtomicToUtc(41316, 0, 19).has_value()) << "before 1972 TAI - UTC is no whole number";
}

// The full series (eraDtdb at the geocentre) differs from the one-term
// approximation by its omitted terms, 22 us (twice the annual argument)
// and smaller, together well under 1e-4 s; a sign or phase error of the
// 1658 us term would exceed that.
TEST(ErfaOracle, TdbMinusTt) {
    for (const Mjd t : SpreadEpochs()) {
        const Real ours = (TtToTdb(t) - t) * SecondsPerDay;
        EXPECT_VVD(ours, eraDtdb(MjdZero, static_cast<double>(t), 0.0, 0.0, 0.0, 0.0), 1e-4L, "TDB - TT");
    }
}

// The whole CRS -> TRS chain against ERFA's pieces: eraPnm80 (N P) at TDB,
// R3 of eraGmst82 + dpsi cos eps0 at TT, and the classical pole matrix
// R1(-yp) R2(-xp) (eraPom00 with s' = 0).  This system forms W as
// R2(-xp) R1(-yp), which differs from ERFA's order by the commutator, of the
// order xp yp (here 0.213" x 0.387" ~ 2e-12 rad); with the nutation
// agreement (6e-12 rad) the elements agree to 1e-11.
namespace {

// ERFA's chain W R3(GAST) N P for the UTC epoch t: N P (eraPnm80) at TDB,
// GAST = eraGmst82 + dpsi cos eps0 with the nutation and obliquity at
// `equinoxEpoch` (TT or TDB), the pole matrix of eraPom00 with s' = 0.
void ErfaChain(Mjd t, Mjd tdb, Mjd equinoxEpoch, Real xp, Real yp, double full[3][3]) {
    double pn[3][3];
    eraPnm80(MjdZero, static_cast<double>(tdb), pn);
    double dpsi, deps;
    eraNut80(MjdZero, static_cast<double>(equinoxEpoch), &dpsi, &deps);
    const double gast = eraGmst82(MjdZero, static_cast<double>(t)) +
                        dpsi * std::cos(eraObl80(MjdZero, static_cast<double>(equinoxEpoch)));
    double rpn[3][3], pole[3][3];
    eraCr(pn, rpn);
    eraRz(gast, rpn);
    eraPom00(static_cast<double>(xp), static_cast<double>(yp), 0.0, pole);
    eraRxr(pole, rpn, full);
}

}  // namespace

TEST(ErfaOracle, CelestialToTerrestrialChain) {
    const Real xp = 0.213L * ArcsecondToRadian, yp = 0.387L * ArcsecondToRadian;
    for (const Mjd t : SpreadEpochs()) {
        const TerrestrialRotation ours = CrsToTrsMatrixWithPole(t, xp, yp, 0.0L);
        double full[3][3];
        ErfaChain(t, ours.tdb, UtcToTt(t), xp, yp, full);
        EXPECT_VVD(MatrixDifference(ours.matrix, full), 0.0L, 1e-11L, "W R3(GAST) PN");
    }
}

// The precise model's rotation, one nutation at TDB for PN and the equation
// of the equinoxes, against ERFA's chain with eraNut80 and eraObl80 at TDB;
// the nutation series summed with the reduced sines and cosines.
TEST(ErfaOracle, CelestialToTerrestrialChainWithOneNutation) {
    const Real xp = 0.213L * ArcsecondToRadian, yp = 0.387L * ArcsecondToRadian;
    for (const Mjd t : SpreadEpochs()) {
        const TerrestrialRotation ours = CrsToTrsMatrixWithPole(t, xp, yp, 0.0L, EpochQuantitiesOf(t));
        double full[3][3];
        ErfaChain(t, ours.tdb, ours.tdb, xp, yp, full);
        EXPECT_VVD(MatrixDifference(ours.matrix, full), 0.0L, 1e-11L, "W R3(GAST) PN, one nutation");
    }
}

#else

TEST(ErfaOracle, NotAvailable) { GTEST_SKIP() << "ERFA (liberfa-dev) was not found: oracle comparisons skipped"; }

#endif
