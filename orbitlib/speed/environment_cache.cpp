#include "orbitlib/speed/environment_cache.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orbitlib {

static_assert(std::endian::native == std::endian::little && sizeof(Mjd) >= 10,
              "the epoch's bits are read from the first ten bytes of the 80-bit extended format");

EpochBits EpochBits::Of(Mjd t) {
    unsigned char bytes[sizeof(Mjd)];
    std::memcpy(bytes, &t, sizeof t);
    EpochBits bits;
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signExponent, bytes + sizeof bits.significand, sizeof bits.signExponent);
    return bits;
}

namespace {

using Key = EpochBits;

Key KeyOf(Mjd t) { return EpochBits::Of(t); }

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

struct Entry {
    Key key;
    bool ready = false;            // false while one thread computes it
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

}  // namespace

struct EnvironmentCache::Shared {
    // The environment of an instant: ComputeTimeEnvironment for the classic
    // model, ComputePreciseEnvironment with the table for the precise one.
    EnvironmentFunction compute;
    std::size_t shardCount = 1;
    std::size_t shardCapacity = 1;
    std::unique_ptr<Shard[]> shards;

    // The helper threads of Prefetch and their queues of claimed instants:
    // those needed now first, then those needed after them.
    std::mutex jobsMutex;
    std::condition_variable jobsChanged;
    std::deque<Mjd> urgentJobs;
    std::deque<Mjd> laterJobs;
    bool stopping = false;
    std::vector<std::thread> helpers;
    std::once_flag helpersStarted;

    Shard& ShardOf(const Key& key) { return shards[KeyHash{}(key) & (shardCount - 1)]; }

    // Drops the least recently used ready environments beyond the capacity
    // (entries being computed are never dropped).  The shard is locked.
    void Evict(Shard& shard) {
        while (shard.entries.size() > shardCapacity) {
            auto victim = shard.entries.end();
            for (auto it = shard.entries.end(); it != shard.entries.begin();) {
                --it;
                if (it->ready) {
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

    // Marks the instant as being computed by the calling thread unless the
    // shard holds it already (then it only becomes the most recently used).
    // The shard is locked.  True when the caller must compute it.
    bool ClaimLocked(Shard& shard, const Key& key) {
        const auto found = shard.index.find(key);
        if (found != shard.index.end()) {
            shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
            return false;
        }
        shard.entries.push_front(Entry{key, false, TimeEnvironment{}});
        shard.index.emplace(key, shard.entries.begin());
        return true;
    }

    void Complete(const Key& key, const TimeEnvironment& environment) {
        Shard& shard = ShardOf(key);
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            const auto found = shard.index.find(key);
            if (found != shard.index.end()) {
                found->second->environment = environment;
                found->second->ready = true;
                ++shard.computations;
                Evict(shard);
            }
        }
        shard.changed.notify_all();
    }

    // Gives up a claim whose computation failed, so that the next request
    // computes it again (and meets the failure in its own thread).
    void Abandon(const Key& key) {
        Shard& shard = ShardOf(key);
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            const auto found = shard.index.find(key);
            if (found != shard.index.end() && !found->second->ready) {
                shard.entries.erase(found->second);
                shard.index.erase(found);
            }
        }
        shard.changed.notify_all();
    }

    // Computes a claimed instant for Prefetch; a failure is left to At.
    void ComputeClaimed(Mjd t) {
        const Key key = KeyOf(t);
        try {
            Complete(key, compute(t));
        } catch (...) {
            Abandon(key);
        }
    }

    bool TakeUrgentJob(Mjd& t) {
        std::lock_guard<std::mutex> lock(jobsMutex);
        if (urgentJobs.empty()) return false;
        t = urgentJobs.front();
        urgentJobs.pop_front();
        return true;
    }

    void HelperLoop() {
        for (;;) {
            Mjd t;
            {
                std::unique_lock<std::mutex> lock(jobsMutex);
                jobsChanged.wait(lock, [this] { return stopping || !urgentJobs.empty() || !laterJobs.empty(); });
                if (stopping) return;
                std::deque<Mjd>& queue = urgentJobs.empty() ? laterJobs : urgentJobs;
                t = queue.front();
                queue.pop_front();
            }
            ComputeClaimed(t);
        }
    }
};

EnvironmentCache::EnvironmentCache(std::size_t capacity, int helperThreads)
    : EnvironmentCache(ModelKind::Classic, ComputeTimeEnvironment, capacity, helperThreads) {}

EnvironmentCache::EnvironmentCache(ModelKind kind, EnvironmentFunction compute, std::size_t capacity,
                                   int helperThreads)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      helperThreads_(std::max(helperThreads, 0)),
      kind_(kind),
      shared_(std::make_unique<Shared>()) {
    shared_->compute = std::move(compute);
    shared_->shardCount = ShardCountFor(capacity_);
    shared_->shardCapacity = (capacity_ + shared_->shardCount - 1) / shared_->shardCount;
    shared_->shards = std::make_unique<Shard[]>(shared_->shardCount);
}

EnvironmentCache::~EnvironmentCache() {
    {
        std::lock_guard<std::mutex> lock(shared_->jobsMutex);
        shared_->stopping = true;
    }
    shared_->jobsChanged.notify_all();
    for (std::thread& helper : shared_->helpers) helper.join();
}

TimeEnvironment EnvironmentCache::At(Mjd t) {
    const Key key = KeyOf(t);
    Shard& shard = shared_->ShardOf(key);
    {
        std::unique_lock<std::mutex> lock(shard.mutex);
        ++shard.lookups;
        for (;;) {
            const auto found = shard.index.find(key);
            if (found == shard.index.end()) break;
            if (found->second->ready) {
                shard.entries.splice(shard.entries.begin(), shard.entries, found->second);
                return found->second->environment;
            }
            // Another thread is computing this instant.
            shard.changed.wait(lock);
        }
        shared_->ClaimLocked(shard, key);
    }
    TimeEnvironment environment;
    try {
        environment = shared_->compute(t);
    } catch (...) {
        shared_->Abandon(key);
        throw;
    }
    shared_->Complete(key, environment);
    return environment;
}

void EnvironmentCache::Prefetch(const Mjd* instants, int count, int needed) {
    needed = std::clamp(needed, 0, std::max(count, 0));
    // Without helpers only the instants needed now are worth computing here.
    const int considered = helperThreads_ > 0 ? count : needed;
    std::vector<Mjd> urgent;
    std::vector<Mjd> later;
    for (int i = 0; i < considered; ++i) {
        const Key key = KeyOf(instants[i]);
        Shard& shard = shared_->ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (shared_->ClaimLocked(shard, key)) (i < needed ? urgent : later).push_back(instants[i]);
    }
    if (helperThreads_ == 0 || urgent.size() + later.size() <= 1) {
        for (const Mjd t : urgent) shared_->ComputeClaimed(t);
        for (const Mjd t : later) shared_->ComputeClaimed(t);
        return;
    }
    std::call_once(shared_->helpersStarted, [this] {
        // Helpers that cannot be started leave their share to the callers.
        try {
            for (int i = 0; i < helperThreads_; ++i) shared_->helpers.emplace_back([this] { shared_->HelperLoop(); });
        } catch (const std::system_error&) {
        }
    });
    if (shared_->helpers.empty()) {
        for (const Mjd t : urgent) shared_->ComputeClaimed(t);
        for (const Mjd t : later) shared_->ComputeClaimed(t);
        return;
    }
    std::size_t queued = later.size() + (urgent.empty() ? 0 : urgent.size() - 1);
    {
        std::lock_guard<std::mutex> lock(shared_->jobsMutex);
        if (!urgent.empty()) shared_->urgentJobs.insert(shared_->urgentJobs.end(), urgent.begin() + 1, urgent.end());
        shared_->laterJobs.insert(shared_->laterJobs.end(), later.begin(), later.end());
    }
    // One helper woken per job: waking them all would only have them contend.
    for (queued = std::min(queued, shared_->helpers.size()); queued > 0; --queued) shared_->jobsChanged.notify_one();
    // The caller computes the first instant it needs and then helps with the
    // others needed now; those needed later are left to the helpers.
    if (!urgent.empty()) {
        shared_->ComputeClaimed(urgent.front());
        for (Mjd t; shared_->TakeUrgentJob(t);) shared_->ComputeClaimed(t);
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
    TimeEnvironment At(Mjd t) const override { return cache_->At(t); }
    ModelKind Kind() const override { return cache_->Kind(); }
    const TimeEnvironment& AtForOneThread(Mjd t) override {
        const TimeEnvironment* held = recent_.Find(t);
        return held != nullptr ? *held : recent_.Keep(t, cache_->At(t));
    }
    void Prefetch(const Mjd* instants, int count, int needed) const override {
        cache_->Prefetch(instants, count, needed);
    }

private:
    std::shared_ptr<EnvironmentCache> cache_;
    RecentEnvironments recent_;
};

}  // namespace

std::shared_ptr<EnvironmentCache> PreciseEnvironmentCache(std::shared_ptr<const EarthOrientation> orientation,
                                                          std::size_t capacity, int helperThreads) {
    if (!orientation) orientation = std::make_shared<const EarthOrientation>();
    return std::make_shared<EnvironmentCache>(
        ModelKind::Precise,
        [orientation](Mjd t) { return ComputePreciseEnvironment(t, *orientation); }, capacity, helperThreads);
}

std::unique_ptr<EnvironmentSharing> ShareEnvironments(std::shared_ptr<EnvironmentCache> cache) {
    if (!cache) return nullptr;
    return std::make_unique<CachedEnvironments>(std::move(cache));
}

}  // namespace orbitlib
