#include "orbitlib/io/format.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orbitlib {

std::string Printed(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char buffer[256];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        text.resize(static_cast<std::size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string Fixed(Real x, int width, int decimals) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, "%*.*Lf", width, decimals, x);
    if (n < 0) return std::string(static_cast<std::size_t>(width), '*');
    if (static_cast<std::size_t>(n) >= sizeof buffer) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), "%*.*Lf", width, decimals, x);
        big.resize(static_cast<std::size_t>(n));
        return big;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string Field(Real x, int width, int decimals) {
    std::string text = Fixed(x, width, decimals);
    if (text.empty() || text.front() != ' ') text.insert(0, 1, ' ');
    return text;
}

std::string Integer(long long n, int width) {
    char buffer[64];
    const int k = std::snprintf(buffer, sizeof buffer, "%*lld", width, n);
    return std::string(buffer, static_cast<std::size_t>(k));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Strip(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool ParseReal(std::string_view text, Real& value) {
    const std::string s(Strip(text));
    if (s.empty()) return false;
    // Only plain decimal numbers: no hexadecimal, infinities or NaN.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return false;
    }
    errno = 0;
    char* end = nullptr;
    const Real v = std::strtold(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseInteger(std::string_view text, long long& value) {
    const std::string s(Strip(text));
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

bool ParseLeadingInteger(std::string_view text, long long& value) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == digits) return false;
    if (j < text.size() && !IsBlank(text[j])) return false;
    errno = 0;
    const std::string s(text.substr(i, j - i));
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    value = v;
    return true;
}

}  // namespace orbitlib
