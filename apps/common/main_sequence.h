// The main-sequence skeleton shared by kovarin and tessoma: the run's
// records, the settings file read line by line with its two counted lists,
// the stages in their fixed order, and the one-line failure report.
//
// A program describes itself by a ProgramDefinition: its name (which also
// names its settings file <name>.ini and its report <name>.prt) and the
// stages that differ between the programs.  RunMainSequence owns the
// RunContext for the whole run and hands it to every stage; a stage reads
// and writes only the records of the context (and its own records, which
// the program keeps and captures in its stage functions).
//
// Order of a run:
//   -  the lock of the working directory (orbit.lock, WorkingDirectoryLock):
//      a second run in the directory is refused before it writes anything
//   -  the files for other tools of the run before (outputFiles), their
//      temporaries and its report are removed (RemovePreviousOutputs)
//   1. startUp                      (kovarin: the two-line constants)
//   -  the settings <name>.ini are read (a directory without them gets no
//      report), the report <name>.prt is created;
//      the lines after its last list, the keyword block, are read first
//      (ReadSettingsBlockOf: a keyword line that does not read as one, or
//      that repeats a keyword, is refused); when the block has a model
//      line, the model line (ModelLine) starts the console and the report;
//      then the console gets the block's warnings (lines not read)
//   -  line 1 (title) skipped; line 2 ElementsFileName; line 3 ElementsPattern
//   2. readInitialOrbit             fills InitialElements; with an empty
//                                    line 2 (no file with elements) it is
//                                    not run, line 3 is read but not used,
//                                    and the console and the report say so
//   -  line 4 ObjectPattern; FitFileCount
//   3. the fitting list: per file, Sp3FileName and ErpFileName lines and
//      LoadSp3Positions (ordinals from 1: xyz.tmp created, then appended);
//      without a file with elements, InitialElements then come from the
//      fitting positions (StartFromPositionsStage)
//   4. loadGravityField
//   5. improveOrbit                 the orbit determination of the fitting
//                                    list's positions from InitialElements
//   6. the element table (report only; none when the fit did not run,
//      Underdetermined);
//      when the fit plainly failed (UnderdeterminedFit before it, FitFailure
//      after it; FitFailureText), a line " the fit failed: <why>" on the
//      console and in the report, the files are closed and the run stops
//      there with "<name>: stopped: the fit failed: <why>; <what to check>"
//      (FitFailureAdvice) and status 1
//   7. the second count (kovarin CompareFileCount, tessoma IntervalCount)
//      and secondListEntry per ordinal from 1
//   8. finish                       (kovarin PredictAndCompare,
//                                    tessoma RestorePositions)
//   -  summary                      the summary (JSON) and its lines, the
//                                    last lines of the console
//   9. the settings file and the report are closed; exit status 0 (after a
//      check that the console took every line: a failed write to standard
//      output is a write failure, code 101); the lock file is removed.
//
// Every name and pattern line (elements file, its pattern, the object
// pattern, each SP3 and ERP name) that TrimField cuts gets a console warning
// (CutFieldWarning) right after it is read; the run goes on with the cut
// text.
//
// A warning of any stage (OutputContext::Warning, RunWarnings) goes to the
// console, to standard error with the program's name before it, and into
// the summary's warnings.  A quiet run (RunRequest::quiet) writes its
// console into nothing (RunContext::console) and gives the screen only the
// warnings and the closing summary; a strict one ends a complete run that
// gave a warning with StrictExitStatus.
//
// The first failure of a file operation or of a numeric read (IoError) ends
// the run at once: one line on standard error, "<name>: <operation> failed:
// file '<file>'[, line <n>]: <reason> (I/O error <code>)", and the exit
// status is the code.  An orbit outside the domain of the models
// (OrbitDomainError) ends it with "<name>: orbit outside the domain of the
// models: <what>" and status 1.  Nothing is cleaned up: the report keeps
// what was written, scratch files stay; a file for other tools is either
// complete or absent (WriteLinesFile writes it under a temporary name).
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/model_choice.h"
#include "apps/common/run_request.h"
#include "apps/common/settings_block.h"
#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/run_summary.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/speed/speed_machinery.h"

namespace orbitapp {

using orbitlib::Mjd;
using orbitlib::Real;

// The values read from the settings file.  Names and patterns are kept as
// read (the readers trim them); only one SP3/ERP pair is held at a time:
// the pair of the file being read, and after a list the pair of its last
// file (tessoma's grids use that ErpFileName).
struct RunSettings {
    std::string elementsFileName;  // line 2
    std::string elementsPattern;   // line 3
    std::string objectPattern;     // line 4, for both lists of SP3 files
    std::uint8_t fitFileCount = 0;   // 1 to 255
    std::uint8_t secondCount = 0;    // kovarin CompareFileCount, tessoma IntervalCount
    std::string sp3FileName;
    std::string erpFileName;
    std::vector<std::string> fitErpFileNames;  // the ERP line of each fitting file, as read
    // Line 2 is empty: no file with elements, the initial orbit comes from
    // the fitting positions (line 3 is read but not used).
    bool startFromPositions = false;
    std::string firstFitFile;           // the first fitting SP3 file with a position of the object (trimmed)
    std::size_t firstFitPositions = 0;  // its positions, the first ones of the fit
};

// A stream buffer that takes every character and keeps none: the console
// of a quiet run.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The warnings of a run (orbitlib::WarningSink): each goes to the screen
// (standard output, also of a quiet run) and, with the program's name
// before it, to standard error, and is kept for the summary.
class RunWarnings : public orbitlib::WarningSink {
public:
    RunWarnings(std::string program, std::ostream& screen, std::ostream& errors)
        : program_(std::move(program)), screen_(screen), errors_(errors) {}
    void Warn(std::string_view line) override;
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::string program_;
    std::ostream& screen_;
    std::ostream& errors_;
    std::vector<std::string> lines_;
};

// Everything that passes between the stages of one run.
struct RunContext {
    explicit RunContext(std::string programName, std::ostream& consoleStream = std::cout,
                        const orbitlib::RunOptions& options = {}, std::ostream& errorStream = std::cerr,
                        bool quietConsole = false)
        : program(std::move(programName)),
          screen(consoleStream),
          quiet(quietConsole),
          console(quietConsole ? discarded : consoleStream),
          warnings(program, consoleStream, errorStream),
          speed(std::make_shared<orbitlib::SpeedMachinery>(options)) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    const std::string program;   // "kovarin" or "tessoma"
    // Standard output: the console of the run, and of a quiet run the
    // warnings and the closing summary only.
    std::ostream& screen;
    const bool quiet;
private:
    DiscardingBuffer discardedText;
    std::ostream discarded{&discardedText};
public:
    std::ostream& console;       // ScreenOutput: the screen, or nothing in a quiet run
    RunWarnings warnings;        // every warning of the run, as given
    orbitlib::TextWriter report;    // ReportFile, open from before the settings to the end
    // The settings file, read once (ReadWholeFile) and open for the whole
    // run as a reader of that text.
    std::istringstream settingsText;
    orbitlib::TextReader settings;
    const orbitlib::OutputContext out{console, report, &warnings};
    // The speed machinery of the run: the store of time environments that
    // the fit's model and the propagations of its result share (none with
    // ORBIT_ENV_CACHE=0), and the one worker pool.
    std::shared_ptr<orbitlib::SpeedMachinery> speed;

    RunSettings values;
    ModelChoice model;  // the settings' model line (of the keyword block)
    std::optional<bool> editing;  // the block's editing line (nothing: the model's choice)
    bool fitPredicted = false;    // the block's predicted line: fit flagged predictions
    // The block's time line: the scale of tessoma's grid lines and of the
    // epochs of the tables and the files for other tools (UTC by default).
    orbitlib::TimeSystem timeSystem = orbitlib::TimeSystem::Utc;
    // The first position of the fitting files flagged as a manoeuvre (SP3
    // column 79 M), for the fit-failed verdict; empty when none.
    std::string manoeuvre;

    // The initial orbit as read (readInitialOrbit); after the fit, the
    // initial orbit at the fit epoch, for the element table.
    orbitlib::ElementSet initialElements{};
    // The positions of the fitting list, as read (LoadSp3ListEntry).
    orbitlib::Observations fitObservations;
    std::shared_ptr<const orbitlib::GravityField> gravityField;  // filled by loadGravityField
    // What the orbit determination found (improveOrbit).
    std::optional<orbitlib::OrbitDetermination> determination;
    // Why the fit plainly failed (FitFailureText), empty when it is
    // plausible, and what to check (FitFailureAdvice).
    std::string fitFailure;
    std::string fitFailureAdvice;

    // The scratch file of positions and grid epochs.
    std::string positionsFile = orbitlib::PositionsFileName;

    // Where the progress of the long stages goes: standard error when it is
    // a terminal, else nowhere (null).
    std::ostream* progress = nullptr;
    // The summary of the run, filled by the stages and written at the end.
    orbitlib::RunSummary summary;
};

using Stage = std::function<void(RunContext&)>;
// One entry of a counted list, with its ordinal 1, 2, ...
using ListEntry = std::function<void(RunContext&, std::uint8_t ordinal)>;

// The stages that differ between the programs.  An empty stage does
// nothing.
struct ProgramDefinition {
    std::string name;             // program name; settings <name>.ini, report <name>.prt
    Stage startUp;                // stage 1, before any file is touched
    Stage readInitialOrbit;       // stage 2
    Stage loadGravityField;       // stage 4
    Stage improveOrbit;           // stage 5
    std::string secondCountName;  // what the second count counts, for messages
    int secondEntryLines = 2;     // settings lines per entry of the second list
    ListEntry secondListEntry;    // stage 7, once per ordinal
    Stage finish;                 // stage 8
    Stage summary;                // after stage 8: the summary files and lines
    // The files for other tools that the program writes, by name: those of
    // the run before are removed before the run writes anything.
    std::vector<std::string> outputFiles;
};

// RunMainSequence
// ---------------
// One whole run of the program in the working directory, in the order above.
//
// Given:
//   program  the program's name and stages
//   options  threads and sharing of the run's speed machinery (without
//            them: the defaults of RunOptions)
//   console  where the stages echo (standard output)
//   errors   where the one failure line goes (standard error)
// Returned:
//   the exit status: 0 after a complete run, the I/O error code after a
//   failed file operation or numeric read, 1 after any other failure
int RunMainSequence(const ProgramDefinition& program, const orbitlib::RunOptions& options,
                    std::ostream& console = std::cout, std::ostream& errors = std::cerr);
int RunMainSequence(const ProgramDefinition& program, std::ostream& console = std::cout,
                    std::ostream& errors = std::cerr);
// The same for a whole request of the command line: its options; with
// quiet, the console gets the warnings and the closing summary only; with
// strict, a complete run that gave a warning ends with StrictExitStatus
// after one line on errors; the request's notes start the console and go
// among the summary's notes.
int RunMainSequence(const ProgramDefinition& program, const RunRequest& request, std::ostream& console = std::cout,
                    std::ostream& errors = std::cerr);

// ProtectStandardStreams
// ----------------------
// Called first in main.  A standard stream (input, output, error) that is
// closed when the program starts is opened read-only on /dev/null, so that
// no file of the run takes its number (the first file opened, the lock
// file or the report, would otherwise become standard output and receive
// the console text) and writes to it fail as on a closed stream: a closed
// standard output ends the run with the failed write of the console (code
// 101) once the report is complete.
// SIGPIPE is ignored: on a pipe whose reader has gone (kovarin | head -1)
// the console writes fail instead of ending the program before its report
// is written.  SIGXFSZ is ignored: a write beyond a limit on the size of
// files (ulimit -f) fails with EFBIG, reported as a failed write (code 101).
void ProtectStandardStreams();

// ForEachListed
// -------------
// The counted loop of the settings lists: an 8-bit ordinal from 1, compared
// with the count after each pass.  count must not be 0 (the settings reader
// refuses it).
void ForEachListed(RunContext& context, std::uint8_t count, const ListEntry& entry);

// LoadSp3ListEntry
// ----------------
// One entry of an SP3 list: the Sp3FileName line, the ErpFileName line, and
// LoadSp3Positions with the ordinal and ObjectPattern (ordinal 1 creates
// xyz.tmp, later ordinals append).  The fitting list of both programs and
// kovarin's comparison list; fitting is given for an entry of the fitting
// list (the flags of its positions, FittingFlags).
// Returns the positions it wrote, as read.
orbitlib::Observations LoadSp3ListEntry(RunContext& context, std::uint8_t ordinal,
                                        orbitlib::FittingFlags* fitting = nullptr);

// WriteGridListEntry
// ------------------
// One entry of tessoma's grid list: WriteOrientationGrid with the settings
// file, the ordinal, the ErpFileName still held from the fitting list and
// the run's time system (the scale of the grid lines).
// Returns the grid's epochs with their Earth orientation, as written and
// as named.
orbitlib::GridEpochs WriteGridListEntry(RunContext& context, std::uint8_t ordinal);

}  // namespace orbitapp
