#include "orbitlib/speed/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace orbitlib {

WorkerPool::WorkerPool(int threads) : threads_(std::max(threads, 1)) {}

WorkerPool::~WorkerPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
    // The dropped jobs are destroyed here, outside the lock.
}

void WorkerPool::StartLocked() {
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count > 1 && !started_) StartLocked();
        task_ = &task;
        count_ = count;
        next_ = 0;
        unfinished_ = count;
        failure_ = nullptr;
    }
    wake_.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return unfinished_ <= 0; });
    task_ = nullptr;
    count_ = 0;
    next_ = 0;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

bool WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || threads_ <= 1) return false;
        if (!started_) StartLocked();
        if (helpers_.empty()) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool WorkerPool::PostAll(std::vector<std::function<void()>>& jobs) {
    if (jobs.empty()) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || threads_ <= 1) return false;
        if (!started_) StartLocked();
        if (helpers_.empty()) return false;
        for (std::function<void()>& job : jobs) jobs_.push_back(std::move(job));
    }
    if (jobs.size() == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
    jobs.clear();
    return true;
}

std::size_t WorkerPool::QueuedJobs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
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
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || next_ < count_ || !jobs_.empty(); });
            if (stopping_) return;
            if (next_ >= count_) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            try {
                job();
            } catch (...) {
            }
            job = nullptr;
        } else {
            Work();
        }
    }
}

}  // namespace orbitlib
