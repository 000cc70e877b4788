// Observation equations of the fit: the computed positions, the residuals and
// the finite-difference partials of every observation record, from one
// nominal propagation of the orbit and one displaced propagation per
// estimated parameter.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "orbitlib/fit/parameters.h"
#include "orbitlib/fit/partials_record.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

// Number of propagations per iteration: the nominal orbit (pass 0) and one
// per estimated parameter (passes 1..m): PassCount for the classic model,
// PassCountOf a model in general.
inline constexpr int PassCount = UnknownCount + 1;
inline constexpr int MaxPassCount = MaxUnknownCount + 1;
inline int PassCountOf(const ForceModel& model) {
    return StateParameterCount + static_cast<int>(model.ForceParameters().size()) + 1;
}

// Progress echoed per pass: the first records only.
inline constexpr long long EchoedRecords = 5;

// The progress of pass j at one of the first EchoedRecords records: the
// residual (pass 0) or the partials of parameter j (passes >= 1), metres,
// TRS.
struct PassEcho {
    int iterationNumber;
    int pass;
    Mjd epoch;      // UTC
    Vector3 values; // m
};

// Where the progress goes (the console, rendered at the edge).
using PassEchoSink = std::function<void(const PassEcho&)>;

// The echo of pass j for a completed record.
PassEcho PassEchoOf(int iterationNumber, int j, const PartialsRecord& record);

// The start of one pass: the state in the CRS at the fit epoch and the
// values of the force parameters of its model.
using PassStart = ParameterValues;

// PerturbState
// ------------
// The start of pass j: the saved state and force values with the
// difference step of unknown j of the list added (j = 0: nothing).
PassStart PerturbState(int j, const ParameterList& parameters, const ParameterValues& saved);

// PartialsPass
// ------------
// One propagation of the fit, with its own integrator and its own copy of
// the force model (carrying the pass's force values), so that passes share no
// state but the model's store of time environments, which is thread-safe and
// gives every pass the bits it would compute itself.  A pass is used by one
// thread at a time.  Every epoch is UTC.  Epochs must come in non-decreasing
// order from the fit epoch: the integration steps forward (600 s, or the
// grid step of a model with step boundaries) while the end of its step is
// earlier than utc - 1e-8 day and evaluates the step at the offset of utc.
class PartialsPass {
public:
    // Given:
    //   j          pass number 0..m
    //   model      the force model (copied, with the force values of start)
    //   fitEpoch   start epoch, UTC
    //   start      the pass's start state and force values (PerturbState)
    //   gridStep   the grid step of a model with step boundaries, s (0:
    //              that of the pass's own start, Propagation's GridStepFor)
    PartialsPass(int j, const ForceModel& model, Mjd fitEpoch, const PassStart& start, Real gridStep = 0.0L);

    int Pass() const { return pass_; }
    // The force values the pass propagates with.
    const ForceValues& Values() const { return propagation_.Rhs().Values(); }

    // The computed position at the epoch utc (UTC), km, CRS.  Throws
    // OrbitDomainError for an epoch earlier than the previous one (or than
    // the fit epoch), or a position that is not finite.
    Vector3 PositionAt(Mjd utc);

private:
    static ForceModel ModelOfPass(const ForceModel& model, const PassStart& start);

    int pass_;
    Mjd previous_;  // the last epoch asked for (at first the fit epoch), UTC
    Propagation<ForceModel> propagation_;
};

// StorePassResult
// ---------------
// Completes a record with the result of pass j: the computed position p is
// carried to the TRS with the record's pole coordinates and UT1 - UTC; pass
// 0 stores Computed and Residual = (Observed - Computed) 1000, pass j >= 1
// stores Partials(k, j) = (p_T(k) - Computed(k)) 1000 (metres).
//
// Given:
//   j       pass 0..m
//   utc     epoch of the record, UTC
//   p       computed position, km, CRS
// Given and returned:
//   record  completed
void StorePassResult(int j, Mjd utc, const Vector3& p, PartialsRecord& record);

// The rotations of the epochs of the records to the TRS
// (CrsToTrsMatrixWithPole with each record's pole and UT1 - UTC), formed
// once per run: they depend on the epochs and the Earth orientation only,
// which every iteration shares.  The failure of one is kept for the pass
// that needs it, so that it fails there as it would when forming the
// rotation itself.
struct ObservationRotations {
    // The first ten bytes (the 80-bit value) of the epoch, xp, yp and
    // UT1 - UTC of a record.
    struct Key {
        unsigned char bytes[40] = {};
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::vector<Matrix3> matrices;
    std::vector<std::exception_ptr> failures;
    std::vector<Key> keys;
    std::vector<Mjd> epochs;  // of the records, UTC
    // True when they are those of these records, one per record, formed
    // from the same bits.
    bool Fit(const std::vector<PartialsRecord>& records) const;
    // The rotation formed for the epoch utc (UTC) with these
    // Earth-orientation values (xp, yp in radians, UT1 - UTC in seconds; the
    // same bits as a record's), or null when none was (or its forming
    // failed).  The records are in time order.
    const Matrix3* Find(Mjd utc, Real xp, Real yp, Real dut) const;
};

// FormObservationRotations
// ------------------------
// The rotations of the records' epochs, formed side by side on the pool.
ObservationRotations FormObservationRotations(const std::vector<PartialsRecord>& records, WorkerPool& workers);

// ComputePartials
// ---------------
// Passes j = 0..m (m the unknowns of the model's list, ParametersOf the
// model), each a forward propagation from the fit epoch
// through every record (PerturbState, PartialsPass), completing every
// record as StorePassResult does: Computed and Residual from pass 0,
// Partials(k, j) from pass j.
//
// The passes run side by side on up to m + 1 threads (threads = 1: all
// on the calling thread), each with its own integrator and its own copy of
// the force model.  They advance together through chunks of consecutive
// records (at most ChunkRecords records spanning at most ChunkSpan days);
// after each chunk their results are merged into the records in order.
// When the model shares its time environments (SharesEnvironments), the
// rotation of each record's epoch to the terrestrial frame is formed once
// for all passes too (or taken from rotations, formed once for the run by
// FormObservationRotations of the same records); without one, each pass
// forms it, as each evaluation forms its environment.  The records receive exactly the values of the
// passes run one after another, and the echo exactly the same progress in
// the same order: that of pass 0 as its records are completed, that of
// passes 1.. when all passes are through.  If a pass fails (an epoch out of
// order, an orbit that is not finite), the progress that a run of the
// passes one after another would have shown before that failure is echoed
// and the same exception is thrown; the records may then hold more of this
// call's results than such a run would have left.
//
// Given:
//   fitEpoch         start epoch, UTC
//   position         km, CRS at fitEpoch (the caller's state is not changed)
//   velocity         km/s, CRS at fitEpoch
//   model            force model with the current force values
//                    (not changed: every pass works on its own copy, and the
//                    copies share the model's store of time environments)
//   iterationNumber  for the echo
//   echo             receives the progress of the first records
//   workers          the worker pool the passes run on; or
//   threads          worker threads, 1..: a pool of that many (at most
//                    PassCount) for this call
// Given and returned:
//   records          the observations in time order; completed
void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     WorkerPool& workers);
void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     WorkerPool& workers, const ObservationRotations* rotations);
// The same with the passes displaced by the increments of parameters (a
// list of the model's parameters in its order, whose increments may differ
// from those of ParametersOf the model: FitParameters).
void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     const ParameterList& parameters, int iterationNumber, std::vector<PartialsRecord>& records,
                     const PassEchoSink& echo, WorkerPool& workers, const ObservationRotations* rotations);
void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     int threads = 1);

// Records processed per chunk by ComputePartials at most.
inline constexpr std::size_t ChunkRecords = 256;
// Span of the epochs of one chunk at most, day (a chunk holds at least one
// record): the cache of time environments then still holds the instants of
// a chunk when the last pass reaches them, even on one thread.
inline constexpr Real ChunkSpan = 2.0L;

}  // namespace orbitlib
