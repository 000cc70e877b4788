#include "orbitlib/speed/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
        EXPECT_EQ(speed.Model(LoadGravityField(), 0.0L).SharesEnvironments(), c.store) << why;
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
// thread: only the speed subsystem starts threads, and nothing in the
// library reads the environment (the programs do, once).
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
        const bool speed = entry.path().parent_path().filename() == "speed";
        if (!speed) {
            EXPECT_FALSE(StartsThreads(text)) << name << " starts threads";
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
