#include "apps/common/command_line.h"

#include <cstdlib>
#include <string_view>

#ifndef ORBIT_VERSION
#define ORBIT_VERSION "unknown"
#endif

namespace orbitapp {

std::string UsageText(const std::string& program) {
    const bool kovarin = program == "kovarin";
    std::string text = "Usage: " + program + " [--help | --version]\n\n";
    if (kovarin) {
        text +=
            "kovarin fits the orbit of one Earth satellite to the positions of a first list\n"
            "of SP3 files (least squares: the position and velocity at the first observed\n"
            "epoch and a radiation-pressure coefficient, or five with the precise model;\n"
            "four iterations), then predicts the fitted orbit to the epochs of a second\n"
            "list of SP3 files and reports predicted minus observed X, Y, Z in metres.\n\n";
    } else {
        text +=
            "tessoma fits the orbit of one Earth satellite to the positions of a list of SP3\n"
            "files as kovarin does, then tabulates the restored positions on one or more\n"
            "time grids in the celestial (CRS) and the terrestrial (TRS) frame.\n\n";
    }
    text +=
        "Start it without arguments in its working directory.  It reads there\n"
        "  " + program + ".ini      the settings, line by line: a title, the file with\n"
        "                   elements, the object's pattern in it, the object's pattern\n"
        "                   in the SP3 files, the count of fitting SP3 files and per\n"
        "                   file its SP3 and ERP file names, then\n";
    text += kovarin ? "                   the count of comparison SP3 files and their SP3 and ERP\n"
                      "                   file names\n"
                    : "                   the count of time grids and per grid its begin and end\n"
                      "                   (year month day hour minute second) and step (s)\n";
    text +=
        "                   and, if there, a line 'model precise' (empirical radiation\n"
        "                   pressure in the Earth's shadow, conventional tides, pole\n"
        "                   and UT1-UTC) or 'model classic' (the default)\n";
    text +=
        "  the files named there: the file with elements (name line and two-line set),\n"
        "                   the SP3 files and the IGS ERP files; only the first 20\n"
        "                   characters of each name are used\n"
        "and writes\n"
        "  " + program + ".prt      the report, created anew\n"
        "  xyz.tmp, der.tmp scratch files, deleted again by a complete run (run one\n"
        "                   program at a time in a directory)\n"
        "  orbit.lock       the lock of the directory while a run works: a second run\n"
        "                   there is refused; removed when the run ends\n"
        "Progress goes to standard output.  A failed file operation or number read\n"
        "stops the run with one line on standard error; the exit status is then the\n"
        "I/O error code (2 file not found, 100 read past end, 106 invalid numeric\n"
        "format, ...), and 0 after a complete run.\n\n"
        "Time: every epoch that " + program + " prints or writes is UTC.  The epochs of an\n"
        "SP3 file are converted to UTC from the time system of its header (GPS, GAL,\n"
        "QZS, IRN, BDT or TAI, with the built-in leap-second table; UTC and GLO as\n"
        "they stand; GPS for SP3 versions a and b), so IGS files in GPS time print\n"
        "16 s (2012) or 18 s (since 2017) earlier than their epoch lines.  xp, yp and\n"
        "UT1 - UTC are interpolated between the data lines of each ERP file.\n";
    text += kovarin ? "\n" : "The grid epochs of tessoma.ini are UTC.\n\n";
    text +=

        "Environment (neither changes any result):\n"
        "  ORBIT_THREADS    worker threads of the fit and of the force model, 1 to 256\n"
        "                   (default: the number of hardware threads)\n"
        "  ORBIT_ENV_CACHE  0, off, no or false: compute the time-only part of the\n"
        "                   force model afresh at every evaluation (default: computed\n"
        "                   once per instant and shared)\n\n"
        "Options:\n"
        "  --help           this text\n"
        "  --version        the version\n";
    return text;
}

std::string VersionText(const std::string& program) { return program + " " + ORBIT_VERSION + "\n"; }

std::optional<int> HandleCommandLine(const std::string& program, int argc, const char* const argv[],
                                     std::ostream& out, std::ostream& errors) {
    if (argc <= 1) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
        out << UsageText(program);
        return 0;
    }
    if (argc == 2 && argument == "--version") {
        out << VersionText(program);
        return 0;
    }
    if (argc > 2 && (argument == "--help" || argument == "--version"))
        errors << program << ": " << argument << " takes nothing after it\n\n";
    else
        errors << program << ": unknown argument '" << argument << "' (" << program
               << " runs without arguments in the directory that holds " << program << ".ini)\n\n";
    errors << UsageText(program);
    return UsageExitStatus;
}

orbitlib::RunOptions RunOptionsFromEnvironment() {
    return orbitlib::ParseRunOptions(std::getenv("ORBIT_THREADS"), std::getenv("ORBIT_ENV_CACHE"));
}

}  // namespace orbitapp
