#include "apps/common/main_sequence.h"

#include <exception>
#include <stdexcept>

#include "apps/common/run_lock.h"
#include "orbitlib/frames/errors.h"
#include "orbitlib/io/element_table.h"
#include "orbitlib/io/failure.h"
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
    if (!warning.empty()) context.out.ConsoleLine(warning);
    return line;
}

void MainSequence(const ProgramDefinition& program, RunContext& context) {
    using orbitlib::CutField;
    using orbitlib::ReadSettingsCount;
    using orbitlib::ReadSettingsLine;

    // Before anything is written: a second run in the directory would share
    // the scratch files and the report of this one.
    WorkingDirectoryLock lock(program.name);

    Run(program.startUp, context);

    context.report.Open(program.name + ".prt", orbitlib::TextWriter::Mode::Create);
    context.settings.Open(program.name + ".ini");

    ReadSettingsLine(context.settings);  // the title
    context.values.elementsFileName = ReadNameLine(context, CutField::Name);
    context.values.elementsPattern = ReadNameLine(context, CutField::Pattern);
    Run(program.readInitialOrbit, context);

    context.values.objectPattern = ReadNameLine(context, CutField::Pattern);
    context.values.fitFileCount = ReadSettingsCount(context.settings, "FitFileCount");
    // The fitting list; with no position of the object in any of its files
    // there is nothing to fit, which is a wrong pattern far more often than
    // anything in the files.
    long positions = 0;
    std::string files;
    ForEachListed(context, context.values.fitFileCount, [&](RunContext& run, std::uint8_t ordinal) {
        positions += LoadSp3ListEntry(run, ordinal);
        files += (files.empty() ? "'" : ", '") + orbitlib::TrimField(run.values.sp3FileName) + "'";
    });
    if (positions == 0)
        throw std::runtime_error("no position of the object '" + orbitlib::TrimField(context.values.objectPattern) +
                                 "' in the fitting SP3 files " + files + ": check the object pattern (line 4 of " +
                                 program.name + ".ini)");

    context.reflectionCoefficient = 0.0L;
    Run(program.loadGravityField, context);
    Run(program.improveOrbit, context);

    for (const std::string& line : orbitlib::ElementTableLines(context.initialElements, context.improvedElements))
        context.report.WriteLine(line);

    context.values.secondCount = ReadSettingsCount(context.settings, program.secondCountName);
    if (program.secondListEntry) ForEachListed(context, context.values.secondCount, program.secondListEntry);
    Run(program.finish, context);

    context.settings.Close();
    context.report.Close();
    // The console is an output like the report: a run whose progress lines
    // were lost (standard output on a full disk) has not succeeded.
    context.console.flush();
    if (!context.console)
        throw orbitlib::IoError("write", "standard output", 0, orbitlib::CodeReason(orbitlib::IoWriteFailed),
                                orbitlib::IoWriteFailed);
    lock.Release();
}

// An exit status of 0 would read as success.
int StatusOf(int code) { return (code > 0 && code < 256) ? code : 1; }

}  // namespace

int RunMainSequence(const ProgramDefinition& program, std::ostream& console, std::ostream& errors) {
    RunContext context(program.name, console);
    try {
        MainSequence(program, context);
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

void ForEachListed(RunContext& context, std::uint8_t count, const ListEntry& entry) {
    std::uint8_t ordinal = 1;
    for (;;) {
        entry(context, ordinal);
        if (ordinal == count) break;
        ++ordinal;
    }
}

long LoadSp3ListEntry(RunContext& context, std::uint8_t ordinal) {
    context.values.sp3FileName = ReadNameLine(context, orbitlib::CutField::Name);
    context.values.erpFileName = ReadNameLine(context, orbitlib::CutField::Name);
    return orbitlib::LoadSp3Positions(ordinal, context.values.objectPattern, context.values.sp3FileName,
                               context.values.erpFileName, context.out, context.positionsFile);
}

void WriteGridListEntry(RunContext& context, std::uint8_t ordinal) {
    orbitlib::WriteOrientationGrid(context.settings, ordinal, context.values.erpFileName, context.out,
                                   context.positionsFile);
}

}  // namespace orbitapp
