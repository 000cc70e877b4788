#include "apps/common/progress.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>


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

std::string FitProgress::Iteration() const {
    return "fit iteration " + std::to_string(iteration_) + (untilConverged_ ? " of at most " : " of ") +
           std::to_string(iterations_);
}

void FitProgress::IterationStarted(int iterationNumber) {
    iteration_ = iterationNumber;
    pass_ = -1;
    line_.Show(Iteration());
}

void FitProgress::PassProgress(const orbitlib::PassEcho& echo) {
    // The passes are numbered from 0, the pass of the unchanged parameters.
    if (echo.pass == pass_) return;
    pass_ = echo.pass;
    line_.Show(Iteration() + ", pass " + std::to_string(echo.pass + 1) + " of " + std::to_string(passes_));
}

void FitProgress::Solved(const orbitlib::NormalEquationsResult& solution) {
    char text[64];
    std::snprintf(text, sizeof text, " solved, RMS %.3Lf m", solution.rmsAfter);
    line_.Show(Iteration() + text);
}

bool IsTerminal(const std::ostream& stream) { return &stream == &std::cerr && isatty(STDERR_FILENO) == 1; }

}  // namespace orbitapp
