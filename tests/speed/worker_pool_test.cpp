#include "orbitlib/speed/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "orbitlib/speed/ordered_look_ahead.h"
#include "orbitlib/speed/speed_machinery.h"

using namespace orbitlib;

namespace {

TEST(WorkerPool, RunsEveryTaskOnceInEveryBatch) {
    struct Case {
        int threads;
        int count;
        const char* why;
    };
    const Case cases[] = {
        {1, 8, "one thread: all on the caller"},
        {3, 8, "fewer threads than tasks"},
        {8, 8, "one task per thread"},
        {8, 3, "more threads than tasks"},
        {4, 0, "an empty batch"},
        {0, 5, "a count below one is one thread"},
    };
    for (const Case& c : cases) {
        WorkerPool pool(c.threads);
        EXPECT_EQ(pool.Size(), std::max(c.threads, 1)) << c.why;
        // Three batches on the same pool: its threads serve one after another.
        for (int batch = 0; batch < 3; ++batch) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.count));
            pool.Run(c.count, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1 + batch); });
            for (int i = 0; i < c.count; ++i)
                EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1 + batch) << c.why << ", batch " << batch << ", task " << i;
        }
    }
}

TEST(WorkerPool, AFailedTaskIsRethrownAfterTheOthersAreDone) {
    for (const int threads : {1, 4}) {
        WorkerPool pool(threads);
        std::atomic<int> done{0};
        EXPECT_THROW(pool.Run(8,
                              [&](int i) {
                                  if (i == 5) throw std::runtime_error("task 5");
                                  done.fetch_add(1);
                              }),
                     std::runtime_error)
            << threads << " threads";
        EXPECT_EQ(done.load(), 7) << "the other tasks all ran, " << threads << " threads";
        // The pool still serves the next batch.
        std::atomic<int> next{0};
        pool.Run(8, [&](int) { next.fetch_add(1); });
        EXPECT_EQ(next.load(), 8) << threads << " threads";
    }
}

TEST(WorkerPool, TasksRunSideBySideOnMoreThanOneThread) {
    // Four tasks that each wait until all four have started can only finish
    // on four threads at once.
    WorkerPool pool(4);
    std::atomic<int> started{0};
    std::set<std::thread::id> ids;
    std::mutex idsMutex;
    pool.Run(4, [&](int) {
        started.fetch_add(1);
        while (started.load() < 4) std::this_thread::yield();
        std::lock_guard<std::mutex> lock(idsMutex);
        ids.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(ids.size(), 4u);
}

TEST(WorkerPool, JobsRunOnTheHelpersInTheOrderPostedAndYieldToABatch) {
    WorkerPool single(1);
    EXPECT_FALSE(single.Post([] {})) << "one thread: nothing is queued, the poster does the work";

    WorkerPool pool(2);  // one helper: the jobs run one after another
    std::mutex orderMutex;
    std::vector<int> order;
    std::atomic<int> ran{0};
    const auto job = [&](int i) {
        return [&, i] {
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
            ran.fetch_add(1);
            if (i == 3) throw std::runtime_error("a failed job is dropped");
        };
    };
    std::vector<std::function<void()>> none{[] {}};
    EXPECT_FALSE(single.PostAll(none)) << "one thread: PostAll queues nothing either";
    EXPECT_EQ(none.size(), 1u) << "and leaves the jobs to the poster";
    // Jobs posted one at a time and several at once keep one order.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool.Post(job(i)));
    std::vector<std::function<void()>> several;
    for (int i = 10; i < 20; ++i) several.push_back(job(i));
    ASSERT_TRUE(pool.PostAll(several));
    EXPECT_TRUE(several.empty());
    // A batch meanwhile: its tasks all run, on the caller and the helper.
    std::atomic<int> tasks{0};
    pool.Run(6, [&](int) { tasks.fetch_add(1); });
    EXPECT_EQ(tasks.load(), 6);
    while (ran.load() < 20) std::this_thread::yield();
    std::lock_guard<std::mutex> lock(orderMutex);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i) << "in the order posted";
}

TEST(WorkerPool, DestructionDropsTheQueuedJobsAndJoinsTheHelpers) {
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    {
        WorkerPool pool(2);
        // The one helper is held by the first job; the others stay queued.
        pool.Post([&] {
            while (!release.load()) std::this_thread::yield();
            ran.fetch_add(1);
        });
        for (int i = 0; i < 50; ++i) pool.Post([&] { ran.fetch_add(1); });
        while (pool.QueuedJobs() > 50) std::this_thread::yield();
        release.store(true);
    }
    EXPECT_GE(ran.load(), 1) << "the job begun ran to its end";
    EXPECT_LE(ran.load(), 51);
}

// The look-ahead of values in index order: a table of pools and windows,
// the values taken as they would be without it, a failure part-way.
TEST(OrderedLookAhead, GivesTheValuesInOrderAndAFailureAtItsIndex) {
    struct Case {
        int threads;
        std::size_t window;
        const char* why;
    };
    const Case cases[] = {
        {1, 8, "one thread: every value computed by the caller"},
        {3, 1, "a window of one"},
        {3, 16, "three threads"},
        {8, 64, "eight threads, the whole window ahead"},
    };
    constexpr std::size_t Count = 300;
    constexpr std::size_t Failing = 217;
    for (const Case& c : cases) {
        WorkerPool pool(c.threads);
        std::vector<std::atomic<int>> computed(Count);
        const auto compute = [&](std::size_t i) -> long double {
            computed[i].fetch_add(1);
            if (i == Failing) throw std::runtime_error("value 217");
            return std::sqrt(static_cast<long double>(i)) * 3.0L;
        };
        OrderedLookAhead<long double> ahead(&pool, Count, c.window, compute);
        for (std::size_t i = 0; i < Failing; ++i)
            EXPECT_EQ(ahead.Take(), std::sqrt(static_cast<long double>(i)) * 3.0L) << c.why << ", value " << i;
        EXPECT_THROW(ahead.Take(), std::runtime_error) << c.why << ": the failure comes at its own index";
        EXPECT_EQ(ahead.Take(), std::sqrt(static_cast<long double>(Failing + 1)) * 3.0L) << c.why;
        for (std::size_t i = 0; i < Failing + 2; ++i) EXPECT_EQ(computed[i].load(), 1) << c.why << ", value " << i;
        for (std::size_t i = Failing + 2; i < Count; ++i)
            EXPECT_LE(computed[i].load(), 1) << c.why << ", value " << i << " is computed at most once";
        if (c.threads == 1) {
            EXPECT_EQ(computed[Failing + 2].load(), 0) << "nothing ahead without helpers";
        }
    }
}

TEST(OrderedLookAhead, StoppingPartWayWaitsForTheComputationsBegun) {
    // A look-ahead given up after a few values (an error of the caller, say)
    // leaves no computation running on anything it owned.
    WorkerPool pool(8);
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    for (int round = 0; round < 20; ++round) {
        {
            OrderedLookAhead<int> ahead(&pool, 1000, 32, [&](std::size_t i) {
                running.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                running.fetch_sub(1);
                finished.fetch_add(1);
                return static_cast<int>(i);
            });
            for (int i = 0; i < 3; ++i) EXPECT_EQ(ahead.Take(), i);
        }
        EXPECT_EQ(running.load(), 0) << "round " << round << ": nothing runs once it is gone";
    }
    EXPECT_LE(finished.load(), 20 * (3 + 32 + 1));
}

TEST(SpeedMachinery, TheOptionsGiveThePoolAndTheStore) {
    struct Case {
        RunOptions options;
        int workers;
        bool store;
    };
    const Case cases[] = {
        {{1, true}, 1, true},
        {{1, false}, 1, false},
        {{5, true}, 5, true},
        {{64, true}, SpeedMachinery::MaxWorkerThreads, true},
        {{64, false}, SpeedMachinery::MaxWorkerThreads, false},
    };
    for (const Case& c : cases) {
        SpeedMachinery speed(c.options);
        const std::string why = std::to_string(c.options.threads) + (c.options.environmentSharing ? " shared" : " unshared");
        EXPECT_EQ(speed.Workers().Size(), c.workers) << why;
        ASSERT_EQ(speed.Environments() != nullptr, c.store) << why;
        if (c.store) {
            EXPECT_EQ(speed.Environments()->Workers(), &speed.Workers()) << why << ": the look-ahead runs on the one pool";
        }
        EXPECT_EQ(speed.Model(RecipeOf(ModelKind::Classic), LoadGravityField(), {}).SharesEnvironments(), c.store)
            << why;
    }
}

// A thread object or a thread-starting call in source text; std::thread::id
// and std::thread::hardware_concurrency start nothing.
bool StartsThreads(const std::string& text) {
    for (const char* name : {"std::thread", "std::jthread"}) {
        const std::string word = name;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            const bool longerName = end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_');
            if (!longerName && text.compare(end, 2, "::") != 0) return true;
        }
    }
    return text.find("std::async") != std::string::npos || text.find("pthread_create") != std::string::npos;
}

// The library's numerical core reads no process environment and starts no
// thread: only the one worker pool of the speed subsystem starts threads,
// and nothing in the library reads the environment (the programs do, once).
TEST(SpeedMachinery, NothingElseInTheLibraryReadsTheEnvironmentOrStartsThreads) {
    const std::filesystem::path root = std::filesystem::path(ORBIT_SOURCE_DIR) / "orbitlib";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no sources at " << root;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().string();
        std::ifstream in(entry.path());
        ASSERT_TRUE(in) << name;
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ++files;
        EXPECT_EQ(text.find("getenv"), std::string::npos) << name << " reads the process environment";
        // The one worker pool is the only place that starts threads.
        const bool pool = entry.path().parent_path().filename() == "speed" &&
                          entry.path().stem() == "worker_pool";
        if (!pool) {
            EXPECT_FALSE(StartsThreads(text)) << name << " starts threads";
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
