// The one worker pool of a run: a fixed team of threads (the caller of a
// batch being one of them) that runs the tasks 0..count-1 of one batch side
// by side and returns when all are done, and that spends the time its
// helper threads have left on queued jobs: the look-ahead of the time-only
// work, which the fit, the prediction and the position table post as they
// go.  These are the only threads of the library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orbitlib {

class WorkerPool {
public:
    // Given:
    //   threads  threads that work side by side, the caller of a batch
    //            included (at least 1; 1: every task on the calling thread
    //            and no job ever queued).  The helper threads are started on
    //            the first Run with more than one task or the first Post;
    //            those that cannot be started leave their share to the
    //            others.
    explicit WorkerPool(int threads);
    // Drops the jobs still queued (unrun) and joins every helper thread,
    // after the job or task each is running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads asked for, the caller included.
    int Size() const { return threads_; }

    // Run
    // ---
    // Runs task(i) for i = 0..count-1, in no particular order and on no
    // particular thread; the first exception of a task (the first to
    // finish failing) is rethrown here once all are done.  A helper takes a
    // task of the batch before any queued job.  One caller at a time, not
    // from a task or a job.
    void Run(int count, const std::function<void(int)>& task);

    // Post
    // ----
    // Queues a job for the helper threads, which take the jobs in the order
    // posted whenever no task of a batch is waiting.  A job must not wait
    // for anything that only another queued job or the poster would do: a
    // computation that someone may need while it is still queued must be
    // claimable by that someone (the stores of the speed module mark their
    // queued work so that whoever needs it first takes it over).  Anything
    // a job throws is dropped.  Returns false, queuing nothing, when the
    // pool has no helper thread (Size() 1, or none could be started): the
    // poster then does the work itself when it needs it.  Any thread may
    // post.
    bool Post(std::function<void()> job);

    // PostAll
    // -------
    // Queues the jobs in order as Post would, under one lock and with one
    // wake-up of the helpers for all of them: the look-ahead posts what it
    // has found to do at once.  Returns false, queuing nothing, as Post.
    bool PostAll(std::vector<std::function<void()>>& jobs);

    // Jobs posted and not yet taken by a helper.
    std::size_t QueuedJobs() const;

private:
    void StartLocked();
    void Work();
    void HelperLoop();

    int threads_;
    bool started_ = false;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> helpers_;
};

}  // namespace orbitlib
