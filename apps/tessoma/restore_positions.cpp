#include "apps/tessoma/restore_positions.h"

#include <exception>
#include <vector>

#include "apps/common/improved_orbit.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/orbit_frames.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/number_lines.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/speed/ordered_look_ahead.h"

namespace tessoma {

namespace {

// Numbers of a line of layout B: t, xp, yp, UT1 - UTC.
inline constexpr int GridLineFields = 4;
// Grid lines read ahead of the table at most.
inline constexpr std::size_t GridBlock = 1024;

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
                                    const std::function<void(long, Mjd)>& onEpoch, orbitlib::WorkerPool* workers) {
    out.ReportLine();
    out.ReportLine(RestorationHeading);
    out.ReportLine();
    out.ReportLine(std::string(DateTimeHeader) + std::string(CrsHeader) + std::string(TrsHeader));
    out.ReportLine();

    const Mjd t0 = improvedElements.epoch;
    const orbitlib::PositionVelocity start = orbitapp::ImprovedStartState(improvedElements);
    orbitlib::Propagation<orbitlib::ForceModel> propagation(model, t0, start.position, start.velocity);
    // The instants of the steps are known ahead: the store computes their
    // time-only part on the pool while this thread integrates.
    propagation.SetLookAheadSteps(orbitlib::DeepLookAheadSteps);

    RestorationSummary summary;
    orbitlib::TextReader grid(positionsPath);
    // The grid epochs are read a block at a time, and the rotations of a
    // block's epochs to the TRS (with their rates when the points are
    // wanted) computed ahead on the pool while the block is integrated.  A
    // line that fails to read ends the block: the epochs before it are
    // tabulated first, as if each line were read just before its table
    // line, and then its failure is thrown.
    const bool rates = points != nullptr;
    std::exception_ptr readFailure;
    bool more = true;
    while (more) {
        std::vector<GridEpoch> block;
        try {
            do {
                block.push_back(ParseGridLine(grid, grid.ReadLine()));
                more = !grid.AtEnd();
            } while (more && block.size() < GridBlock);
        } catch (...) {
            readFailure = std::current_exception();
            more = false;
        }
        orbitlib::OrderedLookAhead<orbitlib::TerrestrialRotationRate> rotations(
            workers, block.size(), block.size(), [&block, rates](std::size_t i) {
                const GridEpoch& g = block[i];
                const Real xp = g.poleX * orbitlib::ArcsecondToRadian;
                const Real yp = g.poleY * orbitlib::ArcsecondToRadian;
                if (rates) return orbitlib::RotationAndRate(g.epoch, xp, yp, g.ut1MinusUtc);
                orbitlib::TerrestrialRotationRate m;
                m.rotation = orbitlib::CrsToTrsMatrixWithPole(g.epoch, xp, yp, g.ut1MinusUtc).matrix;
                return m;
            });
        for (const GridEpoch& g : block) {
            propagation.AdvanceTo(g.epoch);
            // No epoch is left out: one in the window of under 1e-8 day after
            // the end of the current step has not made the integration step
            // and is taken from this step's polynomial a little beyond 600 s.
            const Real offset = propagation.OffsetInStep(g.epoch);
            const orbitlib::PositionVelocity state = propagation.EvaluateAtOffset(offset);
            const Vector3 crs = state.position;
            // CrsToTrs at the epoch, its rotation formed ahead.
            const orbitlib::TerrestrialRotationRate m = rotations.Take();
            const Vector3 trs = orbitlib::MatrixTimesVector(m.rotation, crs);
            WriteTableLine(g.epoch, crs, trs, out);
            ++summary.lines;
            if (points != nullptr) {
                orbitlib::EphemerisPoint point;
                point.epoch = g.epoch;
                point.crs = state;
                point.trs = orbitlib::CrsToTrsState(m, state);
                points->push_back(point);
            }
            if (onEpoch) onEpoch(summary.lines, g.epoch);
        }
    }
    if (readFailure) std::rethrow_exception(readFailure);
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
