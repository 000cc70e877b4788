// Where the readers and the report writers write: the console (progress
// echo) and the report file.  Both are owned by the program's main sequence
// and handed to every stage; nothing here is global.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/io/text_file.h"

namespace orbitlib {

// Where the warnings of a run go besides the console: a warning says that
// the input is degraded and the figures may suffer (an ERP file missing,
// unreadable or of other days, a force parameter dropped, a line not read),
// as against a note, which informs.  The programs copy each to standard
// error and into the summary's warnings.
class WarningSink {
public:
    virtual ~WarningSink() = default;
    // One warning line, "warning: ...", in the order given.
    virtual void Warn(std::string_view line) = 0;
};

struct OutputContext {
    std::ostream& console;  // the console (standard output of the program)
    TextWriter& report;     // the open report, kovarin.prt or tessoma.prt
    // The run's warnings; null: a warning is a console line like any other.
    WarningSink* warnings = nullptr;

    // One line to the console.
    void ConsoleLine(std::string_view line = {}) const { console << line << '\n'; }
    // A warning line: to the sink, which also puts it on the console, or
    // without a sink to the console.
    void Warning(std::string_view line) const {
        if (warnings != nullptr)
            warnings->Warn(line);
        else
            ConsoleLine(line);
    }
    // One line to the report (checked like every write of the report).
    void ReportLine(std::string_view line = {}) const { report.WriteLine(line); }
    // A block that goes to both: the console copy first, then the report.
    void BothBlock(const std::vector<std::string>& lines) const {
        for (const auto& line : lines) ConsoleLine(line);
        for (const auto& line : lines) ReportLine(line);
    }
};

}  // namespace orbitlib
