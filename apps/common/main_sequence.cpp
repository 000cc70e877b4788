#include "apps/common/main_sequence.h"

#include <exception>
#include <stdexcept>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/element_table.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/settings_file.h"
#include "orbitlib/io/text_fields.h"

namespace orbitapp {

namespace {

void Run(const Stage& stage, RunContext& context) {
    if (stage) stage(context);
}

void MainSequence(const ProgramDefinition& program, RunContext& context) {
    using orbitlib::ReadSettingsCount;
    using orbitlib::ReadSettingsLine;

    Run(program.startUp, context);

    context.report.Open(program.name + ".prt", orbitlib::TextWriter::Mode::Create);
    context.settings.Open(program.name + ".ini");

    ReadSettingsLine(context.settings);  // the title
    context.values.elementsFileName = ReadSettingsLine(context.settings);
    context.values.elementsPattern = ReadSettingsLine(context.settings);
    Run(program.readInitialOrbit, context);

    context.values.objectPattern = ReadSettingsLine(context.settings);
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
    // A fit that plainly failed is not carried further: its report ends with
    // the reason, and the run with a failure.
    if (!context.fitFailure.empty()) {
        context.out.BothBlock({" the fit failed: " + context.fitFailure});
        context.settings.Close();
        context.report.Close();
        throw std::runtime_error("the fit failed: " + context.fitFailure +
                                 "; check the element set (its object and epoch), the object pattern and the ERP "
                                 "files (the report holds the fit and ends there)");
    }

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
    context.values.sp3FileName = orbitlib::ReadSettingsLine(context.settings);
    context.values.erpFileName = orbitlib::ReadSettingsLine(context.settings);
    return orbitlib::LoadSp3Positions(ordinal, context.values.objectPattern, context.values.sp3FileName,
                               context.values.erpFileName, context.out, context.positionsFile);
}

void WriteGridListEntry(RunContext& context, std::uint8_t ordinal) {
    orbitlib::WriteOrientationGrid(context.settings, ordinal, context.values.erpFileName, context.out,
                                   context.positionsFile);
}

}  // namespace orbitapp
