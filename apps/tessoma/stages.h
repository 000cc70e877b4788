// The stages of tessoma that kovarin does not share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "apps/common/main_sequence.h"
#include "apps/tessoma/restore_positions.h"

namespace tessoma {

// tessoma's own records, owned by RunRestoration for the whole run and
// handed to its stages beside the shared RunContext.
struct RestorationRecords {
    GridOrder gridOrder;  // the grid epochs checked so far
    // The epochs of the grids in the order of the settings, with their
    // Earth orientation: as named, and as xyz.tmp's lines were formed.
    std::vector<orbitlib::OrientedEpoch> gridEpochs;
    std::vector<orbitlib::OrientedEpoch> writtenEpochs;
    std::vector<long> gridSizes;  // epochs per grid, in the order of the settings
    // The table's first stretch, integrated on the pool while the grids are
    // written (from the first grid on).
    std::shared_ptr<orbitlib::PredictionHeadStart> headStart;
};

// Stage 2: ReadInitialOrbit with context.values.elementsFileName and
// elementsPattern into context.initialElements, keeping the elements as
// read (no two-line propagation); its block goes through context.out.
void ReadInitialOrbitStage(orbitapp::RunContext& context);

// Stage 7, once per grid of the settings: before the first, the head start
// of the table (PredictionHeadStart up to the fit's last observation);
// WriteGridListEntry (the three
// grid lines of the settings, WriteOrientationGrid with the ErpFileName of
// the last fitting SP3 file), then GridOrder::CheckGrid on the epochs it
// wrote (as the run's model sees them), against the fit epoch and the grids
// before it.  Throws GridEpochError naming the grid and the
// settings line where it begins.
void WriteGridStage(orbitapp::RunContext& context, RestorationRecords& records, std::uint8_t ordinal);

// Stage 8: RestorePositions of the run's orbit determination over the grid
// epochs (xyz.tmp is deleted); its table goes through context.out.
// Besides: tessoma.csv (EphemerisCsvLines) and, when the object pattern
// names an SP3 vehicle and the grid epochs are evenly spaced, tessoma.sp3
// (Sp3Lines, the coordinate system of the last fitting SP3 file); otherwise
// a note in context.summary says why there is no SP3 file.
void RestorePositionsStage(orbitapp::RunContext& context, const RestorationRecords& records);

}  // namespace tessoma
