#include "apps/common/main_sequence.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/common/command_line.h"
#include "apps/common/progress.h"
#include "apps/common/provenance.h"
#include "apps/common/table_text.h"
#include "apps/common/run_lock.h"
#include "apps/common/shared_stages.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/element_table.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/file_access.h"
#include "orbitlib/io/named_file.h"
#include "orbitlib/io/settings_file.h"
#include "orbitlib/io/text_fields.h"

namespace orbitapp {

namespace {

void Run(const Stage& stage, RunContext& context) {
    if (stage) stage(context);
}

// The next settings line, a file name or a pattern, with the console
// warning when more than its outer blanks is cut from it.
std::string ReadNameLine(RunContext& context, orbitlib::CutField field) {
    std::string line = orbitlib::ReadSettingsLine(context.settings);
    const std::string warning =
        orbitlib::CutFieldWarning(context.settings.Path(), context.settings.LineNumber(), line, field);
    if (!warning.empty()) context.out.Warning(warning);
    return line;
}

// Why the console failed, for the failure line: standard output closed
// before the run, a pipe whose reader has gone, or another failed write (a
// full disk).  The report has been closed by then.
std::string ConsoleFailureReason(const RunContext& context) {
    std::string reason = orbitlib::CodeReason(orbitlib::IoWriteFailed);
    const std::string complete = "; the report " + context.program + ".prt is complete";
    if (&context.console != &std::cout) return reason;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY)
        return reason + " (standard output was closed when the run began" + complete + ")";
    struct stat info {};
    pollfd state{STDOUT_FILENO, 0, 0};
    if (fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) &&
        poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP)) != 0)
        return reason + " (broken pipe: the program that read standard output has ended" + complete + ")";
    return reason + " (" + complete.substr(2) + ")";
}

void MainSequence(const ProgramDefinition& program, RunContext& context) {
    using orbitlib::CutField;
    using orbitlib::ReadSettingsCount;
    using orbitlib::ReadSettingsLine;

    // Before anything is written: a second run in the directory would share
    // the scratch files and the report of this one.
    WorkingDirectoryLock lock(program.name);
    // Whatever the run ends with, no file of the run before stays: not its
    // files for other tools, nor its report (a run that stops before it
    // creates its own, for want of the settings, leaves none).
    std::vector<std::string> previous = program.outputFiles;
    previous.push_back(program.name + ".prt");
    orbitlib::RemovePreviousOutputs(previous);

    Run(program.startUp, context);

    // The settings are read once: the look for the keyword block at the end
    // and the run's line by line reading take the same text.  They are read
    // before the report is created, so that a directory without them gets
    // no empty report.
    const std::string settingsPath = program.name + ".ini";
    const std::string settingsText = orbitlib::ReadWholeFile(settingsPath);
    context.report.Open(program.name + ".prt", orbitlib::TextWriter::Mode::Create);
    context.summary.version = ProgramVersion();
    context.summary.settingsFile = settingsPath;
    context.summary.settingsHash = HashText(Fnv1a64(settingsText));
    context.settingsText.str(settingsText);
    context.settings.Open(context.settingsText, settingsPath);
    const SettingsBlock block =
        ReadSettingsBlockOf(settingsText, settingsPath, program.secondCountName, program.secondEntryLines);
    context.model = block.model;
    context.editing = block.editing;
    context.fitPredicted = block.fitPredicted;
    context.timeSystem = block.timeSystem;
    context.summary.timeSystem = block.timeSystem;
    if (context.model.stated) context.out.BothBlock({ModelLine(context.model.kind)});
    for (const std::string& warning : block.warnings) context.out.Warning(warning);

    ReadSettingsLine(context.settings);  // the title
    context.values.elementsFileName = ReadNameLine(context, CutField::Name);
    context.values.startFromPositions = orbitlib::TrimField(context.values.elementsFileName).empty();
    if (context.values.startFromPositions) {
        context.values.elementsPattern = ReadSettingsLine(context.settings);
        context.out.BothBlock({" no file with elements (line 2 of " + settingsPath +
                               " is empty): the initial orbit comes from the positions of the first fitting SP3 "
                               "file; line 3 is not used"});
    } else {
        context.values.elementsPattern = ReadNameLine(context, CutField::Pattern);
        Run(program.readInitialOrbit, context);
    }

    context.values.objectPattern = ReadNameLine(context, CutField::Pattern);
    context.values.fitFileCount = ReadSettingsCount(context.settings, "FitFileCount");
    // The fitting list; with no position of the object in any of its files
    // there is nothing to fit, which is a wrong pattern far more often than
    // anything in the files.
    std::string files;
    std::string lastFile;  // the fitting file of the last position so far
    ForEachListed(context, context.values.fitFileCount, [&](RunContext& run, std::uint8_t ordinal) {
        orbitlib::FittingFlags flags;
        flags.fitPredicted = run.fitPredicted;
        orbitlib::Observations read = LoadSp3ListEntry(run, ordinal, &flags);
        if (run.manoeuvre.empty()) run.manoeuvre = flags.manoeuvre;
        const std::string name = orbitlib::TrimField(run.values.sp3FileName);
        // The fit runs forward from the first position: a file that begins
        // before the end of the one above it (the same day listed twice, or
        // the days out of order) is named with that file.
        if (!read.empty() && !run.fitObservations.empty() && read.front().utc < run.fitObservations.back().utc)
            throw orbitlib::OrbitDomainError(
                "the observation epochs go backwards: the first epoch " + ShowEpoch(read.front().utc) + " of '" +
                name + "' (fitting SP3 file " + std::to_string(ordinal) + ") is earlier than the last epoch " +
                ShowEpoch(run.fitObservations.back().utc) + " of '" + lastFile +
                "': list the fitting SP3 files in time order, each day once");
        if (!read.empty()) lastFile = name;
        if (!read.empty() && run.values.firstFitFile.empty()) {
            run.values.firstFitFile = name;
            run.values.firstFitPositions = read.size();
        }
        run.fitObservations.insert(run.fitObservations.end(), read.begin(), read.end());
        run.values.fitErpFileNames.push_back(run.values.erpFileName);
        files += (files.empty() ? "'" : ", '") + orbitlib::TrimField(run.values.sp3FileName) + "'";
    });
    if (context.fitObservations.empty())
        throw std::runtime_error("no position of the object '" + orbitlib::TrimField(context.values.objectPattern) +
                                 "' in the fitting SP3 files " + files + ": check the object pattern (line 4 of " +
                                 program.name + ".ini)");

    // A manoeuvre inside the fit span: no orbit of the force model fits both
    // sides of it, so the fit fails before it runs.
    if (!context.manoeuvre.empty()) {
        context.fitFailure = "a manoeuvre is flagged inside the fit span, at " + context.manoeuvre +
                             ": fit the arcs before and after it separately";
    } else {
        if (context.values.startFromPositions) StartFromPositionsStage(context);
        Run(program.loadGravityField, context);
        Run(program.improveOrbit, context);
    }

    // A fit that the observations do not determine did not run: no table.
    const bool fitted = context.determination && !(context.determination->Failure() &&
                                                   context.determination->Failure()->kind ==
                                                       orbitlib::FitFailureKind::Underdetermined);
    if (fitted)
        for (const std::string& line : orbitlib::ElementTableLines(context.determination->InitialElements(),
                                                                   context.determination->ImprovedElements()))
            context.report.WriteLine(line);
    // A fit that plainly failed is not carried further: its report ends with
    // the reason, and the run with a failure.
    if (!context.fitFailure.empty()) {
        context.out.BothBlock({" the fit failed: " + context.fitFailure});
        context.settings.Close();
        context.report.Close();
        throw std::runtime_error("the fit failed: " + context.fitFailure + "; " + context.fitFailureAdvice);
    }

    context.values.secondCount = ReadSettingsCount(context.settings, program.secondCountName);
    if (program.secondListEntry) ForEachListed(context, context.values.secondCount, program.secondListEntry);
    Run(program.finish, context);
    Run(program.summary, context);

    context.settings.Close();
    context.report.Close();
    // The console is an output like the report: a run whose progress lines
    // were lost (standard output on a full disk, closed, or a pipe whose
    // reader has gone) has not succeeded.  Its failed writes do not stop the
    // run, so the report is complete by now.
    context.console.flush();
    context.screen.flush();
    if (!context.console || !context.screen)
        throw orbitlib::IoError("write", "standard output", 0, ConsoleFailureReason(context), orbitlib::IoWriteFailed);
    lock.Release();
}

// An exit status of 0 would read as success.
int StatusOf(int code) { return (code > 0 && code < 256) ? code : 1; }

}  // namespace

int RunMainSequence(const ProgramDefinition& program, std::ostream& console, std::ostream& errors) {
    return RunMainSequence(program, orbitlib::RunOptions{}, console, errors);
}

int RunMainSequence(const ProgramDefinition& program, const orbitlib::RunOptions& options, std::ostream& console,
                    std::ostream& errors) {
    RunRequest request;
    request.options = options;
    return RunMainSequence(program, request, console, errors);
}

int RunMainSequence(const ProgramDefinition& program, const RunRequest& request, std::ostream& console,
                    std::ostream& errors) {
    RunContext context(program.name, console, request.options, errors, request.quiet);
    if (IsTerminal(errors)) context.progress = &errors;
    try {
        for (const std::string& note : request.notes) {
            context.out.ConsoleLine(note);
            context.summary.notes.push_back(note.rfind("note: ", 0) == 0 ? note.substr(6) : note);
        }
        MainSequence(program, context);
        const std::size_t warnings = context.warnings.Lines().size();
        if (request.strict && warnings > 0) {
            errors << program.name << ": --strict: the run gave " << warnings
                   << (warnings == 1 ? " warning" : " warnings") << " (its outputs are written): exit status "
                   << StrictExitStatus << '\n';
            return StrictExitStatus;
        }
        return 0;
    } catch (const orbitlib::IoError& error) {
        console.flush();
        errors << orbitlib::DescribeFailure(program.name, error) << '\n';
        return StatusOf(error.Code());
    } catch (const orbitlib::OrbitDomainError& error) {
        console.flush();
        errors << program.name << ": orbit outside the domain of the models: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        console.flush();
        errors << program.name << ": stopped: " << error.what() << '\n';
        return 1;
    }
}

void RunWarnings::Warn(std::string_view line) {
    screen_ << line << '\n';
    errors_ << program_ << ": " << line << '\n';
    lines_.emplace_back(line);
}

void ProtectStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself, as the ones below it are open.
        int held = open("/dev/null", O_RDONLY);
        if (held < 0) held = open("/", O_RDONLY | O_DIRECTORY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A limit on the size of files (ulimit -f) would end the run by SIGXFSZ,
    // without a word and with its lock file left; ignored, the write fails
    // with EFBIG and is reported as a failed write, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}

void ForEachListed(RunContext& context, std::uint8_t count, const ListEntry& entry) {
    std::uint8_t ordinal = 1;
    for (;;) {
        entry(context, ordinal);
        if (ordinal == count) break;
        ++ordinal;
    }
}

orbitlib::Observations LoadSp3ListEntry(RunContext& context, std::uint8_t ordinal, orbitlib::FittingFlags* fitting) {
    context.values.sp3FileName = ReadNameLine(context, orbitlib::CutField::Name);
    context.values.erpFileName = ReadNameLine(context, orbitlib::CutField::Name);
    return orbitlib::LoadSp3Positions(ordinal, context.values.objectPattern, context.values.sp3FileName,
                               context.values.erpFileName, context.out, context.positionsFile, fitting);
}

orbitlib::GridEpochs WriteGridListEntry(RunContext& context, std::uint8_t ordinal) {
    return orbitlib::WriteOrientationGrid(context.settings, ordinal, context.values.erpFileName, context.out,
                                          context.positionsFile, context.timeSystem);
}

}  // namespace orbitapp
