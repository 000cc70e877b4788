// Two-line element sets: parsing into mean elements, the state at the set's
// epoch, and the SGP4 and SDP4 models of Spacetrack Report No. 3 (Hoots and
// Roehrich 1980).  The formulas, their order and the names of the
// intermediate quantities follow the report; constants are the literals of
// the models below.

#include "orbitlib/twoline/two_line.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

using Ext = long double;

// Constants of the models (WGS-72 based, as the report uses them).
inline constexpr Ext EarthRadiusKm = 6378.135L;        // a_E, km
inline constexpr Ext TwoK2 = 0.0010826158L;            // J2 = 2 k2 (in C4)
inline constexpr Ext K2 = 0.0005413079L;               // k2 = J2 a_E^2 / 2
inline constexpr Ext K2TimesOneAndHalf = 0.00081196185L;  // 1.5 k2 (delta1, delta0)
inline constexpr Ext K2TimesThree = 0.0016239237L;     // 3 k2 (secular rates)
inline constexpr Ext K2TimesThreeQuarters = 0.000405980925L;  // 0.75 k2 (C2)
inline constexpr Ext A30OverK2 = 0.004690140306468832L;  // A3,0 / k2 = -J3 / k2
inline constexpr Ext K4TimesFiveQuarters = 7.762359375e-07L;  // 1.25 k4 (secular rates)
inline constexpr Ext DensityParameterS = 1.0122292801892716L;  // s = 1 + 78 / a_E
inline constexpr Ext SimplifiedDragPerigee = 1.034492841559484L;  // 1 + 220 / a_E
inline constexpr Ext PerigeeDefaultS = 156.0L;         // km: from here down s is adjusted
inline constexpr Ext PerigeeLowS = 98.0L;              // km: at or below it s = 20 km
inline constexpr Ext SOffsetKm = 78.0L;                // km
inline constexpr Ext SLowKm = 20.0L;                   // km
inline constexpr Ext Q0Km = 120.0L;                    // km, q0 of the density function
inline constexpr Ext KeplerTolerance = 1e-06L;         // radians
inline constexpr int KeplerPasses = 10;
inline constexpr Ext TwoThirds = 0.6666666666666666L;
inline constexpr Ext MinusTwoThirds = -0.6666666666666666L;
inline constexpr Ext OneThird = 0.3333333333333333L;
inline constexpr Ext Ratio134Over81 = 1.654320987654321L;
inline constexpr Ext DeepSpacePeriod = 225.0L;          // minutes
inline constexpr Ext GravityParameterTimesSeconds = 1434962880.0L;  // 398600.8 km^3/s^2 * 3600 s^2/min^2
inline constexpr Ext DensityParameterQ0S = 0.006584997024992416L;   // (120 - 78) / a_E
// A two-line epoch YYDDD.DDDDDDDD lies below this.
inline constexpr double MaximumTwoLineEpoch = 100000.0;

// The original mean motion n0'' and semi-major axis a0'' recovered from the
// mean motion of the set (the report's first step of SGP4 and SDP4).
struct OriginalMeanMotion {
    Ext a0 = 0.0L;     // a0 = a1 (1 - delta1 (1/3 + delta1 (1 + 134/81 delta1)))
    Ext delo = 0.0L;   // delta0
    Ext xnodp = 0.0L;  // n0''
    Ext aodp = 0.0L;   // a0'' = a0 / (1 - delta0)
};

OriginalMeanMotion RecoverMeanMotion(double xno, double eo, double xincl, double ke,
                                     ScreenLines* screen) {
    OriginalMeanMotion m;
    const Ext a1 = Power(static_cast<double>(ke / static_cast<Ext>(xno)),
                         static_cast<double>(TwoThirds), screen);
    const Ext cosio = std::cos(static_cast<Ext>(xincl));
    const Ext t = K2TimesOneAndHalf * (3.0L * cosio * cosio - 1.0L) /
                  Power(static_cast<double>(1.0L - static_cast<Ext>(eo) * eo), 1.5, screen);
    const Ext del1 = t / (a1 * a1);
    m.a0 = a1 * (1.0L - del1 * (OneThird + del1 * (1.0L + Ratio134Over81 * del1)));
    m.delo = t / (m.a0 * m.a0);
    m.xnodp = xno / (1.0L + m.delo);
    m.aodp = m.a0 / (1.0L - m.delo);
    return m;
}

std::string CutLine(std::string_view line) {
    return std::string(line.substr(0, std::min(line.size(), TwoLineLength)));
}

}  // namespace

TwoLineConstants InitTwoLineConstants() {
    TwoLineConstants c;
    c.ke = static_cast<double>(
        std::sqrt(GravityParameterTimesSeconds / Cube(static_cast<double>(EarthRadiusKm))));
    const Ext q = DensityParameterQ0S;
    c.qoms24 = static_cast<double>(q * q * q * q);
    return c;
}

void ToKilometres(FourVector& position, FourVector& velocity) {
    for (int i = 1; i <= 3; ++i) {
        position(i) = static_cast<double>(position(i) * EarthRadiusKm);
        velocity(i) = static_cast<double>(velocity(i) * (EarthRadiusKm / 60.0L));
    }
    for (FourVector* v : {&position, &velocity}) {
        const Ext x = (*v)(1), y = (*v)(2), z = (*v)(3);
        (*v)(4) = static_cast<double>(std::sqrt(x * x + y * y + z * z));
    }
}

KeplerSolution SolveTwoLineKepler(long double capu, long double axn, long double ayn) {
    KeplerSolution k;
    Ext temp2 = capu;  // (E + omega)_1 = U
    for (int pass = 1; pass <= KeplerPasses; ++pass) {
        k.passes = pass;
        k.sinepw = std::sin(temp2);
        k.cosepw = std::cos(temp2);
        const Ext temp3 = axn * k.sinepw;
        const Ext temp4 = ayn * k.cosepw;
        const Ext temp5 = axn * k.cosepw;
        const Ext temp6 = ayn * k.sinepw;
        k.epw = (capu - temp4 + temp3 - temp2) / (1.0L - temp5 - temp6) + temp2;
        if (std::fabs(k.epw - temp2) <= KeplerTolerance) break;
        temp2 = k.epw;
    }
    return k;
}

TwoLinePropagator::TwoLinePropagator(const TwoLineConstants& constants) : constants_(constants) {
    elements_.ke = constants.ke;
    elements_.qoms24 = constants.qoms24;
}

ScreenLines TwoLinePropagator::TakeScreenLines() {
    ScreenLines lines;
    lines.swap(screen_);
    return lines;
}

void TwoLinePropagator::KeepTwoLineElementSet(std::string_view line1, std::string_view line2) {
    set_.line1 = CutLine(line1);
    set_.line2 = CutLine(line2);
}

namespace {

// The catalogue number as a message shows it: a control character (a NUL
// would end the message text) becomes '?'.
std::string ShownCatalogueNumber(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return text;
}

}  // namespace

void TwoLinePropagator::ParseTwoLineElements(int /*setNumber: one set is kept*/) {
    const std::string& line1 = set_.line1;
    const std::string& line2 = set_.line2;
    MeanElements m = elements_;
    auto real1 = [&](TwoLineField f) { return FieldAsReal(line1, f.column, f.width); };
    auto integer1 = [&](TwoLineField f) { return FieldAsInteger(line1, f.column, f.width); };
    auto real2 = [&](TwoLineField f) { return FieldAsReal(line2, f.column, f.width); };

    // Line 1: identification, epoch and the rate and drag terms.
    m.catalogueNumber.clear();
    if (static_cast<std::size_t>(CatalogueNumberField.column - 1) < line1.size())
        m.catalogueNumber = line1.substr(CatalogueNumberField.column - 1, CatalogueNumberField.width);
    m.epoch = real1(EpochField);
    // YYDDD.DDDDDDDD: a two-digit year and the day of the year.  Anything
    // else (a negative field, one of more than five digits before the point,
    // an exponent) gives no year at all, and the date helpers would turn its
    // year into an integer it does not fit.
    if (!(m.epoch >= 0.0 && m.epoch < MaximumTwoLineEpoch))
        throw OrbitDomainError("two-line element set " + ShownCatalogueNumber(m.catalogueNumber) +
                               ": the epoch (line 1, columns 19-32) is not of the form "
                               "YYDDD.DDDDDDDD; the orbit cannot be propagated");
    m.epochJulianDate = EpochToJulianDate(m.epoch);
    m.firstRate = real1(FirstRateField);
    m.secondRate = static_cast<double>(
        real1(SecondRateMantissaField) * 1e-05L *
        Power(10.0, integer1(SecondRateExponentField), &screen_));
    m.dragTerm = static_cast<double>(real1(DragMantissaField) * 1e-05L *
                                     Power(10.0, integer1(DragExponentField), &screen_));
    m.elementSetNumber = ThreeDigitText(integer1(ElementSetNumberField));

    // Line 2: the elements.
    m.inclination = real2(InclinationField);
    m.node = real2(NodeField);
    m.eccentricity = static_cast<double>(real2(EccentricityField) * 1e-07L);
    m.argumentOfPerigee = real2(PerigeeField);
    m.meanAnomaly = real2(MeanAnomalyField);
    m.meanMotion = real2(MeanMotionField);

    // The models divide by the mean motion (a1 = (k_e / n0)^(2/3)).
    if (!(m.meanMotion > 0.0))
        throw OrbitDomainError("two-line element set " + ShownCatalogueNumber(m.catalogueNumber) +
                               ": the mean motion (line 2, columns 53-63) is " +
                               (m.meanMotion == 0.0 ? "zero" : "not positive") +
                               "; the orbit cannot be propagated");

    // Units of the models.
    m.node = DegreesToRadians(m.node);
    m.argumentOfPerigee = DegreesToRadians(m.argumentOfPerigee);
    m.meanAnomaly = DegreesToRadians(m.meanAnomaly);
    m.inclination = DegreesToRadians(m.inclination);
    m.meanMotion = static_cast<double>(m.meanMotion * 2.0L * PiAsWritten / MinutesPerDay);
    m.firstRate =
        static_cast<double>(m.firstRate * 2.0L * PiAsWritten / (MinutesPerDay * MinutesPerDay));
    m.secondRate = static_cast<double>(m.secondRate * 2.0L * PiAsWritten /
                                       Cube(static_cast<double>(MinutesPerDay)));

    // The model's mean motion decides between near-Earth and deep space.
    const OriginalMeanMotion original =
        RecoverMeanMotion(m.meanMotion, m.eccentricity, m.inclination, m.ke, &screen_);
    m.deepSpace = (TwoPiAsWritten / original.xnodp >= DeepSpacePeriod) ? 1 : 0;
    m.initialise = 1;
    elements_ = m;
}

TwoLineState TwoLinePropagator::StateFromTwoLineElements(std::string_view line1,
                                                         std::string_view line2) {
    KeepTwoLineElementSet(line1, line2);
    ParseTwoLineElements(1);
    const double jd = EpochToJulianDate(elements_.epoch);
    FourVector position, velocity;
    PropagateTwoLine(jd, position, velocity);
    ToKilometres(position, velocity);
    TwoLineState state;
    state.epoch = static_cast<Ext>(jd) - ModifiedJulianOffset;
    state.position = Vector3(position(1), position(2), position(3));
    state.velocity = Vector3(velocity(1), velocity(2), velocity(3));
    state.screenLines = TakeScreenLines();
    return state;
}

void TwoLinePropagator::PropagateTwoLine(double utcJulianDate, FourVector& position, FourVector& velocity) {
    const double tsince =
        static_cast<double>((static_cast<Ext>(utcJulianDate) - elements_.epochJulianDate) * MinutesPerDay);
    PropagateSinceEpoch(tsince, position, velocity);
}

void TwoLinePropagator::PropagateSinceEpoch(double tsince, FourVector& position,
                                            FourVector& velocity) {
    if (elements_.deepSpace == 0)
        NearEarthModel(tsince, elements_.initialise, position, velocity);
    else
        DeepSpaceModel(tsince, elements_.initialise, position, velocity);
}

TwoLinePropagator::SecularIntermediates TwoLinePropagator::SecularSetUp(SecularSetup& u) {
    const MeanElements& m = elements_;
    SecularIntermediates w;
    const Ext eo = m.eccentricity;

    // Recover the original mean motion (n0'') and semi-major axis (a0'').
    const OriginalMeanMotion original =
        RecoverMeanMotion(m.meanMotion, m.eccentricity, m.inclination, m.ke, &screen_);
    u.aodp = static_cast<double>(original.aodp);
    u.xnodp = static_cast<double>(original.xnodp);
    u.cosio = static_cast<double>(std::cos(static_cast<Ext>(m.inclination)));
    w.theta2 = static_cast<Ext>(u.cosio) * u.cosio;
    u.x3thm1 = static_cast<double>(3.0L * w.theta2 - 1.0L);
    w.eosq = eo * eo;
    w.betao2 = 1.0L - w.eosq;
    w.betao = std::sqrt(w.betao2);

    // For perigee below 156 km the values of s and (q0 - s)^4 are altered.
    u.s4 = static_cast<double>(DensityParameterS);
    u.qoms24 = m.qoms24;
    const Ext perige = (original.aodp * (1.0L - eo) - 1.0L) * EarthRadiusKm;
    u.perige = static_cast<double>(perige);
    if (perige < PerigeeDefaultS) {
        Ext s4 = perige - SOffsetKm;
        if (perige <= PerigeeLowS) s4 = SLowKm;
        u.qoms24 = Power(static_cast<double>((Q0Km - s4) / EarthRadiusKm), 4.0, &screen_);
        u.s4 = static_cast<double>(s4 / EarthRadiusKm + 1.0L);
    }

    const Ext aodp = u.aodp;
    const Ext xnodp = u.xnodp;
    const Ext pinvsq = 1.0L / (aodp * aodp * w.betao2 * w.betao2);
    w.tsi = 1.0L / (aodp - u.s4);
    u.eta = static_cast<double>(aodp * eo * w.tsi);
    const Ext eta = u.eta;
    w.etasq = eta * eta;
    w.eeta = eo * eta;
    const Ext psisq = std::fabs(1.0L - w.etasq);
    w.coef = u.qoms24 * static_cast<Ext>(Power(static_cast<double>(w.tsi), 4.0, &screen_));
    w.coef1 = w.coef / Power(static_cast<double>(psisq), 3.5, &screen_);
    const Ext c2 = w.coef1 * xnodp *
                   (aodp * (1.0L + 1.5L * w.etasq + w.eeta * (4.0L + w.etasq)) +
                    K2TimesThreeQuarters * w.tsi / psisq * u.x3thm1 *
                        (8.0L + 3.0L * w.etasq * (8.0L + w.etasq)));
    u.c1 = static_cast<double>(m.dragTerm * c2);
    u.sinio = static_cast<double>(std::sin(static_cast<Ext>(m.inclination)));
    w.a3ovk2 = A30OverK2 * Power(1.0, 3.0, &screen_);
    const Ext a3ovk2 = w.a3ovk2;
    u.x1mth2 = static_cast<double>(1.0L - w.theta2);
    u.c4 = static_cast<double>(
        2.0L * xnodp * w.coef1 * aodp * w.betao2 *
        (eta * (2.0L + 0.5L * w.etasq) + eo * (0.5L + 2.0L * w.etasq) -
         TwoK2 * w.tsi / (aodp * psisq) *
             (-3.0L * u.x3thm1 * (1.0L - 2.0L * w.eeta + w.etasq * (1.5L - 0.5L * w.eeta)) +
              0.75L * u.x1mth2 * (2.0L * w.etasq - w.eeta * (1.0L + w.etasq)) *
                  std::cos(2.0L * m.argumentOfPerigee))));

    // Secular rates of M, omega and Omega.
    const Ext theta4 = w.theta2 * w.theta2;
    const Ext temp1 = K2TimesThree * pinvsq * xnodp;
    const Ext temp2 = temp1 * K2 * pinvsq;
    const Ext temp3 = K4TimesFiveQuarters * pinvsq * pinvsq * xnodp;
    u.xmdot = static_cast<double>(xnodp + 0.5L * temp1 * w.betao * u.x3thm1 +
                                  0.0625L * temp2 * w.betao *
                                      (13.0L - 78.0L * w.theta2 + 137.0L * theta4));
    const Ext x1m5th = 1.0L - 5.0L * w.theta2;
    u.omgdot = static_cast<double>(-0.5L * temp1 * x1m5th +
                                   0.0625L * temp2 * (7.0L - 114.0L * w.theta2 + 395.0L * theta4) +
                                   temp3 * (3.0L - 36.0L * w.theta2 + 49.0L * theta4));
    const Ext xhdot1 = -temp1 * u.cosio;
    u.xnodot = static_cast<double>(
        xhdot1 + (0.5L * temp2 * (4.0L - 19.0L * w.theta2) + 2.0L * temp3 * (3.0L - 7.0L * w.theta2)) *
                     u.cosio);
    u.xnodcf = static_cast<double>(3.5L * w.betao2 * xhdot1 * u.c1);
    u.t2cof = static_cast<double>(1.5L * u.c1);
    u.xlcof = static_cast<double>(0.125L * a3ovk2 * u.sinio * (3.0L + 5.0L * u.cosio) /
                                  (1.0L + u.cosio));
    u.aycof = static_cast<double>(0.25L * a3ovk2 * u.sinio);
    u.x7thm1 = static_cast<double>(7.0L * w.theta2 - 1.0L);
    return w;
}

namespace {

// Long-period periodics, Kepler's equation, short-period periodics and the
// orientation vectors: the common end of SGP4 and SDP4.  xinclBase is the
// inclination to which the short-period term is added (i0 for SGP4, the
// perturbed inclination for SDP4); the coefficients use the epoch inclination.
void PositionAndVelocity(const SecularSetup& u, Ext ke, Ext a, Ext e, Ext omega, Ext xnode,
                         Ext xl, Ext xinclBase, FourVector& position, FourVector& velocity,
                         ScreenLines* screen) {
    const Ext beta = std::sqrt(1.0L - e * e);
    const Ext xn = ke / Power(static_cast<double>(a), 1.5, screen);

    // Long-period periodics.
    const Ext axn = e * std::cos(omega);
    Ext temp = 1.0L / (a * beta * beta);
    const Ext xll = temp * u.xlcof * axn;
    const Ext aynl = temp * u.aycof;
    const Ext xlt = xl + xll;
    const Ext ayn = e * std::sin(omega) + aynl;

    // Kepler's equation for E + omega.
    const Ext capu = ReduceToTwoPi(static_cast<double>(xlt - xnode));
    const KeplerSolution kepler = SolveTwoLineKepler(capu, axn, ayn);
    const Ext sinepw = kepler.sinepw;
    const Ext cosepw = kepler.cosepw;

    // Preliminary quantities for the short-period periodics.
    const Ext ecose = axn * cosepw + ayn * sinepw;
    const Ext esine = axn * sinepw - ayn * cosepw;
    const Ext elsq = axn * axn + ayn * ayn;
    temp = 1.0L - elsq;
    const Ext pl = a * temp;
    const Ext r = a * (1.0L - ecose);
    Ext temp1 = 1.0L / r;
    const Ext rdot = ke * std::sqrt(a) * esine * temp1;
    const Ext rfdot = ke * std::sqrt(pl) * temp1;
    Ext temp2 = a * temp1;
    const Ext betal = std::sqrt(temp);
    const Ext temp3 = 1.0L / (1.0L + betal);
    const Ext cosu = temp2 * (cosepw - axn + ayn * esine * temp3);
    const Ext sinu = temp2 * (sinepw - ayn - axn * esine * temp3);
    const Ext uu = AngleFromPair(static_cast<double>(sinu), static_cast<double>(cosu));
    const Ext sin2u = 2.0L * sinu * cosu;
    const Ext cos2u = 2.0L * cosu * cosu - 1.0L;
    temp = 1.0L / pl;
    temp1 = K2 * temp;
    temp2 = temp1 * temp;

    // Short-period periodics.
    const Ext rk = r * (1.0L - 1.5L * temp2 * betal * u.x3thm1) + 0.5L * temp1 * u.x1mth2 * cos2u;
    const Ext uk = uu - 0.25L * temp2 * u.x7thm1 * sin2u;
    const Ext xnodek = xnode + 1.5L * temp2 * u.cosio * sin2u;
    const Ext xinck = xinclBase + 1.5L * temp2 * u.cosio * u.sinio * cos2u;
    const Ext rdotk = rdot - xn * temp1 * u.x1mth2 * sin2u;
    const Ext rfdotk = rfdot + xn * temp1 * (u.x1mth2 * cos2u + 1.5L * u.x3thm1);

    // Orientation vectors.
    const Ext sinuk = std::sin(uk);
    const Ext cosuk = std::cos(uk);
    const Ext sinik = std::sin(xinck);
    const Ext cosik = std::cos(xinck);
    const Ext sinnok = std::sin(xnodek);
    const Ext cosnok = std::cos(xnodek);
    const Ext xmx = -sinnok * cosik;
    const Ext xmy = cosnok * cosik;
    const Ext ux = xmx * sinuk + cosnok * cosuk;
    const Ext uy = xmy * sinuk + sinnok * cosuk;
    const Ext uz = sinik * sinuk;
    const Ext vx = xmx * cosuk - cosnok * sinuk;
    const Ext vy = xmy * cosuk - sinnok * sinuk;
    const Ext vz = sinik * cosuk;

    position(1) = static_cast<double>(rk * ux);
    position(2) = static_cast<double>(rk * uy);
    position(3) = static_cast<double>(rk * uz);
    velocity(1) = static_cast<double>(rdotk * ux + rfdotk * vx);
    velocity(2) = static_cast<double>(rdotk * uy + rfdotk * vy);
    velocity(3) = static_cast<double>(rdotk * uz + rfdotk * vz);
}

}  // namespace

void TwoLinePropagator::NearEarthModel(double tsince, std::int16_t& initialise,
                                       FourVector& position, FourVector& velocity) {
    const MeanElements& m = elements_;
    NearEarthSetup& u = nearEarth_;
    const Ext eo = m.eccentricity;
    const Ext bstar = m.dragTerm;

    if (initialise != 0) {
        u = NearEarthSetup{};
        const SecularIntermediates w = SecularSetUp(u);
        // Simplified drag when the perigee is below 220 km.
        u.isimp = (u.aodp * (1.0L - eo) < SimplifiedDragPerigee) ? 1 : 0;
        // C3 and the drag coefficient of M are proportional to 1/e0 and
        // 1/(e0 eta): for a circular set (e0 = 0) there is no perigee for
        // the drag to turn, and both coupling terms are taken as 0.
        u.c3 = (eo != 0.0L) ? static_cast<double>(w.coef * w.tsi * w.a3ovk2 * u.xnodp * u.sinio / eo)
                            : 0.0;
        u.c5 = static_cast<double>(2.0L * w.coef1 * u.aodp * w.betao2 *
                                   (1.0L + 2.75L * (w.etasq + w.eeta) + w.eeta * w.etasq));
        u.omgcof = static_cast<double>(bstar * u.c3 * std::cos(static_cast<Ext>(m.argumentOfPerigee)));
        u.xmcof = (w.eeta != 0.0L) ? static_cast<double>(MinusTwoThirds * w.coef * bstar / w.eeta)
                                   : 0.0;
        u.delmo = Power(static_cast<double>(1.0L + u.eta * std::cos(static_cast<Ext>(m.meanAnomaly))),
                        3.0, &screen_);
        u.sinmo = static_cast<double>(std::sin(static_cast<Ext>(m.meanAnomaly)));
        if (u.isimp == 0) {
            const Ext c1 = u.c1;
            const Ext aodp = u.aodp;
            const Ext s4 = u.s4;
            const Ext c1sq = c1 * c1;
            u.d2 = static_cast<double>(4.0L * aodp * w.tsi * c1sq);
            const Ext temp = u.d2 * w.tsi * c1 / 3.0L;
            u.d3 = static_cast<double>((17.0L * aodp + s4) * temp);
            u.d4 = static_cast<double>(0.5L * temp * aodp * w.tsi * (221.0L * aodp + 31.0L * s4) * c1);
            const Ext d2 = u.d2, d3 = u.d3, d4 = u.d4;
            u.t3cof = static_cast<double>(d2 + 2.0L * c1sq);
            u.t4cof = static_cast<double>(0.25L * (3.0L * d3 + c1 * (12.0L * d2 + 10.0L * c1sq)));
            u.t5cof = static_cast<double>(
                0.2L * (3.0L * d4 + 12.0L * c1 * d3 + 6.0L * d2 * d2 + 15.0L * c1sq * (2.0L * d2 + c1sq)));
        }
        initialise = 0;
    }

    // Secular gravity and atmospheric drag.
    const Ext t = tsince;
    const Ext xmdf = m.meanAnomaly + u.xmdot * t;
    const Ext omgadf = m.argumentOfPerigee + u.omgdot * t;
    const Ext xnoddf = m.node + u.xnodot * t;
    Ext omega = omgadf;
    Ext xmp = xmdf;
    const Ext tsq = t * t;
    const Ext xnode = xnoddf + u.xnodcf * tsq;
    Ext tempa = 1.0L - u.c1 * t;
    Ext tempe = bstar * u.c4 * t;
    Ext templ = u.t2cof * tsq;
    if (u.isimp == 0) {
        const Ext delomg = u.omgcof * t;
        const Ext delm =
            u.xmcof * (Power(static_cast<double>(1.0L + u.eta * std::cos(xmdf)), 3.0, &screen_) - u.delmo);
        const Ext temp = delomg + delm;
        xmp = xmdf + temp;
        omega = omgadf - temp;
        const Ext tcube = tsq * t;
        const Ext tfour = t * tcube;
        tempa = tempa - u.d2 * tsq - u.d3 * tcube - u.d4 * tfour;
        tempe = tempe + bstar * u.c5 * (std::sin(xmp) - u.sinmo);
        templ = templ + u.t3cof * tcube + tfour * (u.t4cof + t * u.t5cof);
    }
    const Ext a = u.aodp * tempa * tempa;
    const Ext e = eo - tempe;
    const Ext xl = xmp + omega + xnode + u.xnodp * templ;

    PositionAndVelocity(u, m.ke, a, e, omega, xnode, xl, m.inclination, position, velocity,
                        &screen_);
}

void TwoLinePropagator::DeepSpaceModel(double tsince, std::int16_t& initialise,
                                       FourVector& position, FourVector& velocity) {
    MeanElements& m = elements_;
    DeepSpaceSetup& u = deepSpace_;

    if (initialise != 0) {
        u = DeepSpaceSetup{};
        const SecularIntermediates w = SecularSetUp(u);
        initialise = 0;
        DeepSpaceInitArguments d;
        d.eqsq = static_cast<double>(w.eosq);
        d.siniq = u.sinio;
        d.cosiq = u.cosio;
        d.rteqsq = static_cast<double>(w.betao);
        d.ao = u.aodp;
        d.cosq2 = static_cast<double>(w.theta2);
        d.sinomo = static_cast<double>(std::sin(static_cast<Ext>(m.argumentOfPerigee)));
        d.cosomo = static_cast<double>(std::cos(static_cast<Ext>(m.argumentOfPerigee)));
        d.bsq = static_cast<double>(w.betao2);
        d.xlldot = u.xmdot;
        d.omgdt = u.omgdot;
        d.xnodot = u.xnodot;
        d.xnodp = u.xnodp;
        deepTerms_.DeepSpaceInit(m, d);
    }

    // Secular gravity and drag.
    const Ext t = tsince;
    double xmdf = static_cast<double>(m.meanAnomaly + u.xmdot * t);
    double omgadf = static_cast<double>(m.argumentOfPerigee + u.omgdot * t);
    const Ext xnoddf = m.node + u.xnodot * t;
    const Ext tsq = t * t;
    double xnode = static_cast<double>(xnoddf + u.xnodcf * tsq);
    const Ext tempa = 1.0L - u.c1 * t;
    const Ext tempe = m.dragTerm * u.c4 * t;
    const Ext templ = u.t2cof * tsq;
    double xn = u.xnodp;
    double em = 0.0;
    double xinc = 0.0;

    // Lunar-solar secular terms and resonance.
    deepTerms_.DeepSpaceSecular(tsince, xmdf, omgadf, xnode, em, xinc, xn);
    const Ext a = Power(static_cast<double>(m.ke / static_cast<Ext>(xn)),
                        static_cast<double>(TwoThirds), &screen_) *
                  tempa * tempa;
    double e = static_cast<double>(em - tempe);
    double xmam = static_cast<double>(xmdf + u.xnodp * templ);

    // Lunar-solar periodic terms.
    deepTerms_.DeepSpacePeriodic(tsince, e, xinc, omgadf, xnode, xmam);
    const Ext xl = static_cast<Ext>(xmam) + omgadf + xnode;

    PositionAndVelocity(u, m.ke, a, e, omgadf, xnode, xl, xinc, position, velocity, &screen_);
}

}  // namespace orbitlib
