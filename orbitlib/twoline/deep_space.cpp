// The deep-space terms of SDP4 (Spacetrack Report No. 3): lunar-solar
// secular and periodic perturbations after Hujsak (1979) and the resonance
// of one-day and half-day orbits with the Earth's tesseral harmonics.

#include "orbitlib/twoline/deep_space.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/twoline/two_line.h"

namespace orbitlib {

namespace {

using Ext = long double;

// Solar terms: mean motion (rad/min), coupling constant, eccentricity, and
// the orientation of the ecliptic (obliquity cosine and sine, argument of
// the solar perigee).
inline constexpr Ext Zns = 1.19459e-5L;
inline constexpr Ext C1ss = 2.9864797e-6L;
inline constexpr Ext Zes = 0.01675L;
inline constexpr Ext Zcosis = 0.91744867L;
inline constexpr Ext Zsinis = 0.39785416L;
inline constexpr Ext Zsings = -0.98088458L;
inline constexpr Ext Zcosgs = 0.1945905L;
// Lunar terms: mean motion (rad/min), coupling constant, eccentricity.
inline constexpr Ext Znl = 1.5835218e-4L;
inline constexpr Ext C1l = 4.7968065e-7L;
inline constexpr Ext Zel = 0.05490L;
// Lunar orbit: node and its rate per day, inclination terms, mean longitude
// and longitude of perigee with their rates (day counted from 1900 Jan 0.5).
inline constexpr Ext LunarNode0 = 4.5236020L;
inline constexpr Ext LunarNodeRate = 9.2422029e-4L;
inline constexpr Ext LunarCosInclination0 = 0.91375164L;
inline constexpr Ext LunarCosInclinationTerm = 0.03568096L;
inline constexpr Ext LunarSinNodeTerm = 0.089683511L;
inline constexpr Ext LunarLongitude0 = 4.7199672L;
inline constexpr Ext LunarLongitudeRate = 0.22997150L;
inline constexpr Ext LunarPerigee0 = 5.8351514L;
inline constexpr Ext LunarPerigeeRate = 0.0019443680L;
inline constexpr Ext SolarAnomaly0 = 6.2565837L;
inline constexpr Ext SolarAnomalyRate = 0.017201977L;
inline constexpr Ext DayOffset = 18261.5L;  // days from 1900 Jan 0.5 to 1950 Jan 0.0
// Inclinations (rad) below which the node terms are dropped, and below which
// the periodics are applied in Lyddane's form.
inline constexpr Ext NodeTermInclination = 5.2359877e-2L;
inline constexpr Ext LyddaneInclination = 0.2L;
// Resonance: coefficients of the synchronous case and of the half-day case,
// their phases, and the Earth's rotation rate (rad/min).
inline constexpr Ext Q22 = 1.7891679e-6L;
inline constexpr Ext Q31 = 2.1460748e-6L;
inline constexpr Ext Q33 = 2.2123015e-7L;
inline constexpr Ext G22 = 5.7686396L;
inline constexpr Ext G32 = 0.95240898L;
inline constexpr Ext G44 = 1.8014998L;
inline constexpr Ext G52 = 1.0508330L;
inline constexpr Ext G54 = 4.4108898L;
inline constexpr Ext Root22 = 1.7891679e-6L;
inline constexpr Ext Root32 = 3.7393792e-7L;
inline constexpr Ext Root44 = 7.3636953e-9L;
inline constexpr Ext Root52 = 1.1428639e-7L;
inline constexpr Ext Root54 = 2.1765803e-9L;
inline constexpr Ext Thdt = 4.3752691e-3L;
inline constexpr Ext Fasx2 = 0.13130908L;
inline constexpr Ext Fasx4 = 2.8843198L;
inline constexpr Ext Fasx6 = 0.37448087L;
// Mean motions (rad/min) of the resonance windows and the eccentricity limit
// of the half-day case.
inline constexpr Ext SynchronousLow = 0.0034906585L;
inline constexpr Ext SynchronousHigh = 0.0052359877L;
inline constexpr Ext HalfDayLow = 8.26e-3L;
inline constexpr Ext HalfDayHigh = 9.24e-3L;
inline constexpr Ext HalfDayEccentricity = 0.5L;
// Integrator steps (minutes) and the second-order factor step^2 / 2.
inline constexpr Ext Stepp = 720.0L;
inline constexpr Ext Stepn = -720.0L;
inline constexpr Ext Step2 = 259200.0L;
// Periodic terms are reused within this many minutes of their evaluation.
inline constexpr Ext PeriodicReuseWindow = 30.0L;
inline constexpr double NoPeriodicEvaluation = 1.0e20;

// Coefficients of one perturbing body, as the common block of the set-up
// computes them for the Sun and then for the Moon.
struct BodyTerms {
    Ext se, si, sl, sgh, sh;
    Ext ee2, e3, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4, xh2, xh3;
};

struct BodyOrientation {
    Ext zcosg, zsing, zcosi, zsini, zcosh, zsinh;
    Ext cc, zn, ze;
};

BodyTerms ComputeBodyTerms(const BodyOrientation& b, const DeepSpaceInitArguments& q, Ext eq,
                           Ext xnoi, Ext xqncl) {
    const Ext cosiq = q.cosiq, siniq = q.siniq, cosomo = q.cosomo, sinomo = q.sinomo;
    const Ext eqsq = q.eqsq, bsq = q.bsq, rteqsq = q.rteqsq;
    const Ext a1 = b.zcosg * b.zcosh + b.zsing * b.zcosi * b.zsinh;
    const Ext a3 = -b.zsing * b.zcosh + b.zcosg * b.zcosi * b.zsinh;
    const Ext a7 = -b.zcosg * b.zsinh + b.zsing * b.zcosi * b.zcosh;
    const Ext a8 = b.zsing * b.zsini;
    const Ext a9 = b.zsing * b.zsinh + b.zcosg * b.zcosi * b.zcosh;
    const Ext a10 = b.zcosg * b.zsini;
    const Ext a2 = cosiq * a7 + siniq * a8;
    const Ext a4 = cosiq * a9 + siniq * a10;
    const Ext a5 = -siniq * a7 + cosiq * a8;
    const Ext a6 = -siniq * a9 + cosiq * a10;

    const Ext x1 = a1 * cosomo + a2 * sinomo;
    const Ext x2 = a3 * cosomo + a4 * sinomo;
    const Ext x3 = -a1 * sinomo + a2 * cosomo;
    const Ext x4 = -a3 * sinomo + a4 * cosomo;
    const Ext x5 = a5 * sinomo;
    const Ext x6 = a6 * sinomo;
    const Ext x7 = a5 * cosomo;
    const Ext x8 = a6 * cosomo;

    const Ext z31 = 12.0L * x1 * x1 - 3.0L * x3 * x3;
    const Ext z32 = 24.0L * x1 * x2 - 6.0L * x3 * x4;
    const Ext z33 = 12.0L * x2 * x2 - 3.0L * x4 * x4;
    Ext z1 = 3.0L * (a1 * a1 + a2 * a2) + z31 * eqsq;
    Ext z2 = 6.0L * (a1 * a3 + a2 * a4) + z32 * eqsq;
    Ext z3 = 3.0L * (a3 * a3 + a4 * a4) + z33 * eqsq;
    const Ext z11 = -6.0L * a1 * a5 + eqsq * (-24.0L * x1 * x7 - 6.0L * x3 * x5);
    const Ext z12 = -6.0L * (a1 * a6 + a3 * a5) +
                    eqsq * (-24.0L * (x2 * x7 + x1 * x8) - 6.0L * (x3 * x6 + x4 * x5));
    const Ext z13 = -6.0L * a3 * a6 + eqsq * (-24.0L * x2 * x8 - 6.0L * x4 * x6);
    const Ext z21 = 6.0L * a2 * a5 + eqsq * (24.0L * x1 * x5 - 6.0L * x3 * x7);
    const Ext z22 = 6.0L * (a4 * a5 + a2 * a6) +
                    eqsq * (24.0L * (x2 * x5 + x1 * x6) - 6.0L * (x4 * x7 + x3 * x8));
    const Ext z23 = 6.0L * a4 * a6 + eqsq * (24.0L * x2 * x6 - 6.0L * x4 * x8);
    z1 = z1 + z1 + bsq * z31;
    z2 = z2 + z2 + bsq * z32;
    z3 = z3 + z3 + bsq * z33;
    const Ext s3 = b.cc * xnoi;
    const Ext s2 = -0.5L * s3 / rteqsq;
    const Ext s4 = s3 * rteqsq;
    const Ext s1 = -15.0L * eq * s4;
    const Ext s5 = x1 * x3 + x2 * x4;
    const Ext s6 = x2 * x3 + x1 * x4;
    const Ext s7 = x2 * x4 - x1 * x3;

    BodyTerms t;
    t.se = s1 * b.zn * s5;
    t.si = s2 * b.zn * (z11 + z13);
    t.sl = -b.zn * s3 * (z1 + z3 - 14.0L - 6.0L * eqsq);
    t.sgh = s4 * b.zn * (z31 + z33 - 6.0L);
    t.sh = -b.zn * s2 * (z21 + z23);
    if (xqncl < NodeTermInclination) t.sh = 0.0L;
    t.ee2 = 2.0L * s1 * s6;
    t.e3 = 2.0L * s1 * s7;
    t.xi2 = 2.0L * s2 * z12;
    t.xi3 = 2.0L * s2 * (z13 - z11);
    t.xl2 = -2.0L * s3 * z2;
    t.xl3 = -2.0L * s3 * (z3 - z1);
    t.xl4 = -2.0L * s3 * (-21.0L - 9.0L * eqsq) * b.ze;
    t.xgh2 = 2.0L * s4 * z32;
    t.xgh3 = 2.0L * s4 * (z33 - z31);
    t.xgh4 = -18.0L * s4 * b.ze;
    t.xh2 = -2.0L * s2 * z22;
    t.xh3 = -2.0L * s2 * (z23 - z21);
    return t;
}

// The node term divided by sin i0.  The node term is dropped (exactly 0) for
// inclinations below 3 degrees, and then so is the quotient: this keeps an
// equatorial set (sin i0 = 0) finite.
Ext NodeOverSine(Ext sh, Ext siniq) { return sh == 0.0L ? 0.0L : sh / siniq; }

}  // namespace

void DeepSpaceTerms::DeepSpaceInit(MeanElements& elements, const DeepSpaceInitArguments& q) {
    DeepSpaceState& s = s_;
    s.thgr = SiderealAngle(elements.epoch, elements.daysSince1950);
    s.eq = elements.eccentricity;
    s.xnq = q.xnodp;
    s.aqnv = static_cast<double>(1.0L / q.ao);
    s.xqncl = elements.inclination;
    s.xmao = elements.meanAnomaly;
    s.xpidot = static_cast<double>(static_cast<Ext>(q.omgdt) + q.xnodot);
    const Ext sinq = std::sin(static_cast<Ext>(elements.node));
    const Ext cosq = std::cos(static_cast<Ext>(elements.node));
    s.omegaq = elements.argumentOfPerigee;
    s.omgdt = q.omgdt;
    s.siniq = q.siniq;
    s.cosiq = q.cosiq;

    // Lunar terms, recomputed only when the day changes.
    const Ext day = elements.daysSince1950 + DayOffset;
    if (!s.haveLunarDay || static_cast<double>(day) != s.preep) {
        s.haveLunarDay = true;
        s.preep = static_cast<double>(day);
        const Ext xnodce = LunarNode0 - LunarNodeRate * day;
        const Ext stem = std::sin(xnodce);
        const Ext ctem = std::cos(xnodce);
        s.zcosil = static_cast<double>(LunarCosInclination0 - LunarCosInclinationTerm * ctem);
        s.zsinil = static_cast<double>(std::sqrt(1.0L - static_cast<Ext>(s.zcosil) * s.zcosil));
        s.zsinhl = static_cast<double>(LunarSinNodeTerm * stem / s.zsinil);
        s.zcoshl = static_cast<double>(std::sqrt(1.0L - static_cast<Ext>(s.zsinhl) * s.zsinhl));
        const Ext c = LunarLongitude0 + LunarLongitudeRate * day;
        const Ext gam = LunarPerigee0 + LunarPerigeeRate * day;
        s.zmol = ReduceToTwoPi(static_cast<double>(c - gam));
        Ext zx = Zsinis * stem / s.zsinil;
        const Ext zy = s.zcoshl * ctem + Zcosis * s.zsinhl * stem;
        zx = AngleFromPair(static_cast<double>(zx), static_cast<double>(zy));
        zx = gam + zx - xnodce;
        s.zcosgl = static_cast<double>(std::cos(zx));
        s.zsingl = static_cast<double>(std::sin(zx));
        s.zmos = ReduceToTwoPi(static_cast<double>(SolarAnomaly0 + SolarAnomalyRate * day));
    }

    // Solar terms.
    s.savtsn = NoPeriodicEvaluation;
    const Ext xnoi = 1.0L / s.xnq;
    const BodyOrientation sun{Zcosgs, Zsings, Zcosis, Zsinis, cosq, sinq, C1ss, Zns, Zes};
    const BodyTerms solar = ComputeBodyTerms(sun, q, s.eq, xnoi, s.xqncl);
    Ext sse = solar.se;
    Ext ssi = solar.si;
    Ext ssl = solar.sl;
    Ext ssh = NodeOverSine(solar.sh, q.siniq);
    Ext ssg = solar.sgh - q.cosiq * ssh;
    s.se2 = static_cast<double>(solar.ee2);
    s.si2 = static_cast<double>(solar.xi2);
    s.sl2 = static_cast<double>(solar.xl2);
    s.sgh2 = static_cast<double>(solar.xgh2);
    s.sh2 = static_cast<double>(solar.xh2);
    s.se3 = static_cast<double>(solar.e3);
    s.si3 = static_cast<double>(solar.xi3);
    s.sl3 = static_cast<double>(solar.xl3);
    s.sgh3 = static_cast<double>(solar.xgh3);
    s.sh3 = static_cast<double>(solar.xh3);
    s.sl4 = static_cast<double>(solar.xl4);
    s.sgh4 = static_cast<double>(solar.xgh4);

    // Lunar terms.
    const BodyOrientation moon{s.zcosgl,
                               s.zsingl,
                               s.zcosil,
                               s.zsinil,
                               s.zcoshl * cosq + s.zsinhl * sinq,
                               sinq * s.zcoshl - cosq * s.zsinhl,
                               C1l,
                               Znl,
                               Zel};
    const BodyTerms lunar = ComputeBodyTerms(moon, q, s.eq, xnoi, s.xqncl);
    s.ee2 = static_cast<double>(lunar.ee2);
    s.e3 = static_cast<double>(lunar.e3);
    s.xi2 = static_cast<double>(lunar.xi2);
    s.xi3 = static_cast<double>(lunar.xi3);
    s.xl2 = static_cast<double>(lunar.xl2);
    s.xl3 = static_cast<double>(lunar.xl3);
    s.xl4 = static_cast<double>(lunar.xl4);
    s.xgh2 = static_cast<double>(lunar.xgh2);
    s.xgh3 = static_cast<double>(lunar.xgh3);
    s.xgh4 = static_cast<double>(lunar.xgh4);
    s.xh2 = static_cast<double>(lunar.xh2);
    s.xh3 = static_cast<double>(lunar.xh3);
    sse = sse + lunar.se;
    ssi = ssi + lunar.si;
    ssl = ssl + lunar.sl;
    ssg = ssg + lunar.sgh - q.cosiq * NodeOverSine(lunar.sh, q.siniq);
    ssh = ssh + NodeOverSine(lunar.sh, q.siniq);
    s.sse = static_cast<double>(sse);
    s.ssi = static_cast<double>(ssi);
    s.ssl = static_cast<double>(ssl);
    s.ssg = static_cast<double>(ssg);
    s.ssh = static_cast<double>(ssh);

    // Geopotential resonance of one-day and half-day orbits.
    s.iresfl = 0;
    s.isynfl = 0;
    s.atime = 0.0;
    const Ext xnq = s.xnq;
    const Ext eq = s.eq;
    const Ext eqsq = q.eqsq;
    const Ext siniq = q.siniq;
    const Ext cosiq = q.cosiq;
    const Ext cosq2 = q.cosq2;
    const Ext aqnv = s.aqnv;
    Ext bfact = 0.0L;
    if (xnq < SynchronousHigh && xnq > SynchronousLow) {
        // Synchronous resonance terms.
        s.iresfl = 1;
        s.isynfl = 1;
        const Ext g200 = 1.0L + eqsq * (-2.5L + 0.8125L * eqsq);
        const Ext g310 = 1.0L + 2.0L * eqsq;
        const Ext g300 = 1.0L + eqsq * (-6.0L + 6.60937L * eqsq);
        const Ext f220 = 0.75L * (1.0L + cosiq) * (1.0L + cosiq);
        const Ext f311 = 0.9375L * siniq * siniq * (1.0L + 3.0L * cosiq) - 0.75L * (1.0L + cosiq);
        Ext f330 = 1.0L + cosiq;
        f330 = 1.875L * f330 * f330 * f330;
        Ext del1 = 3.0L * xnq * xnq * aqnv * aqnv;
        s.del2 = static_cast<double>(2.0L * del1 * f220 * g200 * Q22);
        s.del3 = static_cast<double>(3.0L * del1 * f330 * g300 * Q33 * aqnv);
        del1 = del1 * f311 * g310 * Q31 * aqnv;
        s.del1 = static_cast<double>(del1);
        s.xlamo = static_cast<double>(static_cast<Ext>(s.xmao) + elements.node +
                                      elements.argumentOfPerigee - s.thgr);
        bfact = static_cast<Ext>(q.xlldot) + s.xpidot - Thdt;
        bfact = bfact + s.ssl + s.ssg + s.ssh;
    } else if (!(xnq < HalfDayLow || xnq > HalfDayHigh) && !(eq < HalfDayEccentricity)) {
        // Half-day resonance terms.
        s.iresfl = 1;
        const Ext eoc = eq * eqsq;
        const Ext g201 = -0.306L - (eq - 0.64L) * 0.440L;
        Ext g211, g310, g322, g410, g422, g520, g533, g521, g532;
        if (eq <= 0.65L) {
            g211 = 3.616L - 13.247L * eq + 16.290L * eqsq;
            g310 = -19.302L + 117.390L * eq - 228.419L * eqsq + 156.591L * eoc;
            g322 = -18.9068L + 109.7927L * eq - 214.6334L * eqsq + 146.5816L * eoc;
            g410 = -41.122L + 242.694L * eq - 471.094L * eqsq + 313.953L * eoc;
            g422 = -146.407L + 841.880L * eq - 1629.014L * eqsq + 1083.435L * eoc;
            g520 = -532.114L + 3017.977L * eq - 5740.0L * eqsq + 3708.276L * eoc;
        } else {
            g211 = -72.099L + 331.819L * eq - 508.738L * eqsq + 266.724L * eoc;
            g310 = -346.844L + 1582.851L * eq - 2415.925L * eqsq + 1246.113L * eoc;
            g322 = -342.585L + 1554.908L * eq - 2366.899L * eqsq + 1215.972L * eoc;
            g410 = -1052.797L + 4758.686L * eq - 7193.992L * eqsq + 3651.957L * eoc;
            g422 = -3581.69L + 16178.11L * eq - 24462.77L * eqsq + 12422.52L * eoc;
            if (eq <= 0.715L)
                g520 = 1464.74L - 4664.75L * eq + 3763.64L * eqsq;
            else
                g520 = -5149.66L + 29936.92L * eq - 54087.36L * eqsq + 31324.56L * eoc;
        }
        if (eq < 0.7L) {
            g533 = -919.2277L + 4988.61L * eq - 9064.77L * eqsq + 5542.21L * eoc;
            g521 = -822.71072L + 4568.6173L * eq - 8491.4146L * eqsq + 5337.524L * eoc;
            g532 = -853.666L + 4690.25L * eq - 8624.77L * eqsq + 5341.4L * eoc;
        } else {
            g533 = -37995.78L + 161616.52L * eq - 229838.2L * eqsq + 109377.94L * eoc;
            g521 = -51752.104L + 218913.95L * eq - 309468.16L * eqsq + 146349.42L * eoc;
            g532 = -40023.88L + 170470.89L * eq - 242699.48L * eqsq + 115605.82L * eoc;
        }
        const Ext sini2 = siniq * siniq;
        const Ext f220 = 0.75L * (1.0L + 2.0L * cosiq + cosq2);
        const Ext f221 = 1.5L * sini2;
        const Ext f321 = 1.875L * siniq * (1.0L - 2.0L * cosiq - 3.0L * cosq2);
        const Ext f322 = -1.875L * siniq * (1.0L + 2.0L * cosiq - 3.0L * cosq2);
        const Ext f441 = 35.0L * sini2 * f220;
        const Ext f442 = 39.3750L * sini2 * sini2;
        const Ext f522 = 9.84375L * siniq *
                         (sini2 * (1.0L - 2.0L * cosiq - 5.0L * cosq2) +
                          0.33333333L * (-2.0L + 4.0L * cosiq + 6.0L * cosq2));
        const Ext f523 = siniq * (4.92187512L * sini2 * (-2.0L - 4.0L * cosiq + 10.0L * cosq2) +
                                  6.56250012L * (1.0L + 2.0L * cosiq - 3.0L * cosq2));
        const Ext f542 =
            29.53125L * siniq * (2.0L - 8.0L * cosiq + cosq2 * (-12.0L + 8.0L * cosiq + 10.0L * cosq2));
        const Ext f543 =
            29.53125L * siniq * (-2.0L - 8.0L * cosiq + cosq2 * (12.0L + 8.0L * cosiq - 10.0L * cosq2));
        const Ext xno2 = xnq * xnq;
        const Ext ainv2 = aqnv * aqnv;
        Ext temp1 = 3.0L * xno2 * ainv2;
        Ext temp = temp1 * Root22;
        s.d2201 = static_cast<double>(temp * f220 * g201);
        s.d2211 = static_cast<double>(temp * f221 * g211);
        temp1 = temp1 * aqnv;
        temp = temp1 * Root32;
        s.d3210 = static_cast<double>(temp * f321 * g310);
        s.d3222 = static_cast<double>(temp * f322 * g322);
        temp1 = temp1 * aqnv;
        temp = 2.0L * temp1 * Root44;
        s.d4410 = static_cast<double>(temp * f441 * g410);
        s.d4422 = static_cast<double>(temp * f442 * g422);
        temp1 = temp1 * aqnv;
        temp = temp1 * Root52;
        s.d5220 = static_cast<double>(temp * f522 * g520);
        s.d5232 = static_cast<double>(temp * f523 * g532);
        temp = 2.0L * temp1 * Root54;
        s.d5421 = static_cast<double>(temp * f542 * g521);
        s.d5433 = static_cast<double>(temp * f543 * g533);
        s.xlamo = static_cast<double>(static_cast<Ext>(s.xmao) + elements.node + elements.node -
                                      s.thgr - s.thgr);
        bfact = static_cast<Ext>(q.xlldot) + q.xnodot + q.xnodot - Thdt - Thdt;
        bfact = bfact + s.ssl + s.ssh + s.ssh;
    }
    if (s.iresfl != 0) {
        s.xfact = static_cast<double>(bfact - xnq);
        // Start the integrator at epoch.
        s.xli = s.xlamo;
        s.xni = s.xnq;
        s.atime = 0.0;
    }
}

void DeepSpaceTerms::ResonanceRates() {
    DeepSpaceState& s = s_;
    const Ext xli = s.xli;
    Ext xndot = 0.0L;
    Ext xnddt = 0.0L;
    if (s.isynfl != 0) {
        xndot = s.del1 * std::sin(xli - Fasx2) + s.del2 * std::sin(2.0L * (xli - Fasx4)) +
                s.del3 * std::sin(3.0L * (xli - Fasx6));
        xnddt = s.del1 * std::cos(xli - Fasx2) + 2.0L * s.del2 * std::cos(2.0L * (xli - Fasx4)) +
                3.0L * s.del3 * std::cos(3.0L * (xli - Fasx6));
    } else {
        const Ext xomi = s.omegaq + s.omgdt * static_cast<Ext>(s.atime);
        const Ext x2omi = xomi + xomi;
        const Ext x2li = xli + xli;
        xndot = s.d2201 * std::sin(x2omi + xli - G22) + s.d2211 * std::sin(xli - G22) +
                s.d3210 * std::sin(xomi + xli - G32) + s.d3222 * std::sin(-xomi + xli - G32) +
                s.d4410 * std::sin(x2omi + x2li - G44) + s.d4422 * std::sin(x2li - G44) +
                s.d5220 * std::sin(xomi + xli - G52) + s.d5232 * std::sin(-xomi + xli - G52) +
                s.d5421 * std::sin(xomi + x2li - G54) + s.d5433 * std::sin(-xomi + x2li - G54);
        xnddt = s.d2201 * std::cos(x2omi + xli - G22) + s.d2211 * std::cos(xli - G22) +
                s.d3210 * std::cos(xomi + xli - G32) + s.d3222 * std::cos(-xomi + xli - G32) +
                s.d5220 * std::cos(xomi + xli - G52) + s.d5232 * std::cos(-xomi + xli - G52) +
                2.0L * (s.d4410 * std::cos(x2omi + x2li - G44) + s.d4422 * std::cos(x2li - G44) +
                        s.d5421 * std::cos(xomi + x2li - G54) + s.d5433 * std::cos(-xomi + x2li - G54));
    }
    const Ext xldot = static_cast<Ext>(s.xni) + s.xfact;
    s.xldot = static_cast<double>(xldot);
    s.xndot = static_cast<double>(xndot);
    s.xnddt = static_cast<double>(xnddt * xldot);
}

void DeepSpaceTerms::DeepSpaceSecular(double tsince, double& xll, double& omgasm, double& xnodes,
                                      double& em, double& xinc, double& xn) {
    DeepSpaceState& s = s_;
    const Ext t = tsince;
    xll = static_cast<double>(xll + s.ssl * t);
    omgasm = static_cast<double>(omgasm + s.ssg * t);
    xnodes = static_cast<double>(xnodes + s.ssh * t);
    em = static_cast<double>(s.eq + s.sse * t);
    xinc = static_cast<double>(s.xqncl + s.ssi * t);
    if (xinc < 0.0) {
        xinc = -xinc;
        xnodes = static_cast<double>(xnodes + PiAsWritten);
        omgasm = static_cast<double>(omgasm - PiAsWritten);
    }
    if (s.iresfl == 0) return;

    // Numerical integration of the resonance terms: one second-order Taylor
    // step of delt minutes from the integrator's current state.
    auto step = [&](Ext delt) {
        ResonanceRates();
        s.xli = static_cast<double>(s.xli + s.xldot * delt + s.xndot * Step2);
        s.xni = static_cast<double>(s.xni + s.xndot * delt + s.xnddt * Step2);
        s.atime = static_cast<double>(s.atime + delt);
    };
    Ext delt = 0.0L;
    for (;;) {
        const bool restart = s.atime == 0.0 || (t >= 0.0L && s.atime < 0.0) ||
                             (t < 0.0L && s.atime >= 0.0);
        if (restart) {
            // Epoch restart.
            delt = (t >= 0.0L) ? Stepp : Stepn;
            s.atime = 0.0;
            s.xni = s.xnq;
            s.xli = s.xlamo;
            break;
        }
        if (std::fabs(t) >= std::fabs(static_cast<Ext>(s.atime))) {
            delt = (t > 0.0L) ? Stepp : Stepn;
            break;
        }
        // The integrator is beyond t: step back towards epoch and look again.
        step((t >= 0.0L) ? Stepn : Stepp);
    }
    while (std::fabs(t - s.atime) >= Stepp) step(delt);

    // Taylor step over the remaining interval.
    const Ext ft = t - s.atime;
    ResonanceRates();
    xn = static_cast<double>(s.xni + s.xndot * ft + s.xnddt * ft * ft * 0.5L);
    const Ext xl = s.xli + s.xldot * ft + s.xndot * ft * ft * 0.5L;
    const Ext temp = -static_cast<Ext>(xnodes) + s.thgr + t * Thdt;
    xll = static_cast<double>(s.isynfl != 0 ? xl - omgasm + temp : xl + temp + temp);
}

void DeepSpaceTerms::DeepSpacePeriodic(double tsince, double& em, double& xinc, double& omgasm,
                                       double& xnodes, double& xll) {
    DeepSpaceState& s = s_;
    const Ext t = tsince;
    const Ext sinis = std::sin(static_cast<Ext>(xinc));
    const Ext cosis = std::cos(static_cast<Ext>(xinc));
    if (!(std::fabs(s.savtsn - t) < PeriodicReuseWindow)) {
        s.savtsn = tsince;
        ++s.periodicEvaluations;
        // Solar terms.
        Ext zm = s.zmos + Zns * t;
        Ext zf = zm + 2.0L * Zes * std::sin(zm);
        Ext sinzf = std::sin(zf);
        Ext f2 = 0.5L * sinzf * sinzf - 0.25L;
        Ext f3 = -0.5L * sinzf * std::cos(zf);
        const Ext ses = s.se2 * f2 + s.se3 * f3;
        const Ext sis = s.si2 * f2 + s.si3 * f3;
        const Ext sls = s.sl2 * f2 + s.sl3 * f3 + s.sl4 * sinzf;
        s.sghs = static_cast<double>(s.sgh2 * f2 + s.sgh3 * f3 + s.sgh4 * sinzf);
        s.shs = static_cast<double>(s.sh2 * f2 + s.sh3 * f3);
        // Lunar terms.
        zm = s.zmol + Znl * t;
        zf = zm + 2.0L * Zel * std::sin(zm);
        sinzf = std::sin(zf);
        f2 = 0.5L * sinzf * sinzf - 0.25L;
        f3 = -0.5L * sinzf * std::cos(zf);
        const Ext sel = s.ee2 * f2 + s.e3 * f3;
        const Ext sil = s.xi2 * f2 + s.xi3 * f3;
        const Ext sll = s.xl2 * f2 + s.xl3 * f3 + s.xl4 * sinzf;
        s.sghl = static_cast<double>(s.xgh2 * f2 + s.xgh3 * f3 + s.xgh4 * sinzf);
        s.shl = static_cast<double>(s.xh2 * f2 + s.xh3 * f3);
        s.pe = static_cast<double>(ses + sel);
        s.pinc = static_cast<double>(sis + sil);
        s.pl = static_cast<double>(sls + sll);
    }
    Ext pgh = static_cast<Ext>(s.sghs) + s.sghl;
    Ext ph = static_cast<Ext>(s.shs) + s.shl;
    xinc = static_cast<double>(xinc + static_cast<Ext>(s.pinc));
    em = static_cast<double>(em + static_cast<Ext>(s.pe));

    if (s.xqncl >= LyddaneInclination) {
        // Apply the periodics directly.
        ph = ph / s.siniq;
        pgh = pgh - s.cosiq * ph;
        omgasm = static_cast<double>(omgasm + pgh);
        xnodes = static_cast<double>(xnodes + ph);
        xll = static_cast<double>(xll + static_cast<Ext>(s.pl));
        return;
    }

    // Apply the periodics with Lyddane's modification (small inclinations).
    const Ext sinok = std::sin(static_cast<Ext>(xnodes));
    const Ext cosok = std::cos(static_cast<Ext>(xnodes));
    Ext alfdp = sinis * sinok;
    Ext betdp = sinis * cosok;
    const Ext dalf = ph * cosok + s.pinc * cosis * sinok;
    const Ext dbet = -ph * sinok + s.pinc * cosis * cosok;
    alfdp = alfdp + dalf;
    betdp = betdp + dbet;
    Ext xls = xll + omgasm + cosis * xnodes;
    const Ext dls = s.pl + pgh - s.pinc * xnodes * sinis;
    xls = xls + dls;
    // The node comes back from its sine and cosine components; take the
    // branch nearest the node it replaces, so that the longitude built above
    // with that node stays consistent with the argument of perigee below.
    Ext xnodesNew = AngleFromPair(static_cast<double>(alfdp), static_cast<double>(betdp));
    const Ext previous = xnodes;
    xnodesNew = xnodesNew + TwoPiAsWritten * std::nearbyint((previous - xnodesNew) / TwoPiAsWritten);
    xnodes = static_cast<double>(xnodesNew);
    xll = static_cast<double>(xll + static_cast<Ext>(s.pl));
    omgasm = static_cast<double>(xls - xll - std::cos(static_cast<Ext>(xinc)) * xnodes);
}

}  // namespace orbitlib
