/*
 * Integrates the improved orbit forward through the epochs of the positions file and writes the
 * predicted minus the observed position at each. A PredictionHeadStart can integrate the first
 * stretch on a worker beforehand; PredictAndCompare continues from it if it ended no later than
 * the first epoch, and otherwise starts from the improved elements. Positions are read in blocks,
 * so that their rotations can be formed on the pool while the calling thread integrates. The
 * positions file is deleted after a full comparison or when it holds no data line, but not when an
 * exception ends the run.
 */
#include "apps/kovarin/predict_and_compare.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "apps/common/improved_orbit.h"
#include "orbitlib/core/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/orbit_frames.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/number_lines.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/speed/ordered_look_ahead.h"

namespace kovarin {

namespace {

// Header lines of xyz.tmp before the first data line.
inline constexpr int PositionsHeaderLines = 2;
// Numbers of a data line: t, X, Y, Z, xp, yp, UT1 - UTC.
inline constexpr int PositionFields = 7;
// Lines read ahead of the prediction at most.
inline constexpr std::size_t ComparisonBlock = 1024;

struct ComparisonPosition {
    Mjd epoch = 0.0L;     // UTC
    Vector3 observed;     // km, TRS
    Real poleX = 0.0L;    // arcseconds
    Real poleY = 0.0L;    // arcseconds
    Real ut1MinusUtc = 0.0L;  // s
};

ComparisonPosition ParsePositionLine(const orbitlib::TextReader& reader, const std::string& line) {
    Real value[PositionFields];
    orbitlib::ParseLineReals(reader, line, "data line", value);
    ComparisonPosition p;
    p.epoch = value[0];
    p.observed = Vector3(value[1], value[2], value[3]);
    p.poleX = value[4];
    p.poleY = value[5];
    p.ut1MinusUtc = value[6];
    return p;
}

}  // namespace

std::string ComparisonLine(Mjd t, const Vector3& predicted, const Vector3& observed) {
    using orbitlib::Field;
    std::string line = orbitapp::DateTimeText(t);
    // Both positions are in km and the difference is shown in metres, positive where the
    // prediction is larger: 7000.0015 against 7000.0000 gives 1.5 m.
    for (int k = 1; k <= 3; ++k) line += Field((predicted(k) - observed(k)) * orbitlib::MetresPerKilometre, 12, 3);
    return line + " m";
}

void WriteComparisonLine(Mjd t, const Vector3& predicted, const Vector3& observed,
                         const orbitlib::OutputContext& out) {
    const std::string line = ComparisonLine(t, predicted, observed);
    out.ConsoleLine(line);
    out.ReportLine(line);
}

PredictionHeadStart::PredictionHeadStart(const orbitlib::ElementSet& improvedElements,
                                         const orbitlib::ForceModel& model, Mjd until, orbitlib::WorkerPool* workers)
    : until_(until) {
    // Without a pool, or without a stretch to integrate, shared_ stays null and Take returns
    // nothing. The negated comparison also turns away an epoch that is not a number.
    if (workers == nullptr || !(until > improvedElements.epoch)) return;
    auto shared = std::make_shared<Shared>();
    // The job captures the shared state by its own pointer and the inputs by value, so it refers
    // neither to this object nor to the arguments of the constructor.
    const bool posted = workers->Post([shared, improvedElements, model, until] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // A job that Settle cancelled while it was queued ends here without integrating.
            if (shared->state != State::Queued) return;
            shared->state = State::Running;
        }
        // The integration runs without the mutex, which is taken again only to publish the result
        // and the state together. Any exception becomes the state Failed: Take then returns
        // nothing, and the caller integrates from the start on its own thread, where a lasting
        // failure shows itself.
        State end = State::Done;
        std::optional<PropagationType> propagation;
        try {
            const orbitlib::PositionVelocity start = orbitapp::ImprovedStartState(improvedElements);
            propagation.emplace(model, improvedElements.epoch, start.position, start.velocity);
            propagation->SetLookAheadSteps(orbitlib::DeepLookAheadSteps);
            propagation->AdvanceTo(until);
        } catch (...) {
            end = State::Failed;
            propagation.reset();
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->propagation = std::move(propagation);
        shared->state = end;
        shared->finished.notify_all();
    });
    if (posted) shared_ = std::move(shared);
}

// Cancels a queued job and waits for a running one, so that no integration begun here goes on
// after the object is gone.
PredictionHeadStart::~PredictionHeadStart() { Settle(); }

PredictionHeadStart::State PredictionHeadStart::Settle() {
    if (!shared_) return State::Cancelled;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // A queued job is cancelled instead of awaited, so a busy pool does not hold up the caller. A
    // running job cannot be stopped and is waited for. The state returned is therefore Done,
    // Failed or Cancelled, and the job does not change it any more.
    if (shared_->state == State::Queued) shared_->state = State::Cancelled;
    shared_->finished.wait(lock, [this] { return shared_->state != State::Running; });
    return shared_->state;
}

std::optional<PredictionHeadStart::PropagationType> PredictionHeadStart::Take(Mjd firstEpoch) {
    std::optional<PropagationType> taken;
    // Settle comes first in the condition, so the job has ended however the epochs compare. A head
    // start that ran to 100.5 serves a first epoch of 100.5 or 101 but not 100.2, which it has
    // already passed.
    if (Settle() == State::Done && until_ <= firstEpoch) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        taken = std::move(shared_->propagation);
    }
    if (shared_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Moving from an optional leaves it holding a moved-from value, so it is reset here, which
        // also frees a propagation that was not taken. The state Cancelled makes a second Take
        // return nothing.
        shared_->propagation.reset();
        shared_->state = State::Cancelled;
    }
    return taken;
}

// Epochs must not precede the fit epoch nor run backwards; equal ones are allowed. Lines, points
// and onEpoch calls for the epochs before a failure have already been given when the exception is
// thrown.
ComparisonSummary PredictAndCompare(orbitlib::ElementSet improvedElements, const orbitlib::ForceModel& model,
                                    const orbitlib::OutputContext& out, const std::string& positionsPath,
                                    std::vector<orbitlib::ComparisonPoint>* points,
                                    const std::function<void(long, Mjd)>& onEpoch, orbitlib::WorkerPool* workers,
                                    const orbitlib::ObservationRotations* fitRotations,
                                    PredictionHeadStart* headStart) {
    ComparisonSummary summary;
    orbitlib::TextReader reader(positionsPath);
    for (int i = 0; i < PositionsHeaderLines; ++i) reader.ReadLine();
    std::optional<std::string> line = orbitlib::NextDataLine(reader);
    if (!line) {
        out.ConsoleLine(" no comparison position of the object in " + positionsPath +
                        ": the prediction and comparison are skipped");
        reader.Close();
        orbitlib::DeleteFile(positionsPath);
        return summary;
    }

    out.ReportLine();
    out.ReportLine(ComparisonHeading);
    out.ReportLine();

    const Mjd t0 = improvedElements.epoch;
    // The first epoch, read again only for the head start: a line that
    // fails to read has none, and its failure comes in its turn below.
    std::optional<PredictionHeadStart::PropagationType> advanced;
    if (headStart != nullptr) {
        // A head start made from the same elements ends after t0, so with this fallback Take
        // returns nothing, yet still settles the job.
        Mjd firstEpoch = t0;
        try {
            firstEpoch = ParsePositionLine(reader, *line).epoch;
        } catch (...) {
        }
        advanced = headStart->Take(firstEpoch);
    }
    if (!advanced) {
        const orbitlib::PositionVelocity start = orbitapp::ImprovedStartState(improvedElements);
        advanced.emplace(model, t0, start.position, start.velocity);
        // The instants of the steps are known ahead: the store computes
        // their time-only part on the pool while this thread integrates.
        advanced->SetLookAheadSteps(orbitlib::DeepLookAheadSteps);
    }
    orbitlib::Propagation<orbitlib::ForceModel>& propagation = *advanced;

    // The positions are read a block at a time, and the rotations of a
    // block's epochs to the TRS computed ahead on the pool while the block
    // is integrated.  A line that fails to read ends the block: the epochs
    // before it are compared first, as if each line were read just before
    // its comparison, and then its failure is thrown.
    Mjd previous = t0;
    std::exception_ptr readFailure;
    while (line) {
        std::vector<ComparisonPosition> block;
        std::vector<long> lineNumbers;
        try {
            while (line && block.size() < ComparisonBlock) {
                block.push_back(ParsePositionLine(reader, *line));
                // The number is taken before NextDataLine moves the reader on. If that call
                // throws, the line just parsed is already in the block and is still compared.
                lineNumbers.push_back(reader.LineNumber());
                line = orbitlib::NextDataLine(reader);
            }
        } catch (...) {
            readFailure = std::current_exception();
            line.reset();
        }
        // The jobs read block by reference, so it must not change while they run; being declared
        // after it, rotations is destroyed first. A matrix that the fit already holds for the same
        // epoch, pole and UT1 - UTC is reused instead of computed.
        orbitlib::OrderedLookAhead<orbitlib::Matrix3> rotations(
            workers, block.size(), block.size(), [&block, fitRotations](std::size_t i) {
                const ComparisonPosition& p = block[i];
                const Real xp = p.poleX * orbitlib::ArcsecondToRadian;
                const Real yp = p.poleY * orbitlib::ArcsecondToRadian;
                if (fitRotations != nullptr)
                    if (const orbitlib::Matrix3* known = fitRotations->Find(p.epoch, xp, yp, p.ut1MinusUtc))
                        return *known;
                return orbitlib::CrsToTrsMatrixWithPole(p.epoch, xp, yp, p.ut1MinusUtc).matrix;
            });
        for (std::size_t i = 0; i < block.size(); ++i) {
            const ComparisonPosition& p = block[i];
            if (p.epoch < t0)
                throw ComparisonEpochError("comparison epoch " + orbitapp::ShowEpoch(p.epoch) + " in line " +
                                           std::to_string(lineNumbers[i]) + " of " + positionsPath +
                                           " precedes the fit epoch " + orbitapp::ShowEpoch(t0) +
                                           ": the prediction only runs forward from the fit epoch");
            // The first epoch is measured against t0, and previous lives outside the block loop,
            // so the order is also checked from one block to the next. The epochs 100.0, 100.5,
            // 100.5 pass, while 100.25 after 100.5 is refused.
            if (p.epoch < previous)
                throw ComparisonEpochError("comparison epoch " + orbitapp::ShowEpoch(p.epoch) + " in line " +
                                           std::to_string(lineNumbers[i]) + " of " + positionsPath +
                                           " is earlier than the epoch " + orbitapp::ShowEpoch(previous) +
                                           " before it: the comparison epochs must be in time order");
            previous = p.epoch;

            const orbitlib::PositionVelocity crs = propagation.StateAt(p.epoch);
            // CrsToTrs at the epoch, its rotation formed ahead.
            const orbitlib::Matrix3 toTrs = rotations.Take();
            const Vector3 predicted = orbitlib::MatrixTimesVector(toTrs, crs.position);
            WriteComparisonLine(p.epoch, predicted, p.observed, out);

            if (points != nullptr) {
                // The transpose of a rotation is its inverse, so it turns the TRS difference back
                // to the CRS, where the position and velocity that define the radial, along and
                // cross directions are given.
                const Vector3 difference =
                    orbitlib::MetresPerKilometre *
                    orbitlib::MatrixTimesVector(orbitlib::Transpose(toTrs), predicted - p.observed);
                orbitlib::ComparisonPoint point;
                point.epoch = p.epoch;
                point.predicted = predicted;
                point.observed = p.observed;
                point.radialAlongCross = orbitlib::RadialAlongCross(crs.position, crs.velocity, difference);
                points->push_back(point);
            }
            ++summary.epochs;
            if (onEpoch) onEpoch(summary.epochs, p.epoch);
            // Each axis keeps its own largest absolute difference in metres: -3 after 2 gives 3. A
            // difference that is not a number leaves the value as it was, since fmax then returns
            // the other argument.
            for (int k = 1; k <= 3; ++k)
                summary.largest(k) = std::fmax(summary.largest(k),
                                               std::fabs((predicted(k) - p.observed(k)) * orbitlib::MetresPerKilometre));
        }
    }
    // By now the epochs read before the failure have been compared; throwing here leaves the
    // positions file undeleted.
    if (readFailure) std::rethrow_exception(readFailure);
    summary.steps = propagation.StepCount();
    reader.Close();
    orbitlib::DeleteFile(positionsPath);
    return summary;
}

}  // namespace kovarin
