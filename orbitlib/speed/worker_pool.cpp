#include "orbitlib/speed/worker_pool.h"

#include <algorithm>
#include <system_error>

namespace orbitlib {

WorkerPool::WorkerPool(int threads) : threads_(std::max(threads, 1)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Start() {
    started_ = true;
    for (int i = 1; i < threads_; ++i) {
        try {
            helpers_.emplace_back([this] { HelperLoop(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers: the caller does their share
        }
    }
}

void WorkerPool::Run(int count, const std::function<void(int)>& task) {
    if (count > 1 && !started_) Start();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        unfinished_ = count;
        failure_ = nullptr;
        ++batch_;
    }
    start_.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return unfinished_ <= 0; });
    task_ = nullptr;
    count_ = 0;
    if (failure_) std::rethrow_exception(failure_);
}

void WorkerPool::Work() {
    for (;;) {
        int i;
        const std::function<void(int)>* task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ >= count_) return;
            i = next_++;
            task = task_;
        }
        std::exception_ptr failure;
        try {
            (*task)(i);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        if (--unfinished_ == 0) done_.notify_all();
    }
}

void WorkerPool::HelperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_) return;
            seen = batch_;
        }
        Work();
    }
}

}  // namespace orbitlib
