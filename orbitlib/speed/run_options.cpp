#include "orbitlib/speed/run_options.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>

namespace orbitlib {

namespace {

std::string Trimmed(const char* text) {
    std::string s = text == nullptr ? "" : text;
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && blank(static_cast<unsigned char>(s[first]))) ++first;
    return s.substr(first);
}

// A whole number 1..MaxRunThreads written with digits only, or 0.
int ThreadCountOf(const std::string& text) {
    if (text.empty() || text.size() > 4) return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return (value >= 1 && value <= MaxRunThreads) ? value : 0;
}

bool SaysOff(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "0" || text == "off" || text == "no" || text == "false";
}

}  // namespace

int DefaultThreadCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(hardware == 0 ? 1u : std::min(hardware, 1u << 16)), 1, MaxRunThreads);
}

RunOptions ParseRunOptions(const char* threads, const char* environmentCache) {
    RunOptions options;
    const int count = ThreadCountOf(Trimmed(threads));
    options.threads = count > 0 ? count : DefaultThreadCount();
    options.environmentSharing = !SaysOff(Trimmed(environmentCache));
    return options;
}

}  // namespace orbitlib
