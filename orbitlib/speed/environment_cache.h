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
// the function that an uncached evaluation calls (ComputeTimeEnvironment for
// the classic model, ComputePreciseEnvironment with its Earth-orientation
// table for the precise one): a shared environment is bit for bit the one the
// evaluation would compute.  One cache holds the environments of one kind of
// model only (Kind); a precise model refuses a classic cache.
//
// Memory is bounded: at most Capacity() environments are kept (plus those
// being computed at the moment); beyond that the least recently used ones are
// dropped.  The default capacity holds the instants of a fit of some two
// weeks at 600 s steps.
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

namespace orbitlib {

// The exact bits of a UTC epoch: the 64-bit significand (with its explicit
// integer bit) and the sign with the 15-bit exponent of the 80-bit extended
// real; the bytes beyond the tenth are padding and take no part.
struct EpochBits {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    static EpochBits Of(Mjd t);
    friend bool operator==(const EpochBits&, const EpochBits&) = default;
};

// RecentEnvironments
// ------------------
// The last few environments one propagation used, held in front of the
// shared cache: a step of the integrator asks for each of its eight instants
// four times, so three of four requests are served here without touching
// the shared, locked store.  Kept by value in each model's sharing object
// and used only by its one thread; the values are exact, being
// ComputeTimeEnvironment of the exact bits of t.
class RecentEnvironments {
public:
    static constexpr int Size = 8;
    // The environment of t if held, else null.
    const TimeEnvironment* Find(Mjd t) const {
        const EpochBits bits = EpochBits::Of(t);
        for (const Slot& slot : slots_)
            if (slot.used && slot.bits == bits) return &slot.environment;
        return nullptr;
    }
    // Holds the environment of t in place of the oldest one.
    const TimeEnvironment& Keep(Mjd t, const TimeEnvironment& environment) {
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % Size;
        slot = Slot{EpochBits::Of(t), true, environment};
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

// The environment of a UTC instant, computed from scratch.
using EnvironmentFunction = std::function<TimeEnvironment(Mjd)>;

class EnvironmentCache {
public:
    // Environments kept at most by default: 16384 instants, some 13 MB.
    static constexpr std::size_t DefaultCapacity = 16384;
    // Helper threads worth having: a step announces eight instants ahead,
    // and more helpers than that would only wait or contend.
    static constexpr int MaxHelperThreads = 8;

    struct Statistics {
        std::uint64_t lookups = 0;       // calls of At
        std::uint64_t computations = 0;  // environments computed (by At or Prefetch)
        std::uint64_t evictions = 0;     // environments dropped for the capacity
        std::size_t entries = 0;         // environments held now
    };

    // Given:
    //   capacity       environments kept at most (at least 1)
    //   helperThreads  threads that Prefetch may use besides its caller
    //                  (started on the first Prefetch that has work for them)
    explicit EnvironmentCache(std::size_t capacity = DefaultCapacity, int helperThreads = 0);
    // The same for the environments of kind, each computed by compute.
    EnvironmentCache(ModelKind kind, EnvironmentFunction compute, std::size_t capacity = DefaultCapacity,
                     int helperThreads = 0);
    ~EnvironmentCache();
    EnvironmentCache(const EnvironmentCache&) = delete;
    EnvironmentCache& operator=(const EnvironmentCache&) = delete;

    // At
    // --
    // The environment of the UTC epoch t: ComputeTimeEnvironment(t), computed
    // on the first request of these exact bits and then shared.  Exceptions
    // of the computation reach the caller (nothing is stored then).
    TimeEnvironment At(Mjd t);

    // Prefetch
    // --------
    // A hint: the environments of instants[0..needed) are needed now, those
    // of instants[needed..count) probably soon after.  The missing ones are
    // claimed and computed: those needed now by the caller and the helper
    // threads side by side, those needed later by the helpers only while the
    // caller goes on (without helpers they are left to At).  Returns when no
    // instant needed now is left to start; some may still be in the hands of
    // other threads, whose At waits for them.  The values are those At would
    // compute.
    void Prefetch(const Mjd* instants, int count, int needed);

    std::size_t Capacity() const { return capacity_; }
    ModelKind Kind() const { return kind_; }
    int HelperThreads() const { return helperThreads_; }
    Statistics Stats() const;

private:
    struct Shared;
    std::size_t capacity_;
    int helperThreads_;
    ModelKind kind_ = ModelKind::Classic;
    std::unique_ptr<Shared> shared_;
};

// PreciseEnvironmentCache
// -----------------------
// A cache of the precise model's environments of the given Earth-orientation
// table (held by the cache; null: a table without lines).
std::shared_ptr<EnvironmentCache> PreciseEnvironmentCache(std::shared_ptr<const EarthOrientation> orientation,
                                                          std::size_t capacity = EnvironmentCache::DefaultCapacity,
                                                          int helperThreads = 0);

// ShareEnvironments
// -----------------
// The sharing object of a force model on the given cache (ForceModel's
// third argument): the model's const evaluations ask the cache, its
// one-thread right-hand side first looks among its RecentEnvironments, and
// its look-ahead hints go to Prefetch.  Null for a null cache.
std::unique_ptr<EnvironmentSharing> ShareEnvironments(std::shared_ptr<EnvironmentCache> cache);

}  // namespace orbitlib
