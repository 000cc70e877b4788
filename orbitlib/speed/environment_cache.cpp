#include "orbitlib/speed/environment_cache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace orbitlib {

static_assert(std::endian::native == std::endian::little && sizeof(Mjd) >= 10,
              "the epoch's bits are read from the first ten bytes of the 80-bit extended format");

EpochBits EpochBits::Of(Mjd utc) {
    unsigned char bytes[sizeof(Mjd)];
    std::memcpy(bytes, &utc, sizeof utc);
    EpochBits bits;
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signExponent, bytes + sizeof bits.significand, sizeof bits.signExponent);
    return bits;
}

namespace {

using Key = EpochBits;

// The key of the epoch utc (UTC).
Key KeyOf(Mjd utc) { return EpochBits::Of(utc); }

// The finaliser of splitmix64: epochs of one fit differ in the low bits of
// the significand only, and every bit of the hash should depend on them.
struct KeyHash {
    std::size_t operator()(const Key& key) const {
        std::uint64_t h = key.significand ^ (static_cast<std::uint64_t>(key.signExponent) << 49);
        h ^= h >> 30;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 27;
        h *= 0x94d049bb133111ebULL;
        h ^= h >> 31;
        return static_cast<std::size_t>(h);
    }
};

enum class EntryState : std::uint8_t {
    Queued,     // announced ahead and posted to the pool, not yet begun
    Computing,  // one thread computes it now
    Ready,
};

struct Entry {
    Key key;
    EntryState state = EntryState::Computing;
    TimeEnvironment environment;
};

// One independently locked part of the cache, in the order of use: the front
// of the list is the environment used last.
struct alignas(64) Shard {
    std::mutex mutex;
    std::condition_variable changed;  // an entry became ready or was given up
    std::list<Entry> entries;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
    std::uint64_t lookups = 0;
    std::uint64_t computations = 0;
    std::uint64_t evictions = 0;
};

// Shards: one per 256 environments of capacity, a power of two from 1 to 64,
// so that a small cache is one exact least-recently-used list.
std::size_t ShardCountFor(std::size_t capacity) {
    std::size_t count = 1;
    while (count < 64 && count * 2 * 256 <= capacity) count *= 2;
    return count;
}

// The capacity that holds instants distinct instants however they fall on
// the shards: a quarter more, and a little besides for the instants
// announced ahead.
std::size_t CapacityFor(std::size_t instants) { return instants + instants / 4 + 1024; }

// Instants needed later that one job of the look-ahead computes, in order:
// the eight of an integration step.
constexpr std::size_t LookAheadGroup = 8;

}  // namespace

struct EnvironmentCache::Shared {
    // The environment of an instant: the function of the cache's source
    // (with its table).
    EnvironmentCache::Computation computation = ComputeTimeEnvironment;
    std::size_t shardCount = 1;
    std::atomic<std::size_t> capacity{1};
    std::atomic<std::size_t> shardCapacity{1};
    std::unique_ptr<Shard[]> shards;
    // Set when the store goes: queued instants are then left alone.
    std::atomic<bool> closed{false};

    Shard& ShardOf(const Key& key) { return shards[KeyHash{}(key) & (shardCount - 1)]; }

    // Drops the least recently used ready environments beyond the capacity
    // (entries queued or being computed are never dropped).  The shard is
    // locked.
    void Evict(Shard& shard) {
        const std::size_t limit = shardCapacity.load(std::memory_order_relaxed);
        while (shard.entries.size() > limit) {
            auto victim = shard.entries.end();
            for (auto it = shard.entries.end(); it != shard.entries.begin();) {
                --it;
                if (it->state == EntryState::Ready) {
                    victim = it;
                    break;
                }
            }
            if (victim == shard.entries.end()) return;
            shard.index.erase(victim->key);
            shard.entries.erase(victim);
            ++shard.evictions;
        }
    }

    // Enters the instant in the given state unless the shard holds it
    // already (then it only becomes the most recently used).  The shard is
    // locked.  True when it was entered.
    bool ClaimLocked(Shard& shard, const Key& key, EntryState state) {
        const auto found = shard.index.find(key);
        if (found != shard.index.end()) {
            shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
            return false;
        }
        shard.entries.push_front(Entry{key, state, TimeEnvironment{}});
        shard.index.emplace(key, shard.entries.begin());
        return true;
    }

    // Turns a queued instant into one the calling thread computes.  True
    // when it was still queued.
    bool TakeQueued(const Key& key) {
        Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        const auto found = shard.index.find(key);
        if (found == shard.index.end() || found->second->state != EntryState::Queued) return false;
        found->second->state = EntryState::Computing;
        return true;
    }

    void Complete(const Key& key, const TimeEnvironment& environment) {
        Shard& shard = ShardOf(key);
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            const auto found = shard.index.find(key);
            if (found != shard.index.end()) {
                found->second->environment = environment;
                found->second->state = EntryState::Ready;
                ++shard.computations;
                Evict(shard);
            }
        }
        shard.changed.notify_all();
    }

    // Gives up a claim that will not be computed (it failed, or it could
    // not be queued), so that the next request computes it again (and meets
    // a failure in its own thread).
    void Abandon(const Key& key) {
        Shard& shard = ShardOf(key);
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            const auto found = shard.index.find(key);
            if (found != shard.index.end() && found->second->state != EntryState::Ready) {
                shard.entries.erase(found->second);
                shard.index.erase(found);
            }
        }
        shard.changed.notify_all();
    }

    // Computes the epoch utc (UTC) that the calling thread has claimed; a
    // failure is left to At.
    void ComputeClaimed(Mjd utc) {
        const Key key = KeyOf(utc);
        try {
            Complete(key, computation(utc));
        } catch (...) {
            Abandon(key);
        }
    }

    // The pool's job for the queued epoch utc (UTC): nothing when someone
    // has taken it over meanwhile or the store is gone.
    void RunQueued(Mjd utc) {
        if (closed.load(std::memory_order_acquire)) return;
        if (TakeQueued(KeyOf(utc))) ComputeClaimed(utc);
    }
};

EnvironmentCache::EnvironmentCache(std::size_t capacity, WorkerPool* workers, Computation computation,
                                   const EnvironmentFunction& source)
    : workers_(workers), source_(&source), shared_(std::make_shared<Shared>()) {
    capacity = std::max<std::size_t>(capacity, 1);
    shared_->computation = computation != nullptr ? std::move(computation) : Computation(ComputeTimeEnvironment);
    shared_->shardCount = ShardCountFor(capacity);
    shared_->capacity.store(capacity);
    shared_->shardCapacity.store((capacity + shared_->shardCount - 1) / shared_->shardCount);
    shared_->shards = std::make_unique<Shard[]>(shared_->shardCount);
}

EnvironmentCache::~EnvironmentCache() { shared_->closed.store(true, std::memory_order_release); }

std::size_t EnvironmentCache::Capacity() const { return shared_->capacity.load(); }

void EnvironmentCache::Reserve(std::size_t capacity) {
    capacity = std::min(capacity, MaximumCapacity);
    std::size_t current = shared_->capacity.load();
    while (capacity > current && !shared_->capacity.compare_exchange_weak(current, capacity)) {
    }
    if (capacity > current)
        shared_->shardCapacity.store((capacity + shared_->shardCount - 1) / shared_->shardCount);
}

TimeEnvironment EnvironmentCache::At(Mjd utc) {
    const Key key = KeyOf(utc);
    Shard& shard = shared_->ShardOf(key);
    {
        std::unique_lock<std::mutex> lock(shard.mutex);
        ++shard.lookups;
        bool mine = false;
        for (;;) {
            const auto found = shard.index.find(key);
            if (found == shard.index.end()) break;
            Entry& entry = *found->second;
            if (entry.state == EntryState::Ready) {
                shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
                return entry.environment;
            }
            if (entry.state == EntryState::Queued) {
                // Still waiting for a helper: computed here rather than
                // waited for.
                entry.state = EntryState::Computing;
                mine = true;
                break;
            }
            // Another thread is computing this instant.
            shard.changed.wait(lock);
        }
        if (!mine) shared_->ClaimLocked(shard, key, EntryState::Computing);
    }
    TimeEnvironment environment;
    try {
        environment = shared_->computation(utc);
    } catch (...) {
        shared_->Abandon(key);
        throw;
    }
    shared_->Complete(key, environment);
    return environment;
}

void EnvironmentCache::Prefetch(const Mjd* utcInstants, int count, int needed) {
    count = std::max(count, 0);
    needed = std::clamp(needed, 0, count);
    const bool ahead = workers_ != nullptr && workers_->Size() > 1;
    // Without helpers only the instants needed now are worth computing here.
    const int considered = ahead ? count : needed;
    // The UTC epochs claimed here: needed now, and needed later.
    std::vector<Mjd> urgent;
    std::vector<Mjd> later;
    for (int i = 0; i < considered; ++i) {
        const Key key = KeyOf(utcInstants[i]);
        Shard& shard = shared_->ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        const bool first = i < needed && urgent.empty();
        // The caller's first instant is its own at once; the others wait
        // in the queue for whoever comes first.
        if (shared_->ClaimLocked(shard, key, first ? EntryState::Computing : EntryState::Queued))
            (i < needed ? urgent : later).push_back(utcInstants[i]);
    }
    // Queued in time order: the ones needed now one by one (to be computed
    // side by side at once), then the ones after in groups of a step's
    // instants (one helper per group, so that the helpers wake and meet in
    // the queue less often).  What the pool does not take is left to the
    // caller (needed now) or given up (needed later, for At to compute).
    // All of them are posted at once, with one wake-up of the helpers.
    if (ahead) {
        std::vector<std::function<void()>> jobs;
        for (std::size_t i = 1; i < urgent.size(); ++i) {
            std::shared_ptr<Shared> shared = shared_;
            const Mjd utc = urgent[i];
            jobs.emplace_back([shared, utc] { shared->RunQueued(utc); });
        }
        for (std::size_t from = 0; from < later.size(); from += LookAheadGroup) {
            std::shared_ptr<Shared> shared = shared_;
            const std::size_t to = std::min(later.size(), from + LookAheadGroup);
            std::vector<Mjd> group(later.begin() + static_cast<std::ptrdiff_t>(from),
                                   later.begin() + static_cast<std::ptrdiff_t>(to));
            jobs.emplace_back([shared, group] {
                for (const Mjd utc : group) shared->RunQueued(utc);
            });
        }
        if (!workers_->PostAll(jobs))
            for (const Mjd utc : later)
                if (shared_->TakeQueued(KeyOf(utc))) shared_->Abandon(KeyOf(utc));
    }
    // The caller computes the first instant it needs and then takes over
    // those needed now that no helper has begun.
    if (!urgent.empty()) {
        shared_->ComputeClaimed(urgent.front());
        for (std::size_t i = 1; i < urgent.size(); ++i)
            if (shared_->TakeQueued(KeyOf(urgent[i]))) shared_->ComputeClaimed(urgent[i]);
    }
}

EnvironmentCache::Statistics EnvironmentCache::Stats() const {
    Statistics total;
    for (std::size_t i = 0; i < shared_->shardCount; ++i) {
        Shard& shard = shared_->shards[i];
        std::lock_guard<std::mutex> lock(shard.mutex);
        total.lookups += shard.lookups;
        total.computations += shard.computations;
        total.evictions += shard.evictions;
        total.entries += shard.index.size();
    }
    return total;
}

namespace {

// A force model's way to one cache, with the model's own recent instants.
class CachedEnvironments final : public EnvironmentSharing {
public:
    explicit CachedEnvironments(std::shared_ptr<EnvironmentCache> cache) : cache_(std::move(cache)) {}
    std::unique_ptr<EnvironmentSharing> Copy() const override { return std::make_unique<CachedEnvironments>(*this); }
    TimeEnvironment At(Mjd utc) const override { return cache_->At(utc); }
    const EnvironmentFunction& Source() const override { return cache_->Source(); }
    const TimeEnvironment& AtForOneThread(Mjd utc) override {
        const TimeEnvironment* held = recent_.Find(utc);
        return held != nullptr ? *held : recent_.Keep(utc, cache_->At(utc));
    }
    void Prefetch(const Mjd* utcInstants, int count, int needed) const override {
        cache_->Prefetch(utcInstants, count, needed);
    }
    void Reserve(std::size_t instants) const override { cache_->Reserve(CapacityFor(instants)); }

private:
    std::shared_ptr<EnvironmentCache> cache_;
    RecentEnvironments recent_;
};

}  // namespace

std::shared_ptr<EnvironmentCache> EnvironmentCacheOf(const EnvironmentFunction& source,
                                                     std::shared_ptr<const EarthOrientation> orientation,
                                                     std::size_t capacity, WorkerPool* workers) {
    if (!source.usesOrientation)
        return std::make_shared<EnvironmentCache>(
            capacity, workers, [compute = source.compute](Mjd utc) { return compute(utc, nullptr); }, source);
    if (!orientation) orientation = std::make_shared<const EarthOrientation>();
    return std::make_shared<EnvironmentCache>(
        capacity, workers,
        [compute = source.compute, orientation](Mjd utc) { return compute(utc, orientation.get()); }, source);
}

std::unique_ptr<EnvironmentSharing> ShareEnvironments(std::shared_ptr<EnvironmentCache> cache) {
    if (!cache) return nullptr;
    return std::make_unique<CachedEnvironments>(std::move(cache));
}

}  // namespace orbitlib
