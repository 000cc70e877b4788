// The one worker pool of a run: a fixed team of threads (the caller being one
// of them) that runs the tasks 0..count-1 of one batch side by side and
// returns when all are done.  The fit runs its passes, and the rotations of
// the observation epochs, on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orbitlib {

class WorkerPool {
public:
    // Given:
    //   threads  threads that work side by side, the caller included (at
    //            least 1; 1: every task on the calling thread).  The helper
    //            threads are started on the first Run with more than one
    //            task; those that cannot be started leave their share to the
    //            others.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads asked for, the caller included.
    int Size() const { return threads_; }

    // Runs task(i) for i = 0..count-1, in no particular order and on no
    // particular thread; the first exception of a task (the first to
    // finish failing) is rethrown here once all are done.  One caller at a
    // time.
    void Run(int count, const std::function<void(int)>& task);

private:
    void Start();
    void Work();
    void HelperLoop();

    int threads_;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    std::uint64_t batch_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> helpers_;
};

}  // namespace orbitlib
