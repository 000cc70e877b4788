#include "apps/tessoma/stages.h"

#include <algorithm>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "apps/common/shared_stages.h"
#include "orbitlib/forces/force_model.h"
#include "apps/common/progress.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/io/named_file.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace tessoma {

void ReadInitialOrbitStage(orbitapp::RunContext& context) {
    orbitlib::ReadInitialOrbit(context.values.elementsFileName, context.values.elementsPattern,
                               context.initialElements, context.out);
}

void WriteGridStage(orbitapp::RunContext& context, RestorationRecords& records, std::uint8_t ordinal) {
    // The grid's begin line is the next line of the settings.
    const std::string origin =
        context.settings.Path() + ", line " + std::to_string(context.settings.LineNumber() + 1);
    // The table needs nothing of the grids before its first epoch, and that
    // is seldom before the fit's last observation: the stretch up to it is
    // integrated while the grids are written.
    if (ordinal == 1 && !records.headStart && context.determination &&
        !context.determination->FittedObservations().empty())
        records.headStart = std::make_shared<orbitlib::PredictionHeadStart>(
            *context.determination, context.determination->FittedObservations().back().utc);
    const orbitlib::GridEpochs epochs = orbitapp::WriteGridListEntry(context, ordinal);
    const orbitlib::OrbitDetermination& determination = orbitapp::RunDetermination(context, "the position table");
    records.gridOrder.CheckGrid(TableEpochs(determination, epochs.named, epochs.written), ordinal,
                                determination.FitEpoch(), origin, context.timeSystem);
    records.gridEpochs.insert(records.gridEpochs.end(), epochs.named.begin(), epochs.named.end());
    records.gridSizes.push_back(static_cast<long>(epochs.named.size()));
    records.writtenEpochs.insert(records.writtenEpochs.end(), epochs.written.begin(), epochs.written.end());
}

namespace {

// The coordinate system stated by an SP3 file, or "ITRF" when its first line
// cannot be read again or states none.
std::string CoordinateSystemOf(const std::string& sp3Name) {
    try {
        orbitlib::TextReader reader;
        orbitlib::OpenNamedFile(reader, sp3Name);
        const std::string first = reader.AtEnd() ? std::string() : reader.ReadLine();
        reader.Close();
        if (const auto system = orbitlib::Sp3CoordinateSystem(first)) return *system;
    } catch (const orbitlib::IoError&) {
    }
    return "ITRF";
}

}  // namespace

void RestorePositionsStage(orbitapp::RunContext& context, const RestorationRecords& records) {
    const orbitlib::OrbitDetermination& determination = orbitapp::RunDetermination(context, "the position table");
    std::vector<orbitlib::EphemerisPoint> points;
    orbitapp::ProgressLine progress(context.progress, context.program);
    const orbitlib::TimeSystem system = context.timeSystem;
    const auto onEpoch = [&progress, system](long count, orbitlib::Mjd utc) {
        if (count % 12 == 1)
            progress.Show("table epoch " + std::to_string(count) + ", " + orbitlib::IsoEpoch(utc, system));
    };
    // The deviations' passes run on the helper threads beside the table,
    // which is one trajectory on this thread (at the grids' epochs, those of
    // the table's points).
    std::vector<orbitlib::Mjd> tableEpochs;
    for (const orbitlib::OrientedEpoch& e : records.gridEpochs) tableEpochs.push_back(e.utc);
    orbitlib::DeviationPositions deviationsAhead(determination, tableEpochs);
    RestorePositions(determination, records.gridEpochs, records.writtenEpochs, context.out, context.positionsFile, &points,
                     progress.Shown() ? onEpoch : std::function<void(long, orbitlib::Mjd)>{}, system,
                     records.headStart.get());
    progress.Clear();
    context.summary.tableEpochs = static_cast<long>(points.size());

    // The deviations of the restored positions (formal and predicted), from
    // the fit's covariance carried to the epochs of the points.
    // Without them (a pass that cannot be carried on) the CSV has no sigma
    // column.
    const std::vector<orbitlib::PositionSigma> sigmas =
        orbitapp::RunDeviations(context, determination, points, "restored positions", &deviationsAhead);
    std::vector<orbitlib::Real> sigma3d;
    for (const orbitlib::PositionSigma& s : sigmas) sigma3d.push_back(s.predicted.total);
    std::size_t first = 0;
    for (std::size_t g = 0; !sigmas.empty() && g < records.gridSizes.size() && first <= sigmas.size(); ++g) {
        const std::size_t count = std::min(static_cast<std::size_t>(records.gridSizes[g]), sigmas.size() - first);
        orbitlib::GridSigmaFigures figures;
        figures.grid = static_cast<int>(g + 1);
        figures.epochs = static_cast<long>(count);
        figures.sigma = orbitlib::SigmaFiguresOf(std::span<const orbitlib::PositionSigma>(sigmas).subspan(first, count));
        context.summary.gridSigma.push_back(figures);
        first += count;
    }

    const std::string csv = context.program + ".csv";
    orbitlib::WriteLinesFile(csv, orbitlib::EphemerisCsvLines(points, sigma3d, system));
    context.summary.files.push_back({csv, "the restored orbit: CRS and TRS position and velocity per grid epoch (CSV)"});

    const std::string sp3 = context.program + ".sp3";
    const std::optional<std::string> vehicle = orbitlib::Sp3VehicleId(context.values.objectPattern);
    std::vector<orbitlib::Mjd> epochs;
    for (const orbitlib::EphemerisPoint& p : points) epochs.push_back(p.epoch);
    const std::string problem = orbitlib::Sp3GridProblem(epochs, system);
    if (!vehicle) {
        context.summary.notes.push_back("no " + sp3 + ": the object pattern '" +
                                        orbitlib::TrimField(context.values.objectPattern) +
                                        "' is no SP3 vehicle (P, a system letter and two digits, e.g. PE31)");
    } else if (!problem.empty()) {
        context.summary.notes.push_back("no " + sp3 + ": " + problem);
    } else {
        orbitlib::Sp3Description description;
        description.vehicleId = *vehicle;
        description.coordinateSystem = CoordinateSystemOf(context.values.sp3FileName);
        description.timeSystem = system;
        const std::string scale = orbitlib::TimeSystemName(system);
        description.comments = {
            "restored orbit of " + context.summary.object + " (tessoma, model " + std::string(orbitlib::ModelKindName(context.model.kind)) + ")",
            "fitted to " + std::to_string(context.summary.observations) + " positions, " +
                orbitlib::IsoEpoch(context.summary.fitFirst, system).substr(0, 16) + " to " +
                orbitlib::IsoEpoch(context.summary.fitLast, system).substr(0, 16) + " " + scale,
            "epochs " + scale + "; positions and velocities in the terrestrial frame; no clocks",
            // The provenance: the program's version, the model and the hash
            // of the settings file (as in the JSON).
            context.program + " " + context.summary.version + ", model " +
                std::string(orbitlib::ModelKindName(context.model.kind)) + ", " + context.summary.settingsFile +
                " FNV-1a 64 " + context.summary.settingsHash,
        };
        orbitlib::WriteLinesFile(sp3, orbitlib::Sp3Lines(points, description));
        context.summary.files.push_back({sp3, "the restored orbit: TRS position and velocity per grid epoch (SP3-d)"});
    }
}

}  // namespace tessoma
