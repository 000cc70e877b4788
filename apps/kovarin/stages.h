// The stages of kovarin that tessoma does not share: the two-line start-up,
// the initial orbit through the two-line propagation, and the prediction
// compared with the SP3 positions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/common/main_sequence.h"
#include "apps/kovarin/predict_and_compare.h"
#include "orbitlib/twoline/two_line.h"

namespace kovarin {

// kovarin's own records, owned by RunPrediction for the whole run and
// handed to its stages beside the shared RunContext.
struct PredictionRecords {
    // The two-line-element propagator, made at start-up and used by the
    // initial-orbit reader.
    std::optional<orbitlib::TwoLinePropagator> twoLine;
    // The comparison SP3 files in the order of the list, each with the
    // number of positions it gave.
    std::vector<std::pair<std::string, long>> comparisonFiles;
    // Their positions, in the order of the list, as read.
    orbitlib::Observations comparison;
    // The prediction's first stretch, integrated while the comparison files
    // are read (from the first of them on).
    std::unique_ptr<orbitlib::PredictionHeadStart> headStart;
};

// Stage 7, once per comparison file: LoadSp3ListEntry, and the file's name
// and count of positions kept in records.
void ComparisonListEntryStage(orbitapp::RunContext& context, PredictionRecords& records, std::uint8_t ordinal);

// Stage 1: the start-up computation of the two-line-element propagator's
// derived constants (InitTwoLineConstants), before any file is touched.
void InitTwoLineConstantsStage(orbitapp::RunContext& context, PredictionRecords& records);

// Stage 2: ReadInitialOrbit with context.values.elementsFileName and
// elementsPattern into context.initialElements, through the two-line
// propagation of the set to its epoch (StateFromTwoLineElements) and
// StateToElements; its block goes through context.out.
void ReadInitialOrbitStage(orbitapp::RunContext& context, PredictionRecords& records);

// Stage 8: PredictAndCompare of the run's orbit determination against the
// comparison positions (xyz.tmp is deleted); its block goes through
// context.out.
// Besides: kovarin.csv (ComparisonCsvLines), and per comparison file its
// figures in context.summary.
void PredictAndCompareStage(orbitapp::RunContext& context, PredictionRecords& records);

}  // namespace kovarin
