#include "apps/tessoma/restore_positions.h"

#include <vector>

#include "apps/common/table_text.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_file.h"

namespace tessoma {


std::string PositionText(const Vector3& p) {
    std::string text;
    for (int k = 1; k <= 3; ++k)
        text += orbitlib::Field(p(k), PositionFields[k - 1].width, PositionFields[k - 1].decimals);
    return text;
}

void WriteTableLine(Mjd utc, const Vector3& crs, const Vector3& trs, const orbitlib::OutputContext& out,
                    orbitlib::TimeSystem system) {
    const std::string dateTime = DateTimeText(utc, system);
    const std::string terrestrial = PositionText(trs);
    out.ConsoleLine(dateTime + terrestrial);
    out.ReportLine(dateTime + PositionText(crs) + terrestrial);
}

std::vector<orbitlib::OrientedEpoch> TableEpochs(const orbitlib::OrbitDetermination& determination,
                                                 const std::vector<orbitlib::OrientedEpoch>& named,
                                                 const std::vector<orbitlib::OrientedEpoch>& written) {
    if (!orbitlib::KeepsPositionsFileValues(determination.Model())) return named;
    return orbitlib::ValuesForModel(determination.Model(), written.empty() ? named : written);
}

RestorationSummary RestorePositions(const orbitlib::OrbitDetermination& determination,
                                    const std::vector<orbitlib::OrientedEpoch>& epochs,
                                    const std::vector<orbitlib::OrientedEpoch>& written,
                                    const orbitlib::OutputContext& out, const std::string& positionsPath,
                                    std::vector<orbitlib::EphemerisPoint>* points,
                                    const std::function<void(long, Mjd)>& onEpoch, orbitlib::TimeSystem system,
                                    orbitlib::PredictionHeadStart* headStart) {
    out.ReportLine();
    out.ReportLine(RestorationHeading);
    if (system == orbitlib::TimeSystem::Gps) out.ReportLine(orbitapp::GpsTimeTableLine);
    out.ReportLine();
    out.ReportLine(std::string(DateTimeHeader) + std::string(CrsHeader) + std::string(TrsHeader));
    out.ReportLine();

    // The table's rows at the epochs the model takes; the points at the
    // epochs as computed, a second evaluation where the two differ.
    RestorationSummary summary;
    orbitlib::PredictionOptions options;
    options.headStart = headStart;
    if (points != nullptr) {
        summary.steps = orbitlib::TableOrbit(
            determination, epochs, written, options,
            [&](const orbitlib::PredictedState& row, const orbitlib::AlsoAtState& point) {
                WriteTableLine(row.utc, row.crs.position, row.trsPosition, out, system);
                ++summary.lines;
                points->push_back(orbitlib::EphemerisPoint{point.utc, point.crs, point.trs});
                if (onEpoch) onEpoch(summary.lines, row.utc);
            });
        orbitlib::DeleteFile(positionsPath);
        return summary;
    }
    const std::vector<orbitlib::OrientedEpoch> rows = TableEpochs(determination, epochs, written);
    if (rows.size() != epochs.size())
        throw std::invalid_argument("the written grid epochs differ in number from the named ones");
    summary.steps = orbitlib::PredictOrbit(
        determination, rows, options,
        [&](const orbitlib::PredictedState& state, const orbitlib::AlsoAtState*) {
            WriteTableLine(state.utc, state.crs.position, state.trsPosition, out, system);
            ++summary.lines;
            if (onEpoch) onEpoch(summary.lines, state.utc);
        });
    orbitlib::DeleteFile(positionsPath);
    return summary;
}

void GridOrder::CheckGrid(const std::vector<orbitlib::OrientedEpoch>& epochs, int gridNumber, Mjd fitEpoch,
                          const std::string& origin, orbitlib::TimeSystem system) {
    if (gridNumber == 1) lastGrid_ = 0;
    for (const orbitlib::OrientedEpoch& g : epochs) {
        const std::string where = "grid " + std::to_string(gridNumber) + " (" + origin + "): epoch " +
                                  orbitapp::ShowEpoch(g.utc, system);
        if (g.utc < fitEpoch)
            throw GridEpochError(where + " precedes the fit epoch " + orbitapp::ShowEpoch(fitEpoch, system) +
                                 ": the positions are integrated forward from the fit epoch only");
        if (lastGrid_ != 0 && g.utc < lastEpoch_)
            throw GridEpochError(where + " precedes the epoch " + orbitapp::ShowEpoch(lastEpoch_, system) + " of grid " +
                                 std::to_string(lastGrid_) + ": the grids must be listed in time order");
        lastEpoch_ = g.utc;
        lastGrid_ = gridNumber;
    }
}

}  // namespace tessoma
