// The prediction of the improved orbit to the epochs of the comparison SP3
// files and the table of predicted-minus-observed differences in metres, in
// the terrestrial frame of the SP3 files.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/worker_pool.h"

namespace kovarin {

using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// Heading of the comparison block in the report.
inline constexpr const char* ComparisonHeading = " to prognoz and to compare positions in metr";
// A comparison epoch that the forward prediction cannot serve: earlier than
// the fit epoch or than the epoch before it.
class ComparisonEpochError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the comparison block held.
struct ComparisonSummary {
    long epochs = 0;        // comparison lines written
    Vector3 largest;        // largest |dX|, |dY|, |dZ| over the lines, m
    long steps = 0;         // integration steps of 600 s taken
};

// ComparisonLine
// --------------
// One line of the comparison table:
//   year (5), month (3), day (3), hour (4), minute (3), second (6, 2) of
//   MjdToCalendar(t), then d = (predicted - observed) 1000 per coordinate,
//   each (12, 3), then " m".
//
// Given:
//   t          epoch, Mjd (UTC)
//   predicted  predicted position, km, TRS
//   observed   SP3 position, km, TRS
// Returned:
//   the line, without its end
std::string ComparisonLine(Mjd t, const Vector3& predicted, const Vector3& observed);

// WriteComparisonLine
// -------------------
// ComparisonLine(t, predicted, observed) to the console, then the same line
// to the report.
void WriteComparisonLine(Mjd t, const Vector3& predicted, const Vector3& observed,
                         const orbitlib::OutputContext& out);

// PredictAndCompare
// -----------------
// The improved elements at their epoch T0 (the fit epoch) are turned into a
// state (ElementsToState at T0, true equator and equinox of date) and into
// the CRS (TrueOfDateToCrs at T0); from it one forward propagation (steps of
// 600 s, PropagationStep) runs through the epochs of xyz.tmp in file order.
// At each epoch t the predicted CRS position from the step polynomial goes
// to the TRS (CrsToTrs at t with xp, yp times ArcsecondToRadian and
// UT1 - UTC of the line) and WriteComparisonLine compares it with the SP3
// position.  The report gets an empty line, ComparisonHeading and an empty
// line before the first comparison line.  xyz.tmp is closed and deleted at
// the end.
//
// Without any data line in xyz.tmp the block is skipped: the console gets a
// note, and xyz.tmp is deleted all the same.
//
// Given:
//   improvedElements  the fitted elements; their epoch is the fit epoch (UTC)
//   model             the force model with the improved ReflectionCoefficient
//   out               console and report
//   positionsPath     xyz.tmp in layout A: two header lines, then per line
//                     t (Mjd, UTC), X, Y, Z (km, TRS), xp, yp (arcseconds),
//                     UT1 - UTC (s), as blank-separated reals
//   workers           the pool on which the time-only work of the
//                     propagation and the rotations of the epochs are
//                     computed ahead (null: all on the calling thread);
//                     the results are the same bits either way
//   fitRotations      the rotations the fit formed for its observation
//                     epochs (null: none); an epoch of the comparison with
//                     the same epoch and Earth orientation takes its
//                     rotation from there
// Returned:
//   the number of lines, the largest differences and the steps taken
// Throws IoError for a failed file operation or a data line that does not
// hold seven numbers, ComparisonEpochError for an epoch before T0 or before
// the epoch of the line above it, and OrbitDomainError from the elements.
//   points            when not null, gets per comparison line the epoch,
//                     the predicted and observed TRS positions and the
//                     difference in radial, along-track and cross-track
//                     components (m; RadialAlongCross of the CRS
//                     difference about the predicted CRS state); file is 0
//   onEpoch           when set, called after each line with the count of
//                     lines so far and the epoch
// PredictionHeadStart
// -------------------
// The prediction's first stretch integrated on the worker pool while the
// main thread still reads the comparison files: a job builds the
// propagation from the improved elements and advances it to `until` (the
// last observation of the fit). The steps of a propagation do not depend on
// the output epochs, so when the first comparison epoch is no earlier than
// `until` the propagation so advanced is, to the bit, the one that
// integrating from the start would reach at that epoch. Whatever does not
// fit (no helper thread, a job still queued, a failure in a step, a first
// comparison epoch before `until`) leaves the prediction to start from the
// fit epoch as it would without the head start, failures included. The
// destructor waits for a job that is running; a queued one is cancelled.
class PredictionHeadStart {
public:
    using PropagationType = orbitlib::Propagation<orbitlib::ForceModel>;
    PredictionHeadStart(const orbitlib::ElementSet& improvedElements, const orbitlib::ForceModel& model, Mjd until,
                        orbitlib::WorkerPool* workers);
    ~PredictionHeadStart();
    PredictionHeadStart(const PredictionHeadStart&) = delete;
    PredictionHeadStart& operator=(const PredictionHeadStart&) = delete;

    // The advanced propagation when it is the one for a first comparison
    // epoch `firstEpoch`, otherwise none; once only.
    std::optional<PropagationType> Take(Mjd firstEpoch);

private:
    enum class State { Queued, Running, Done, Failed, Cancelled };
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        State state = State::Queued;
        std::optional<PropagationType> propagation;
    };
    // Waits for a running job, cancels a queued one; the final state.
    State Settle();

    Mjd until_;
    std::shared_ptr<Shared> shared_;
};

ComparisonSummary PredictAndCompare(orbitlib::ElementSet improvedElements, const orbitlib::ForceModel& model,
                                    const orbitlib::OutputContext& out,
                                    const std::string& positionsPath = orbitlib::PositionsFileName,
                                    std::vector<orbitlib::ComparisonPoint>* points = nullptr,
                                    const std::function<void(long, Mjd)>& onEpoch = {},
                                    orbitlib::WorkerPool* workers = nullptr,
                                    const orbitlib::ObservationRotations* fitRotations = nullptr,
                                    PredictionHeadStart* headStart = nullptr);

}  // namespace kovarin
