#include "apps/common/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "orbitlib/io/failure.h"
#include "orbitlib/speed/speed_machinery.h"

#ifndef ORBIT_VERSION
#define ORBIT_VERSION "unknown"
#endif

namespace orbitapp {

std::string UsageText(const std::string& program) {
    const bool kovarin = program == "kovarin";
    std::string text = "Usage: " + program + " [options] [DIR]\n       " + program + " --help | --version\n\n";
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
        "DIR is the working directory, the one that holds " + program + ".ini (default: the\n"
        "current directory); the run reads and writes its files there.  It reads\n"
        "  " + program + ".ini      the settings, line by line: a title, the file with\n"
        "                   elements, the object's pattern in it, the object's pattern\n"
        "                   in the SP3 files, the count of fitting SP3 files and per\n"
        "                   file its SP3 and ERP file names, then\n";
    text += kovarin ? "                   the count of comparison SP3 files and their SP3 and ERP\n"
                      "                   file names\n"
                    : "                   the count of time grids and per grid its begin and end\n"
                      "                   (year month day hour minute second; the end not before\n"
                      "                   the begin) and step (s)\n";
    text +=
        "                   and, if there, a line 'model precise' (empirical radiation\n"
        "                   pressure in the Earth's shadow, conventional tides, pole\n"
        "                   and UT1-UTC) or 'model classic' (the default)\n";
    text +=
        "  the files named there: the file with elements (name line and two-line set),\n"
        "                   the SP3 files and the IGS ERP files; only the first 20\n"
        "                   characters of each name are used\n"
        "and writes\n"
        "  " + program + ".prt      the report, created anew\n";
    if (kovarin)
        text +=
            "  kovarin.csv      predicted and observed TRS positions per comparison epoch\n"
            "                   and their differences\n";
    else
        text +=
            "  tessoma.csv      the restored orbit per grid epoch: CRS and TRS position and\n"
            "                   velocity, and the deviation of the position\n"
            "  tessoma.sp3      the same TRS positions and velocities as an SP3-d file (when\n"
            "                   the object pattern is an SP3 vehicle and the grid regular)\n";
    text +=
        "  " + program + "_residuals.csv  the fit residuals of the last iteration\n"
        "  " + program + ".json     the summary: the fit, the figures, the warnings and\n"
        "                   notes, the version, the model and the settings' hash\n"
        "  xyz.tmp, der.tmp scratch files, deleted again by a complete run (run one\n"
        "                   program at a time in a directory)\n"
        "  orbit.lock       the lock of the directory while a run works: a second run\n"
        "                   there is refused; removed when the run ends\n"
        "Progress goes to standard output.  A warning (the input is degraded and the\n"
        "figures may suffer: an ERP file missing, unreadable or of other days, a force\n"
        "parameter the fit dropped, a settings line not read) goes to standard output\n"
        "and to standard error, and into the JSON's warnings.\n\n"
        "Exit status: 0 after a complete run; the I/O error code after a failed file\n"
        "operation or number read, with one line on standard error (2 file not found,\n"
        "100 read past end, 106 invalid numeric format, ...); 1 after a fit that\n"
        "failed or an orbit outside the models; 8 with --strict after a complete run\n"
        "that gave a warning; 64 for a refused command line or ORBIT_THREADS.\n\n"
        "Time: every epoch that " + program + " prints or writes is UTC.  The epochs of an\n"
        "SP3 file are converted to UTC from the time system of its header (GPS, GAL,\n"
        "QZS, IRN, BDT or TAI, with the built-in leap-second table; UTC and GLO as\n"
        "they stand; GPS for SP3 versions a and b), so IGS files in GPS time print\n"
        "16 s (2012) or 18 s (since 2017) earlier than their epoch lines.  xp, yp and\n"
        "UT1 - UTC are interpolated between the data lines of each ERP file.\n";
    text += kovarin ? "\n" : "The grid epochs of tessoma.ini are UTC.\n\n";
    text +=
        "Options:\n"
        "  --quiet          on standard output only the warnings and the closing\n"
        "                   summary (the report and the other files as ever)\n"
        "  --strict         a warning ends the run, after its outputs are written,\n"
        "                   with exit status 8\n"
        "  --help           this text\n"
        "  --version        the version\n\n"
        "Environment (neither changes any result):\n"
        "  ORBIT_THREADS    worker threads of the fit and of the force model, a whole\n"
        "                   number from 1 to 256; above 16, the worker pool's limit,\n"
        "                   16 are used (said in a note); 0, a negative count or no\n"
        "                   number is refused with exit status 64 (default: the\n"
        "                   number of hardware threads)\n"
        "  ORBIT_ENV_CACHE  0, off, no or false: compute the time-only part of the\n"
        "                   force model afresh at every evaluation (default: computed\n"
        "                   once per instant and shared)\n";
    return text;
}

std::string ProgramVersion() { return ORBIT_VERSION; }

std::string VersionText(const std::string& program) { return program + " " + ProgramVersion() + "\n"; }

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

int Refuse(const std::string& program, const std::string& why, std::ostream& errors) {
    errors << program << ": " << why << "\n\n" << UsageText(program);
    return UsageExitStatus;
}

}  // namespace

ThreadCount ReadThreadCount(const std::string& program, const char* text) {
    ThreadCount count;
    count.threads = orbitlib::DefaultThreadCount();
    if (text == nullptr) return count;
    const std::string_view value = Trimmed(text);
    if (value.empty()) return count;
    bool digits = value.size() <= 9;
    long number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        number = number * 10 + (c - '0');
    }
    const std::string limits = "a whole number from 1 to " + std::to_string(orbitlib::MaxRunThreads) +
                               " (unset: the number of hardware threads)";
    const std::string shown = "ORBIT_THREADS='" + std::string(text) + "'";
    if (!digits && value.size() > 1 && value.front() == '-' && value.find_first_not_of("0123456789", 1) == value.npos)
        count.refusal = program + ": " + shown + " is a negative thread count: give " + limits;
    else if (!digits)
        count.refusal = program + ": " + shown + " is no thread count: give " + limits;
    else if (number < 1)
        count.refusal = program + ": " + shown + " asks for no thread: give " + limits;
    else if (number > orbitlib::MaxRunThreads)
        count.refusal = program + ": " + shown + " asks for more than " + std::to_string(orbitlib::MaxRunThreads) +
                        " threads: give " + limits;
    if (!count.refusal.empty()) return count;
    count.threads = static_cast<int>(number);
    if (number > orbitlib::SpeedMachinery::MaxWorkerThreads)
        count.note = "note: ORBIT_THREADS=" + std::to_string(number) + " is more than the " +
                     std::to_string(orbitlib::SpeedMachinery::MaxWorkerThreads) +
                     " threads of the worker pool: " + std::to_string(orbitlib::SpeedMachinery::MaxWorkerThreads) +
                     " are used";
    return count;
}

CommandLineRequest ReadCommandLine(const std::string& program, int argc, const char* const argv[],
                                   const char* threads, const char* cache, std::ostream& out,
                                   std::ostream& errors) {
    CommandLineRequest request;
    bool directoryGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && (argument == "--help" || argument == "--version")) {
            if (argc != 2) {
                request.status = Refuse(program, std::string(argument) + " is given alone", errors);
                return request;
            }
            out << (argument == "--help" ? UsageText(program) : VersionText(program));
            request.status = 0;
            return request;
        }
        if (!optionsEnded && argument == "--quiet") {
            request.run.quiet = true;
        } else if (!optionsEnded && argument == "--strict") {
            request.run.strict = true;
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (argument.empty() || (!optionsEnded && argument.front() == '-')) {
            request.status = Refuse(program, "unknown argument '" + std::string(argument) + "' (the options: --quiet, "
                                    "--strict, --help, --version; DIR, the directory that holds " + program + ".ini)",
                                    errors);
            return request;
        } else if (directoryGiven) {
            request.status = Refuse(program, "unknown argument '" + std::string(argument) + "': one DIR only, after '" +
                                    request.directory + "'", errors);
            return request;
        } else {
            request.directory = std::string(argument);
            directoryGiven = true;
        }
    }
    const ThreadCount count = ReadThreadCount(program, threads);
    if (!count.refusal.empty()) {
        errors << count.refusal << '\n';
        request.status = UsageExitStatus;
        return request;
    }
    request.run.options = orbitlib::ParseRunOptions(nullptr, cache);
    request.run.options.threads = count.threads;
    if (!count.note.empty()) request.run.notes.push_back(count.note);
    return request;
}

orbitlib::RunOptions RunOptionsFromEnvironment() {
    return orbitlib::ParseRunOptions(std::getenv("ORBIT_THREADS"), std::getenv("ORBIT_ENV_CACHE"));
}

int EnterRunDirectory(const std::string& program, const std::string& directory, std::ostream& errors) {
    if (directory.empty()) return 0;
    struct stat info {};
    if (stat(directory.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        errors << program << ": '" << directory << "' is no directory: DIR is the directory that holds " << program
               << ".ini\n\n"
               << UsageText(program);
        return UsageExitStatus;
    }
    if (chdir(directory.c_str()) != 0) {
        const orbitlib::IoError error = orbitlib::FileError("enter directory", directory, errno);
        errors << orbitlib::DescribeFailure(program, error) << '\n';
        return error.Code() > 0 && error.Code() < 256 ? error.Code() : 1;
    }
    return 0;
}

}  // namespace orbitapp
