#include "apps/common/progress.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include "orbitlib/fit/partials.h"

namespace orbitapp {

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
    pass_ = -1;
    line_.Show("fit iteration " + std::to_string(iterationNumber) + " of " + std::to_string(orbitlib::IterationCount));
}

void FitProgress::PassProgress(const orbitlib::PassEcho& echo) {
    // The passes are numbered from 0, the pass of the unchanged parameters.
    if (echo.pass == pass_) return;
    pass_ = echo.pass;
    line_.Show("fit iteration " + std::to_string(iteration_) + " of " + std::to_string(orbitlib::IterationCount) +
               ", pass " + std::to_string(echo.pass + 1) + " of " + std::to_string(orbitlib::PassCount));
}

void FitProgress::Solved(const orbitlib::NormalEquationsResult& solution) {
    char text[128];
    std::snprintf(text, sizeof text, "fit iteration %d of %d solved, RMS %.3Lf m", iteration_,
                  orbitlib::IterationCount, solution.rmsAfter);
    line_.Show(text);
}

bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && isatty(STDERR_FILENO) == 1; }

}  // namespace orbitapp
