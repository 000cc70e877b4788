// The time-only part of the force model, computed once per distinct instant
// and shared by every evaluation at that instant.
//
// An orbit fit evaluates the equations of motion at the same instants over
// and over: the four passes over the seven nodes of an integration step use
// eight instants for 29 evaluations, the eight finite-difference passes of an
// iteration take the same steps, and so do the four iterations.  The part of
// an evaluation that depends only on the time (the rotation to the
// terrestrial frame, the tides, the Moon and the Sun: TimeEnvironment) costs
// some twenty times the part that depends on the satellite.  This cache keeps
// it per instant.
//
// The key is the exact bit pattern of the UTC epoch (sign, exponent and the
// 64-bit significand of the 80-bit extended real), and the value is filled by
// the function that an uncached evaluation calls (the environment function
// of the model's recipe: ComputeTimeEnvironment for the classic model,
// ComputePreciseEnvironment with its Earth-orientation table for the precise
// one): a shared environment is bit for bit the one the evaluation would
// compute.  One cache holds the environments of one environment function
// only (Source); a model refuses a cache of another function.
//
// Memory is bounded: at most Capacity() environments are kept (plus those
// being computed or queued at the moment); beyond that the least recently
// used ones are dropped.  A run sizes the capacity to its fit span
// (Reserve), at some 0.9 MB per day of fit.
//
// The look-ahead runs on the run's one worker pool: instants announced
// ahead (Prefetch) are queued there in time order and computed by the
// helper threads the batch of the moment leaves free.  A queued instant is
// marked as such in the store, so that a thread that needs it before a
// helper has begun it computes it itself instead of waiting for the pool.
//
// Thread safety: every member may be called from any number of threads at
// once.  The entries are spread over independently locked shards, so threads
// at different instants rarely meet; threads that ask for an instant which
// another thread is computing wait for that result instead of computing it
// again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

// The exact bits of a UTC epoch: the 64-bit significand (with its explicit
// integer bit) and the sign with the 15-bit exponent of the 80-bit extended
// real; the bytes beyond the tenth are padding and take no part.
struct EpochBits {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    static EpochBits Of(Mjd utc);
    friend bool operator==(const EpochBits&, const EpochBits&) = default;
};

// RecentEnvironments
// ------------------
// The last few environments one propagation used, held in front of the
// shared cache: a step of the integrator asks for each of its eight instants
// four times, so three of four requests are served here without touching
// the shared, locked store.  Kept by value in each model's sharing object
// and used only by its one thread; the values are exact, being
// the environment of the store's function at the exact bits of the epoch.
// Every epoch is UTC.
class RecentEnvironments {
public:
    static constexpr int Size = 8;
    // The environment of the epoch utc (UTC) if held, else null.
    const TimeEnvironment* Find(Mjd utc) const {
        const EpochBits bits = EpochBits::Of(utc);
        for (const Slot& slot : slots_)
            if (slot.used && slot.bits == bits) return &slot.environment;
        return nullptr;
    }
    // Holds the environment of the epoch utc (UTC) in place of the oldest
    // one.
    const TimeEnvironment& Keep(Mjd utc, const TimeEnvironment& environment) {
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % Size;
        slot = Slot{EpochBits::Of(utc), true, environment};
        return slot.environment;
    }

private:
    struct Slot {
        EpochBits bits;
        bool used = false;
        TimeEnvironment environment;
    };
    std::array<Slot, Size> slots_{};
    int next_ = 0;
};

class EnvironmentCache {
public:
    // Environments kept at most by default: 16384 instants, some 13 MB (an
    // environment with its bookkeeping takes some 800 bytes).
    static constexpr std::size_t DefaultCapacity = 16384;
    // The most a store may be given by Reserve: 262144 instants, some 210 MB,
    // the instants of a fit of some 220 days at 600 s steps.
    static constexpr std::size_t MaximumCapacity = 262144;

    // How the environment of a UTC epoch is computed: the source's function
    // (with its table; EnvironmentCacheOf), ComputeTimeEnvironment for the
    // stores of the classic model (a test may give a function that fails at
    // some instant).
    using Computation = std::function<TimeEnvironment(Mjd utc)>;

    struct Statistics {
        std::uint64_t lookups = 0;       // calls of At
        std::uint64_t computations = 0;  // environments computed (by At, Prefetch or the look-ahead)
        std::uint64_t evictions = 0;     // environments dropped for the capacity
        std::size_t entries = 0;         // environments held now
    };

    // Given:
    //   capacity     environments kept at most (at least 1)
    //   workers      the pool whose helper threads compute the instants
    //                announced ahead (null, or a pool of one thread: none
    //                is computed ahead); it must outlive every call
    //   computation  how an instant's environment is computed
    //   source       the environment function whose environments
    //                computation gives
    explicit EnvironmentCache(std::size_t capacity = DefaultCapacity, WorkerPool* workers = nullptr,
                              Computation computation = ComputeTimeEnvironment,
                              const EnvironmentFunction& source = ClassicEnvironment);
    // Instants still queued for the look-ahead are given up (a helper that
    // takes one later finds nothing to do); none is waited for.
    ~EnvironmentCache();
    EnvironmentCache(const EnvironmentCache&) = delete;
    EnvironmentCache& operator=(const EnvironmentCache&) = delete;

    // At
    // --
    // The environment of the epoch utc (UTC): computation(utc), computed on
    // the first request of these exact bits and then shared.  An instant
    // queued for the look-ahead and not yet begun is computed here at once
    // (the caller takes it over rather than wait for the pool); one that
    // another thread is computing is waited for.  Exceptions of the computation
    // reach the caller (nothing is stored then; a failure met by the
    // look-ahead is left for At to meet again).
    TimeEnvironment At(Mjd utc);

    // Prefetch
    // --------
    // A hint: the environments of the UTC epochs utcInstants[0..needed) are
    // needed now, those of utcInstants[needed..count) probably soon after.
    // The missing ones are claimed; those needed later are queued on the
    // pool's helpers in the order given, those needed now are computed by
    // the caller and the helpers side by side (without helpers: by the
    // caller, and those needed later are left to At).  Returns when no
    // instant needed now is left to start.  The values are those At would
    // compute.
    void Prefetch(const Mjd* utcInstants, int count, int needed);

    // Reserve
    // -------
    // Raises the capacity to capacity environments (at most
    // MaximumCapacity; a smaller value leaves it as it is): a run sizes
    // its store to its fit span, so that the instants of every iteration
    // are still held when the next one needs them.
    void Reserve(std::size_t capacity);

    std::size_t Capacity() const;
    WorkerPool* Workers() const { return workers_; }
    const EnvironmentFunction& Source() const { return *source_; }
    Statistics Stats() const;

private:
    struct Shared;
    WorkerPool* workers_;
    const EnvironmentFunction* source_ = &ClassicEnvironment;
    std::shared_ptr<Shared> shared_;
};

// EnvironmentCacheOf
// ------------------
// A cache of the environments of an environment function (of the given
// Earth-orientation table, held by the cache, when the function uses one;
// null: a table without lines).
std::shared_ptr<EnvironmentCache> EnvironmentCacheOf(const EnvironmentFunction& source,
                                                     std::shared_ptr<const EarthOrientation> orientation,
                                                     std::size_t capacity = EnvironmentCache::DefaultCapacity,
                                                     WorkerPool* workers = nullptr);

// ShareEnvironments
// -----------------
// The sharing object of a force model on the given cache (ForceModel's
// third argument): the model's const evaluations ask the cache, its
// one-thread right-hand side first looks among its RecentEnvironments, and
// its look-ahead hints go to Prefetch.  Null for a null cache.
std::unique_ptr<EnvironmentSharing> ShareEnvironments(std::shared_ptr<EnvironmentCache> cache);

}  // namespace orbitlib
