#include "apps/common/progress.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "orbitlib/fit/partials.h"

namespace orbitapp {

namespace {

// The records between two updates of a pass's line.
inline constexpr long RecordsPerUpdate = 48;

}  // namespace

void ProgressLine::Show(const std::string& text) {
    if (stream_ == nullptr) return;
    const std::string line = program_ + ": " + text;
    std::string padded = "\r" + line;
    if (line.size() < width_) padded += std::string(width_ - line.size(), ' ') + "\r" + line;
    width_ = line.size();
    *stream_ << padded << std::flush;
}

void ProgressLine::Clear() {
    if (stream_ == nullptr || width_ == 0) return;
    *stream_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
}

void FitProgress::IterationStarted(int iterationNumber) {
    iteration_ = iterationNumber;
    pass_ = 0;
    line_.Show("fit iteration " + std::to_string(iterationNumber) + " of " + std::to_string(orbitlib::IterationCount));
}

void FitProgress::PassProgress(const orbitlib::PassEcho& echo) {
    if (echo.pass != pass_) {
        pass_ = echo.pass;
        records_ = 0;
    }
    if (records_++ % RecordsPerUpdate != 0) return;
    char text[128];
    std::snprintf(text, sizeof text, "fit iteration %d of %d, pass %d of %d, record %ld", iteration_,
                  orbitlib::IterationCount, echo.pass, orbitlib::PassCount, records_);
    line_.Show(text);
}

void FitProgress::Solved(const orbitlib::NormalEquationsResult& solution) {
    char text[128];
    std::snprintf(text, sizeof text, "fit iteration %d of %d solved, RMS %.3Lf m", iteration_,
                  orbitlib::IterationCount, solution.rmsAfter);
    line_.Show(text);
}

bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && isatty(STDERR_FILENO) == 1; }

}  // namespace orbitapp
