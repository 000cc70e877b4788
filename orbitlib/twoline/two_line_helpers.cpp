// Arithmetic, text-field and date helpers of the two-line element subsystem.

#include "orbitlib/twoline/two_line_helpers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

namespace {

using Ext = long double;

// Literals of the helpers, as the models write them.

// The field copy of FieldAsReal / FieldAsInteger: up to width characters from
// column (counted from 1), blanks as zeros, "0" when empty.
std::string FieldCopy(std::string_view line, int column, int width) {
    // A line that ends inside the field gives a shorter copy, since substr stops at the end of the
    // line; a line that ends before the field leaves the copy empty.
    std::string copy;
    if (column < 1) column = 1;
    if (width > 0 && static_cast<std::size_t>(column - 1) < line.size())
        copy = std::string(line.substr(static_cast<std::size_t>(column - 1),
                                       static_cast<std::size_t>(width)));
    BlanksToZeros(copy);
    // Guarantees at least one character, so the two field readers may look at the first character
    // without a length test.
    if (copy.empty()) copy.push_back('0');
    return copy;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. [digits]] | [sign] . digits, then [e|E [sign] digits].
bool IsDecimalText(std::string_view text) {
    // Accepts text only when it is a decimal number from end to end. from_chars alone would also
    // take words such as inf and nan.
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    // A sign or a point needs a digit beside it: "-." fails here, while "5." and ".5" pass.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == n;
}

}  // namespace

double Power(double x, double y, ScreenLines* screen) {
    if (x > 0.0) return static_cast<double>(std::exp(static_cast<Ext>(y) * std::log(static_cast<Ext>(x))));
    if (screen != nullptr) screen->emplace_back(PowerArgumentMessage);
    // Continue with a finite value: the magnitude of the power, with the sign
    // of an odd integral power; 0 for a zero base.
    if (!(x < 0.0)) return x == 0.0 ? 0.0 : x;  // zero, or NaN passed through
    // -x is positive here, so the logarithm exists. Power(-2, 3) forms exp(3 ln 2) = 8 and returns
    // -8 because 3 is odd; exponents 2 and 2.5 keep the positive magnitude.
    const Ext magnitude = std::exp(static_cast<Ext>(y) * std::log(-static_cast<Ext>(x)));
    const bool oddIntegral = std::trunc(y) == y && std::fmod(y, 2.0) != 0.0;
    return static_cast<double>(oddIntegral ? -magnitude : magnitude);
}

// Both products are formed in extended precision and rounded to double once, on return.
double Cube(double x) {
    const Ext v = x;
    return static_cast<double>(v * v * v);
}

double DegreesToRadians(double x) { return static_cast<double>(PiAsWritten * x / 180.0L); }

// trunc rounds toward zero, so a negative a can leave a negative remainder, which is lifted by one
// b: a = -370 and b = 360 give trunc = -1, r = -10 and the result 350.
double RealModulo(double a, double b) {
    const Ext r = static_cast<Ext>(a) - std::trunc(static_cast<Ext>(a) / b) * b;
    return static_cast<double>(r < 0.0L ? r + b : r);
}

double ReduceToTwoPi(double x) { return RealModulo(x, static_cast<double>(TwoPiAsWritten)); }

double AngleFromPair(double s, double c) {
    // Tested before the division by c; the pair (0, 0) also ends here, with the three-halves
    // value.
    if (c == 0.0) return static_cast<double>(s > 0.0 ? HalfPiAsWritten : ThreeHalvesPiAsWritten);
    // The quotient is the same for (s, c) and (-s, -c), so the sign of c picks the half turn: s =
    // 1, c = -1 gives -pi/4 + pi = 3pi/4.
    const Ext a = std::atan(static_cast<Ext>(s) / c);
    return static_cast<double>(c > 0.0 ? a : a + PiAsWritten);
}

double FieldAsReal(std::string_view line, int column, int width) {
    std::string text = FieldCopy(line, column, width);
    if (!IsDecimalText(text)) return 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so the plus is stepped over.
    if (*first == '+') ++first;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last) return 0.0;
    return value;
}

std::int16_t FieldAsInteger(std::string_view line, int column, int width) {
    std::string text = FieldCopy(line, column, width);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const char* digits = (*first == '+' || *first == '-') ? first + 1 : first;
    if (digits == last) return 0;
    for (const char* c = digits; c != last; ++c)
        if (!IsDigit(*c)) return 0;
    if (*first == '+') ++first;
    std::int16_t value = 0;
    const auto result = std::from_chars(first, last, value);
    // "40000" passes the digit test but exceeds the 16-bit maximum of 32767, so from_chars reports
    // a range error and the field reads as 0.
    if (result.ec != std::errc() || result.ptr != last) return 0;
    return value;
}

// Trailing blanks change the value of a whole number: "12 " becomes "120".
void BlanksToZeros(std::string& text) {
    for (std::size_t i = text.size(); i > 0; --i)
        if (text[i - 1] == ' ') text[i - 1] = '0';
}

std::string TwoDigitText(int v) {
    const char digits[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    return std::string(digits, 2);
}

// Leading zeros keep the width at three: 45 gives '0' followed by "45".
std::string ThreeDigitText(int v) {
    const std::string tail = TwoDigitText(v % 100);
    const char digits[3] = {static_cast<char>('0' + v / 100), tail[0], tail[1]};
    return std::string(digits, 3);
}

// For 2024: y = 2023, a = 20, b = 2 - 20 + 5 = -13, and 738900 + 428 + 1720994.5 - 13 = 2460309.5,
// which is 31 December 2023, 0 h.
double YearStartJulianDate(int year) {
    const Ext y = static_cast<Ext>(year) - 1.0L;
    const Ext a = std::trunc(y / 100.0L);
    const Ext b = 2.0L - a + std::trunc(a / 4.0L);
    return static_cast<double>(std::trunc(365.25L * y) + 428.0L + 1720994.5L + b);
}

namespace {

// Year (four digits) and day of year with fraction of a two-line epoch, on
// the scale of the epoch (UTC for a two-line set).
void SplitTwoLineEpoch(double epoch, int& year, Ext& day) {
    // 24060.5 gives x = 24.0605, so the year digits are 24 and the day is 60.5. Extended precision
    // limits the loss of day-fraction digits when the whole part is subtracted.
    const Ext x = 0.001L * epoch;
    const Ext whole = std::trunc(x);
    year = TwoLineYear(static_cast<int>(whole));
    day = (x - whole) * 1000.0L;
}

}  // namespace

double EpochToJulianDate(double utcEpoch) {
    int year = 0;
    Ext day = 0.0L;
    SplitTwoLineEpoch(utcEpoch, year, day);
    // Day 1.0 is 1 January 0 h and the year start is day 0.0, so a plain sum is enough: 24060.5
    // gives 2460309.5 + 60.5 = 2460370.0.
    return static_cast<double>(YearStartJulianDate(year) + day);
}

double SiderealAngle(double utcEpoch, double& daysSince1950) {
    int year = 0;
    Ext day = 0.0L;
    SplitTwoLineEpoch(utcEpoch, year, day);
    const Ext d = std::trunc(day);
    const Ext f = day - d;
    // The polynomial is evaluated at 0 h and the day fraction enters through its own term below;
    // putting f into t as well would count it twice.
    const Ext jd0 = YearStartJulianDate(year) + d;  // 0 h UT of the day
    const Ext t = (jd0 - 2451545.0L) / DaysPerJulianCentury;
    const Ext theta0 = ((0.093104L - 6.2e-06L * t) * t + 8640184.812866L) * t + 24110.54841L;
    // Before 2000 t is negative and the sum can be far below zero; RealModulo brings it into one
    // day of seconds, so the angle needs no further reduction.
    const Ext theta = RealModulo(static_cast<double>(theta0 + 86636.555366976L * f), 86400.0);
    daysSince1950 = static_cast<double>(jd0 - 2433281.5L + f);
    return static_cast<double>(TwoPiAsWritten * theta / SecondsPerDay);
}

}  // namespace orbitlib
