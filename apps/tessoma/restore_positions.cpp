#include "apps/tessoma/restore_positions.h"

#include "apps/common/improved_orbit.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/orbit_frames.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/number_lines.h"
#include "orbitlib/io/text_file.h"

namespace tessoma {

namespace {

// Numbers of a line of layout B: t, xp, yp, UT1 - UTC.
inline constexpr int GridLineFields = 4;

// One line of layout B.
struct GridEpoch {
    Mjd epoch = 0.0L;         // UTC
    Real poleX = 0.0L;        // arcseconds
    Real poleY = 0.0L;        // arcseconds
    Real ut1MinusUtc = 0.0L;  // s
};

// The four blank-separated reals of the line just read from xyz.tmp.
GridEpoch ParseGridLine(const orbitlib::TextReader& reader, const std::string& line) {
    Real value[GridLineFields];
    orbitlib::ParseLineReals(reader, line, "grid line", value);
    return GridEpoch{value[0], value[1], value[2], value[3]};
}

}  // namespace

std::string PositionText(const Vector3& p) {
    std::string text;
    for (int k = 1; k <= 3; ++k)
        text += orbitlib::Field(p(k), PositionFields[k - 1].width, PositionFields[k - 1].decimals);
    return text;
}

void WriteTableLine(Mjd t, const Vector3& crs, const Vector3& trs, const orbitlib::OutputContext& out) {
    const std::string dateTime = DateTimeText(t);
    const std::string terrestrial = PositionText(trs);
    out.ConsoleLine(dateTime + terrestrial);
    out.ReportLine(dateTime + PositionText(crs) + terrestrial);
}

RestorationSummary RestorePositions(orbitlib::ElementSet improvedElements, const orbitlib::ForceModel& model,
                                    const orbitlib::OutputContext& out, const std::string& positionsPath,
                                    std::vector<orbitlib::EphemerisPoint>* points,
                                    const std::function<void(long, Mjd)>& onEpoch) {
    out.ReportLine();
    out.ReportLine(RestorationHeading);
    out.ReportLine();
    out.ReportLine(std::string(DateTimeHeader) + std::string(CrsHeader) + std::string(TrsHeader));
    out.ReportLine();

    const Mjd t0 = improvedElements.epoch;
    const orbitlib::PositionVelocity start = orbitapp::ImprovedStartState(improvedElements);
    orbitlib::Propagation<orbitlib::ForceModel> propagation(model, t0, start.position, start.velocity);

    RestorationSummary summary;
    orbitlib::TextReader grid(positionsPath);
    do {
        const GridEpoch g = ParseGridLine(grid, grid.ReadLine());
        propagation.AdvanceTo(g.epoch);
        // No epoch is left out: one in the window of under 1e-8 day after
        // the end of the current step has not made the integration step
        // and is taken from this step's polynomial a little beyond 600 s.
        const Real offset = propagation.OffsetInStep(g.epoch);
        const orbitlib::PositionVelocity state = propagation.EvaluateAtOffset(offset);
        const Vector3 crs = state.position;
        const Vector3 trs = orbitlib::CrsToTrs(g.epoch, g.poleX * orbitlib::ArcsecondToRadian,
                                               g.poleY * orbitlib::ArcsecondToRadian, g.ut1MinusUtc, crs);
        WriteTableLine(g.epoch, crs, trs, out);
        ++summary.lines;
        if (points != nullptr) {
            orbitlib::EphemerisPoint point;
            point.epoch = g.epoch;
            point.crs = state;
            point.trs = orbitlib::CrsToTrsState(g.epoch, g.poleX * orbitlib::ArcsecondToRadian,
                                                g.poleY * orbitlib::ArcsecondToRadian, g.ut1MinusUtc, state);
            points->push_back(point);
        }
        if (onEpoch) onEpoch(summary.lines, g.epoch);
    } while (!grid.AtEnd());
    summary.steps = propagation.StepCount();
    grid.Close();
    orbitlib::DeleteFile(positionsPath);
    return summary;
}

void GridOrder::CheckGrid(const std::string& positionsPath, int gridNumber, Mjd fitEpoch,
                          const std::string& origin) {
    if (gridNumber == 1) {  // grid 1 has created xyz.tmp anew
        linesChecked_ = 0;
        lastGrid_ = 0;
    }
    orbitlib::TextReader grid(positionsPath);
    for (long line = 0; line < linesChecked_ && !grid.AtEnd(); ++line) grid.ReadLine();
    while (!grid.AtEnd()) {
        const GridEpoch g = ParseGridLine(grid, grid.ReadLine());
        const std::string where = "grid " + std::to_string(gridNumber) + " (" + origin + "): epoch " +
                                  orbitapp::ShowEpoch(g.epoch);
        if (g.epoch < fitEpoch)
            throw GridEpochError(where + " precedes the fit epoch " + orbitapp::ShowEpoch(fitEpoch) +
                                 ": the positions are integrated forward from the fit epoch only");
        if (lastGrid_ != 0 && g.epoch < lastEpoch_)
            throw GridEpochError(where + " precedes the epoch " + orbitapp::ShowEpoch(lastEpoch_) + " of grid " +
                                 std::to_string(lastGrid_) + ": the grids must be listed in time order");
        lastEpoch_ = g.epoch;
        lastGrid_ = gridNumber;
        ++linesChecked_;
    }
    grid.Close();
}

}  // namespace tessoma
