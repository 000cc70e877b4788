// Values 0, 1, 2, ... of a function of the index, computed ahead on the
// helper threads of the run's worker pool while the caller takes them one
// after another in index order: the rotations of the epochs that the
// prediction and the position table report, while the main thread
// integrates.
//
// At most Window values are held or in work ahead of the one the caller
// takes next, so the memory stays bounded however many values there are.
// A value whose computation no helper has begun when the caller needs it is
// computed by the caller itself (never waited for), one that a helper is
// computing is waited for.  A computation that throws gives its exception
// to the caller when, and only when, the caller takes that index: what the
// caller does with the values before it is the same as without the
// look-ahead.  Destruction, on every path (an exception part-way
// included), gives up what is queued and waits for the computations that
// helpers have begun, so that nothing of this object is used after it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

template <class Value>
class OrderedLookAhead {
public:
    using Computation = std::function<Value(std::size_t index)>;

    // Given:
    //   workers      the pool whose helpers compute ahead (null, or a pool
    //                of one thread: every value is computed by Take)
    //   count        the values there are: indices 0..count-1
    //   window       values computed ahead at most (at least 1)
    //   computation  the value of an index; called on any thread, for each
    //                index at most once, and must not depend on the order
    OrderedLookAhead(WorkerPool* workers, std::size_t count, std::size_t window, Computation computation)
        : workers_(workers != nullptr && workers->Size() > 1 ? workers : nullptr),
          state_(std::make_shared<State>(count, window < 1 ? 1 : window, std::move(computation))) {
        Refill();
    }

    ~OrderedLookAhead() {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->closed = true;
        state_->changed.wait(lock, [this] { return state_->running == 0; });
    }

    OrderedLookAhead(const OrderedLookAhead&) = delete;
    OrderedLookAhead& operator=(const OrderedLookAhead&) = delete;

    std::size_t Count() const { return state_->count; }

    // Take
    // ----
    // The value of the next index (0 first, then 1, ...; at most Count()
    // calls), or the exception its computation threw.
    Value Take() {
        State& s = *state_;
        const std::size_t index = s.next;
        Slot& slot = s.slots[index % s.window];
        std::optional<Value> value;
        std::exception_ptr failure;
        bool compute = false;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] { return slot.phase != Phase::Running; });
            if (slot.phase == Phase::Done) {
                value = std::move(slot.value);
                failure = slot.failure;
            } else {
                compute = true;  // queued or never posted: the caller's own
            }
            slot.phase = Phase::Free;
            slot.value.reset();
            slot.failure = nullptr;
            s.next = index + 1;
        }
        Refill();
        if (compute) return s.computation(index);
        if (failure) std::rethrow_exception(failure);
        return std::move(*value);
    }

private:
    enum class Phase { Free, Queued, Running, Done };
    struct Slot {
        Phase phase = Phase::Free;
        std::size_t index = 0;
        std::optional<Value> value;
        std::exception_ptr failure;
    };
    struct State {
        State(std::size_t n, std::size_t w, Computation c)
            : count(n), window(w), computation(std::move(c)), slots(w) {}
        const std::size_t count;
        const std::size_t window;
        const Computation computation;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Slot> slots;
        std::size_t next = 0;    // the index the caller takes next
        std::size_t posted = 0;  // indices below this have been queued
        int running = 0;         // computations begun by helpers
        bool closed = false;
    };

    // The helper's job for one index: nothing when the caller has taken it
    // meanwhile or the look-ahead is gone.
    static void RunQueued(const std::shared_ptr<State>& state, std::size_t index) {
        State& s = *state;
        Slot& slot = s.slots[index % s.window];
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.closed || slot.phase != Phase::Queued || slot.index != index) return;
            slot.phase = Phase::Running;
            ++s.running;
        }
        std::optional<Value> value;
        std::exception_ptr failure;
        try {
            value.emplace(s.computation(index));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            slot.value = std::move(value);
            slot.failure = failure;
            slot.phase = Phase::Done;
            --s.running;
        }
        s.changed.notify_all();
    }

    // Queues the indices that the window now has room for, in order, once
    // the room is a quarter of the window or the rest of the values (or at
    // the start): posted together, with one wake-up of the helpers, rather
    // than one index after each Take.
    void Refill() {
        if (workers_ == nullptr) return;
        State& s = *state_;
        std::size_t from, to;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            to = std::min(s.count, s.next + s.window);
            // Indices the caller has taken meanwhile unposted were its own.
            from = std::max(s.posted, s.next);
            if (from >= to) return;
            const std::size_t least = std::max<std::size_t>(s.window / 4, 1);
            if (from > 0 && to - from < least && to < s.count) return;
            for (std::size_t index = from; index < to; ++index) {
                Slot& slot = s.slots[index % s.window];
                slot.phase = Phase::Queued;
                slot.index = index;
            }
            s.posted = to;
        }
        std::vector<std::function<void()>> jobs;
        jobs.reserve(to - from);
        for (std::size_t index = from; index < to; ++index) {
            std::shared_ptr<State> state = state_;
            jobs.emplace_back([state, index] { RunQueued(state, index); });
        }
        if (!workers_->PostAll(jobs)) {
            // No helper after all: the caller computes what is left.
            std::lock_guard<std::mutex> lock(s.mutex);
            for (std::size_t index = from; index < to; ++index) s.slots[index % s.window].phase = Phase::Free;
            s.posted = s.count;
            workers_ = nullptr;
        }
    }

    WorkerPool* workers_;
    std::shared_ptr<State> state_;
};

}  // namespace orbitlib
