// The progress of long stages on standard error, shown only when it is a
// terminal: one line rewritten in place ("kovarin: fit iteration 2 of 4,
// pass 5 of 8, ..."), cleared when the stage ends.  Nothing of it goes to
// the console or the report.
#pragma once

#include <ostream>
#include <string>

#include "orbitlib/fit/improve.h"

namespace orbitapp {

class ProgressLine {
public:
    // stream: where the line goes, or null for no progress at all.
    ProgressLine(std::ostream* stream, std::string program) : stream_(stream), program_(std::move(program)) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Clear(); }

    bool Shown() const { return stream_ != nullptr; }
    // Replaces the line by "<program>: <text>".
    void Show(const std::string& text);
    // Removes the line, leaving the cursor at its start.
    void Clear();

private:
    std::ostream* stream_;
    std::string program_;
    std::size_t width_ = 0;  // characters of the line shown
};

// The fit's iterations and passes on a ProgressLine: "fit iteration 2 of 4,
// pass 5 of 8" for a fit of a fixed count, "fit iteration 2 of at most 15,
// pass 5 of 12" for one that iterates until converged.
class FitProgress : public orbitlib::FitObserver {
public:
    // passes: the passes of an iteration (the model's parameters and the
    // pass of the unchanged ones); iterations: the fit's count, or its
    // limit when untilConverged.
    FitProgress(ProgressLine& line, int passes, int iterations, bool untilConverged)
        : line_(line), passes_(passes), iterations_(iterations), untilConverged_(untilConverged) {}
    void IterationStarted(int iterationNumber) override;
    void PassProgress(const orbitlib::PassEcho& echo) override;
    void Solved(const orbitlib::NormalEquationsResult& solution) override;

private:
    std::string Iteration() const;

    ProgressLine& line_;
    int passes_;
    int iterations_;
    bool untilConverged_;
    int iteration_ = 0;
    int pass_ = -1;  // the pass shown
};

// IsTerminal: true when the stream is std::cerr and standard error is a
// terminal.
bool IsTerminal(const std::ostream& stream);

}  // namespace orbitapp
