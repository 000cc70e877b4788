// Reading of two-line sets: fixed-column fields, epochs, the small arithmetic
// helpers and the parse into mean elements.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/twoline/two_line.h"
#include "tests/support/check.h"
#include "tests/twoline/two_line_sets.h"

namespace {

using namespace orbitlib;
using namespace twolinetest;

TEST(TwoLineFields, RealFieldsReadBlanksAsZerosAndStopAtTheEndOfTheLine) {
    struct Case {
        const char* line;
        int column, width;
        double expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"x1 5x", 2, 3, 105.0, "a blank inside the field is a zero digit"},
        {"x 12x", 2, 3, 12.0, "a leading blank is harmless"},
        {"x -.5", 3, 3, -0.5, "sign and point without a leading digit"},
        {"12345", 4, 5, 45.0, "a field past the end of the line yields the characters present"},
        {"123", 5, 3, 0.0, "a field entirely beyond the line reads as 0"},
        {"12   ", 3, 3, 0.0, "a blank field reads as 0"},
        {"1.5e2", 1, 5, 150.0, "decimal exponent"},
        {"+2.25", 1, 5, 2.25, "explicit plus sign"},
        {"1a", 1, 2, 0.0, "a field that does not convert reads as 0"},
        {" -1", 1, 3, 0.0, "a blank before the sign becomes 0-1, which does not convert"},
        {"1.5.", 1, 4, 0.0, "two decimal points do not convert"},
        {"inf", 1, 3, 0.0, "words are not numbers"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldAsReal(c.line, c.column, c.width), c.expected) << c.why << ": '" << c.line << "'";
}

TEST(TwoLineFields, IntegerFieldsAreSixteenBit) {
    EXPECT_EQ(FieldAsInteger("-3", 1, 2), -3);
    EXPECT_EQ(FieldAsInteger(" 7", 1, 2), 7) << "leading blank as zero";
    EXPECT_EQ(FieldAsInteger("1 2", 1, 3), 102) << "inner blank as zero";
    EXPECT_EQ(FieldAsInteger("32767", 1, 5), 32767);
    EXPECT_EQ(FieldAsInteger("32768", 1, 5), 0) << "out of the 16-bit range does not convert";
    EXPECT_EQ(FieldAsInteger("1.5", 1, 3), 0) << "not an integer";
    EXPECT_EQ(FieldAsInteger("12", 3, 2), 0) << "beyond the line";
    EXPECT_EQ(FieldAsInteger("+-5", 1, 3), 0);
}

TEST(TwoLineFields, TextHelpers) {
    std::string text = " 1 2 ";
    BlanksToZeros(text);
    EXPECT_EQ(text, "01020");
    EXPECT_EQ(TwoDigitText(7), "07");
    EXPECT_EQ(TwoDigitText(42), "42");
    EXPECT_EQ(ThreeDigitText(8), "008");
    EXPECT_EQ(ThreeDigitText(999), "999");
    EXPECT_EQ(ThreeDigitText(105), "105");
}

TEST(TwoLineEpochs, JulianDatesOfTwoLineEpochs) {
    // Julian dates of the civil dates (Gregorian calendar).
    struct Case {
        double epoch;
        double julianDate;
        const char* why;
    };
    const std::vector<Case> cases = {
        {98001.5, 2450815.0, "year 98, day 1.5: 1998 January 1, 12 h"},
        {57001.0, 2435839.5, "year 57 is 1957"},
        {56001.0, 2471998.5, "year 56 is 2056"},
        {0.0, 2451543.5, "year 00 day 0: 2000 January 0.0"},
        {12306.0, 2456232.5, "2012 day 306: November 1"},
        {80275.98708465, 2444238.5 + 275.98708465, "the report's sample set"},
    };
    // The day is recovered as fraction(epoch / 1000) * 1000 in extended
    // precision, and the sum held in 64 bits: half a unit of the last place
    // of a Julian date near 2.45e6 is 2.3e-10 day.
    for (const Case& c : cases)
        EXPECT_VVD(EpochToJulianDate(c.epoch), c.julianDate, 5e-10L, c.why);
    EXPECT_EQ(YearStartJulianDate(2000), 2451543.5);
    EXPECT_EQ(YearStartJulianDate(1950), 2433281.5) << "1950 January 0.0";
    EXPECT_EQ(YearStartJulianDate(1901), 2415384.5);
}

TEST(TwoLineEpochs, SiderealAngleAndDaysSince1950) {
    // At 2000 January 1, 0 h UT (T = -0.5 day in centuries) the mean
    // sidereal time is 24110.54841 - 8640184.812866/73050 + ... seconds;
    // check against the polynomial evaluated here independently.
    double d50 = 0.0;
    const double theta = SiderealAngle(1.0, d50);  // 2000 day 1.0
    const long double t = -0.5L / 36525.0L;
    long double seconds = ((0.093104L - 6.2e-06L * t) * t + 8640184.812866L) * t + 24110.54841L;
    seconds = std::fmod(seconds, 86400.0L);
    // The day comes from fraction(0.001 epoch) 1000, in which a whole day
    // may come out as the day before plus a fraction just below 1; the rate
    // 86636.555366976 s per day then stands in for the polynomial's
    // day-to-day change, which differs by less than 1e-6 s (7e-11 rad).
    EXPECT_VVD(theta, 6.283185307179586L * seconds / 86400.0L, 1e-10L, "GMST at 2000 Jan 1 0 h, rad");
    EXPECT_VVD(d50, 2451544.5L - 2433281.5L, 1e-9L, "days since 1950 January 0.0");

    // Half a day later the angle has advanced by 86636.555366976 s / 2.
    double d50Noon = 0.0;
    const double noon = SiderealAngle(1.5, d50Noon);
    const long double advance = 6.283185307179586L * (86636.555366976L / 2.0L - 43200.0L) / 86400.0L;
    EXPECT_VVD(noon, std::fmod(theta + 3.141592653589793L + advance, 6.283185307179586L), 1e-10L,
               "12 h of sidereal rotation, rad");
    EXPECT_VVD(d50Noon, d50 + 0.5, 1e-9L, "days since 1950 include the fraction");
    // GMST at J2000.0 (2000 January 1, 12 h UT1) is 18.697374558 h; the
    // polynomial at 0 h plus the rate gives it to 1e-9 rad.
    EXPECT_VVD(noon, 18.697374558L * 3.141592653589793L / 12.0L, 1e-8L, "GMST at J2000.0, rad");
}

TEST(TwoLineArithmetic, AngleFromPairCoversMinusHalfPiToThreeHalvesPi) {
    const long double pi = 3.141592653589793L;
    struct Case {
        double s, c;
        long double expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {-1.0, 0.0, 1.5L * pi, "c = 0, s < 0 gives 3 pi / 2, not -pi / 2"},
        {1.0, 0.0, 0.5L * pi, "c = 0, s > 0"},
        {0.0, 0.0, 1.5L * pi, "c = 0, s = 0 takes the second branch"},
        {-1.0, 1.0, -0.25L * pi, "fourth quadrant stays negative"},
        {1.0, 1.0, 0.25L * pi, "first quadrant"},
        {1.0, -1.0, 0.75L * pi, "second quadrant"},
        {-1.0, -1.0, 1.25L * pi, "third quadrant"},
    };
    for (const Case& c : cases) EXPECT_VVD(AngleFromPair(c.s, c.c), c.expected, 1e-15L, c.why);
}

TEST(TwoLineArithmetic, ModuloPowerAndConversions) {
    EXPECT_EQ(RealModulo(-1.0, 360.0), 359.0);
    EXPECT_EQ(RealModulo(720.0, 360.0), 0.0);
    EXPECT_EQ(RealModulo(725.0, 360.0), 5.0);
    EXPECT_VVD(ReduceToTwoPi(-0.5), 6.283185307179586L - 0.5L, 1e-15L, "negative angle");
    EXPECT_VVD(ReduceToTwoPi(7.0), 7.0L - 6.283185307179586L, 1e-15L, "angle above 2 pi");
    EXPECT_EQ(Cube(3.0), 27.0);
    EXPECT_VVD(DegreesToRadians(180.0), 3.141592653589793L, 1e-15L, "pi");

    ScreenLines screen;
    EXPECT_VVD(Power(2.0, 3.0, &screen), 8.0L, 1e-14L, "exp(3 ln 2)");
    EXPECT_VVD(Power(10.0, -3.0, &screen), 1e-3L, 1e-18L, "negative exponent");
    EXPECT_EQ(Power(1.0, 3.0, &screen), 1.0);
    EXPECT_TRUE(screen.empty());

    // A non-positive base: the message, then a finite continuation.
    EXPECT_VVD(Power(-2.0, 3.0, &screen), -8.0L, 1e-14L, "odd integral power keeps its sign");
    EXPECT_VVD(Power(-4.0, 0.5, &screen), 2.0L, 1e-15L, "otherwise the power of the magnitude");
    EXPECT_EQ(Power(0.0, 1.5, &screen), 0.0);
    ASSERT_EQ(screen.size(), 3u);
    for (const std::string& line : screen) EXPECT_EQ(line, "Invalid argument in Function Power!");
    EXPECT_EQ(Power(-1.0, 2.0, nullptr), 1.0) << "without a screen the message is dropped";
}

TEST(TwoLineParse, FieldsOfTheReportsSampleSet) {
    TwoLinePropagator p(InitTwoLineConstants());
    p.KeepTwoLineElementSet(Set88888Line1, Set88888Line2);
    p.ParseTwoLineElements(1);
    const MeanElements& m = p.Elements();
    const long double pi = 3.141592653589793L;
    const long double radians = pi / 180.0L;
    EXPECT_EQ(m.catalogueNumber, "88888");
    EXPECT_EQ(m.elementSetNumber, "008");
    EXPECT_EQ(m.epoch, 80275.98708465);
    EXPECT_VVD(m.epochJulianDate, 2444238.5L + 275.98708465L, 5e-10L, "Julian date of the epoch");
    EXPECT_VVD(m.inclination, 72.8435L * radians, 1e-15L, "i0, rad");
    EXPECT_VVD(m.node, 115.9689L * radians, 1e-15L, "node, rad");
    EXPECT_VVD(m.eccentricity, 0.0086731L, 1e-17L, "e0");
    EXPECT_VVD(m.argumentOfPerigee, 52.6988L * radians, 1e-15L, "omega0, rad");
    EXPECT_VVD(m.meanAnomaly, 110.5714L * radians, 1e-15L, "M0, rad");
    EXPECT_VVD(m.meanMotion, 16.05824518L * 2.0L * pi / 1440.0L, 1e-17L, "n0, rad/min");
    EXPECT_VVD(m.firstRate, 0.00073094L * 2.0L * pi / (1440.0L * 1440.0L), 1e-20L, "rad/min^2");
    EXPECT_VVD(m.secondRate, 0.13844e-3L * 2.0L * pi / (1440.0L * 1440.0L * 1440.0L), 1e-24L,
               "mantissa 13844 times 1e-5, exponent -3; rad/min^3");
    EXPECT_VVD(m.dragTerm, 0.66816e-4L, 1e-18L, "B*, per Earth radius");
    EXPECT_EQ(m.initialise, 1);
    EXPECT_EQ(m.deepSpace, 0);
    EXPECT_VVD(m.ke, std::sqrt(1434962880.0L / (6378.135L * 6378.135L * 6378.135L)), 1e-16L, "k_e");
    EXPECT_VVD(m.ke, 0.0743669161L, 1e-10L, "k_e as the report lists it");
    EXPECT_VVD(m.qoms24, 1.88027916e-9L, 1e-17L, "q0s^4 as the report lists it");

    p.KeepTwoLineElementSet(Set11801Line1, Set11801Line2);
    p.ParseTwoLineElements(1);
    EXPECT_EQ(p.Elements().deepSpace, 1);
    EXPECT_VVD(p.Elements().dragTerm, 0.14311e-1L, 1e-17L, "B* 14311-1");
}

TEST(TwoLineParse, LinesAreCutToSixtyNineCharacters) {
    TwoLinePropagator p(InitTwoLineConstants());
    const std::string long1 = Set88888Line1 + " 12345678901234567890";
    const std::string long2 = Set88888Line2 + " 99999";
    p.StateFromTwoLineElements(long1, long2);
    EXPECT_EQ(p.ElementSet().line1, long1.substr(0, 69));
    EXPECT_EQ(p.ElementSet().line2, long2.substr(0, 69));
    EXPECT_EQ(p.Elements().catalogueNumber, "88888");
}

TEST(TwoLineParse, ShortLinesGiveZeroFields) {
    // Line 1 stops after the epoch, line 2 after the eccentricity: the
    // drag term and the later elements read as 0; the missing mean motion
    // is refused.
    TwoLinePropagator p(InitTwoLineConstants());
    p.KeepTwoLineElementSet(Set88888Line1.substr(0, 32), Set88888Line2);
    p.ParseTwoLineElements(1);
    EXPECT_EQ(p.Elements().epoch, 80275.98708465);
    EXPECT_EQ(p.Elements().dragTerm, 0.0);
    EXPECT_EQ(p.Elements().firstRate, 0.0);
    EXPECT_EQ(p.Elements().elementSetNumber, "000");
    p.KeepTwoLineElementSet(Set88888Line1, Set88888Line2.substr(0, 33));
    EXPECT_THROW(p.ParseTwoLineElements(1), OrbitDomainError);
}

TEST(TwoLineParse, ZeroMeanMotionIsRefused) {
    SetFields f;
    f.meanMotion = 0.0;
    TwoLinePropagator p(InitTwoLineConstants());
    p.StateFromTwoLineElements(Set88888Line1, Set88888Line2);
    const MeanElements before = p.Elements();
    try {
        p.StateFromTwoLineElements(Line1(f), Line2(f));
        FAIL() << "a zero mean motion must be refused";
    } catch (const OrbitDomainError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("99999"), std::string::npos) << what;
        EXPECT_NE(what.find("mean motion"), std::string::npos) << what;
        EXPECT_NE(what.find("zero"), std::string::npos) << what;
    }
    EXPECT_EQ(p.Elements().meanMotion, before.meanMotion) << "the previous elements stay";
    f.meanMotion = -1.0;
    EXPECT_THROW(p.StateFromTwoLineElements(Line1(f), Line2(f)), OrbitDomainError);
}

}  // namespace
