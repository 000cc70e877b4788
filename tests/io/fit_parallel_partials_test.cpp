// ComputePartials on several threads and with the shared time environments
// against the passes run one after another, record by record, through an
// unshared force model: der.tmp and the console must be the same bytes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "orbitlib/fit/partials.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/speed/speed_machinery.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/failure.h"
#include "tests/support/check.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

const Vector3 kPosition(-20547.4795L, 14314.4873L, 15770.5875L);
const Vector3 kVelocity(-0.1820743L, -2.8292484L, 2.3310383L);
constexpr Mjd kFitEpoch = 56232.0L;
constexpr Real kSecond = 1.0L / 86400.0L;

// The passes one after another, each through the whole file record by
// record, as the observation equations are written out: the oracle.
void SequentialPartials(Mjd fitEpoch, const Vector3& position, const Vector3& velocity, const ForceModel& model,
                        int iterationNumber, const std::string& path, std::ostream& console) {
    const ParameterValues saved{position, velocity, model.Values()};
    for (int j = 0; j < PassCount; ++j) {
        PartialsPass pass(j, model, fitEpoch, PerturbState(j, ClassicParameters(), saved));
        PartialsFile file(path, PartialsFile::Mode::Update);
        long long recordIndex = -1;
        PartialsRecord record;
        while (file.ReadNext(record)) {
            ++recordIndex;
            const Vector3 p = pass.PositionAt(record.Epoch);
            StorePassResult(j, record.Epoch, p, record);
            if (recordIndex < EchoedRecords)
                console << PassEchoLine(PassEchoOf(iterationNumber, j, record)) << '\n';
            file.WriteAt(recordIndex, record);
        }
        file.Close();
    }
}

void WriteRecords(const std::string& path, const std::vector<Mjd>& epochs) {
    PartialsFile file(path, PartialsFile::Mode::Create);
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        PartialsRecord r;
        r.Epoch = epochs[i];
        r.Observed = Vector3(-20500.0L + 0.01L * i, 14300.0L, 15800.0L - 0.02L * i);
        r.PoleX = (0.145507L + 1e-5L * i) * ArcsecondToRadian;
        r.PoleY = 0.311622L * ArcsecondToRadian;
        r.Ut1MinusUtc = 0.3469742L;
        // Values of an earlier iteration, which every pass overwrites.
        r.Residual = Vector3(1, 2, 3);
        r.Partial(2, 5) = 7.0L;
        file.Append(r);
    }
    file.Close();
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Epochs that make two chunks: 300 records at 30 s (more than one chunk's
// worth), two at the same epoch, and one half a millisecond after a step end.
std::vector<Mjd> ChunkedEpochs() {
    std::vector<Mjd> epochs;
    for (int i = 0; i < 300; ++i) epochs.push_back(kFitEpoch + (30 * i) * kSecond);
    epochs.insert(epochs.begin() + 10, epochs[10]);
    epochs.push_back(kFitEpoch + 9000 * kSecond + 0.0005L * kSecond);
    return epochs;
}

struct Configuration {
    int threads;
    bool shared;
    const char* why;
};
const Configuration Configurations[] = {
    {1, false, "one thread, nothing shared"},
    {1, true, "one thread, shared environments"},
    {8, true, "eight threads, shared environments (the default on a large machine)"},
    {3, true, "three threads for eight passes"},
    {8, false, "eight threads, nothing shared"},
};

// A store whose look-ahead runs on a pool of that many threads (kept for the
// whole test program).
std::unique_ptr<EnvironmentSharing> CacheFor(bool shared, int threads) {
    static std::map<int, std::unique_ptr<WorkerPool>> pools;
    std::unique_ptr<WorkerPool>& pool = pools[threads];
    if (!pool) pool = std::make_unique<WorkerPool>(threads);
    return ShareEnvironments(
        shared ? std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity, pool.get()) : nullptr);
}

}  // namespace

TEST(ParallelPartials, SameFileAndConsoleAsThePassesOneAfterAnother) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const std::vector<Mjd> epochs = ChunkedEpochs();
    const GravityField field = LoadGravityField();

    // The oracle runs with a shared cache too (it holds every instant of this
    // span), so that it stays quick: the cache itself is checked against the
    // unshared model by the force model's tests and by the first run below.
    WriteRecords(path, epochs);
    std::ostringstream expectedConsole;
    const ForceModel oracleModel = orbittest::ClassicModel(field, 2.5e-11L, CacheFor(true, 1));
    SequentialPartials(kFitEpoch, kPosition, kVelocity, oracleModel, 2, path, expectedConsole);
    const std::string expectedFile = Bytes(path);
    ASSERT_EQ(expectedFile.size(), epochs.size() * PartialsRecordSize);
    const std::string echo = expectedConsole.str();
    ASSERT_EQ(std::count(echo.begin(), echo.end(), '\n'), 40) << "five records echoed per pass";

    for (const Configuration& run : Configurations) {
        WriteRecords(path, epochs);
        const ForceModel model = orbittest::ClassicModel(field, 2.5e-11L, CacheFor(run.shared, run.threads));
        std::ostringstream console;
        ComputePartials(kFitEpoch, kPosition, kVelocity, model, 2, path, console, run.threads);
        EXPECT_TRUE(Bytes(path) == expectedFile) << run.why << ": der.tmp differs";
        EXPECT_EQ(console.str(), expectedConsole.str()) << run.why;
        EXPECT_EQ(model.Values()[0], 2.5e-11L) << run.why;
    }

    // As the programs run it: the model and the worker pool of one speed
    // machinery, the same pool for one iteration after another.
    for (const RunOptions options : {RunOptions{8, true}, RunOptions{5, false}, RunOptions{1, true}}) {
        SpeedMachinery speed(options);
        const ForceModel model = speed.Model(RecipeOf(ModelKind::Classic), field, ForceValues{2.5e-11L});
        EXPECT_EQ(model.SharesEnvironments(), options.environmentSharing);
        for (int iteration = 1; iteration <= 2; ++iteration) {
            WriteRecords(path, epochs);
            std::ostringstream console;
            ComputePartials(kFitEpoch, kPosition, kVelocity, model, 2, path, console, speed.Workers());
            EXPECT_TRUE(Bytes(path) == expectedFile)
                << options.threads << " threads, iteration " << iteration << ": der.tmp differs";
            EXPECT_EQ(console.str(), expectedConsole.str()) << options.threads << " threads, iteration " << iteration;
        }
    }
}

TEST(ParallelPartials, ChunksEndAtTheirSpanOfTime) {
    // A few records, then a gap longer than a chunk's span: the records
    // after it make a chunk of their own (shared environments only: the
    // passes integrate two days).
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const GravityField field = LoadGravityField();
    const std::vector<Mjd> epochs = {kFitEpoch, kFitEpoch + 400 * kSecond, kFitEpoch + ChunkSpan + 0.01L,
                                     kFitEpoch + ChunkSpan + 0.01L + 45 * kSecond, kFitEpoch + ChunkSpan + 0.02L};
    WriteRecords(path, epochs);
    std::ostringstream expectedConsole;
    SequentialPartials(kFitEpoch, kPosition, kVelocity, orbittest::ClassicModel(field, 1e-10L, CacheFor(true, 1)), 1,
                       path, expectedConsole);
    const std::string expectedFile = Bytes(path);
    for (const int threads : {1, 8}) {
        WriteRecords(path, epochs);
        std::ostringstream console;
        ComputePartials(kFitEpoch, kPosition, kVelocity,
                        orbittest::ClassicModel(field, 1e-10L, CacheFor(true, threads)), 1, path, console, threads);
        EXPECT_TRUE(Bytes(path) == expectedFile) << threads << " threads: der.tmp differs";
        EXPECT_EQ(console.str(), expectedConsole.str()) << threads << " threads";
    }
}

TEST(ParallelPartials, AFailureShowsWhatThePassesOneAfterAnotherShowBeforeIt) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const GravityField field = LoadGravityField();

    struct Failure {
        std::vector<Mjd> epochs;
        const char* why;
    };
    std::vector<Mjd> backwards;
    for (int i = 0; i < 270; ++i) backwards.push_back(kFitEpoch + (20 * i) * kSecond);
    backwards[262] = backwards[261] - kSecond;  // in the second chunk
    std::vector<Mjd> early = {kFitEpoch, kFitEpoch + 60 * kSecond, kFitEpoch + 30 * kSecond, kFitEpoch + 90 * kSecond};
    const Failure failures[] = {
        {backwards, "an epoch going backwards in a later chunk"},
        {early, "an epoch going backwards among the echoed records"},
        {{kFitEpoch - 0.01L, kFitEpoch}, "an epoch before the fit epoch"},
    };

    for (const Failure& f : failures) {
        const auto prepare = [&] { WriteRecords(path, f.epochs); };
        prepare();
        std::ostringstream expectedConsole;
        std::string expectedError;
        std::string expectedType;
        try {
            SequentialPartials(kFitEpoch, kPosition, kVelocity,
                               orbittest::ClassicModel(field, 0.0L, CacheFor(true, 1)), 4, path, expectedConsole);
            ADD_FAILURE() << f.why << ": the oracle did not fail";
        } catch (const std::exception& e) {
            expectedError = e.what();
            expectedType = typeid(e).name();
        }
        for (const Configuration& run : Configurations) {
            prepare();
            std::ostringstream console;
            try {
                ComputePartials(kFitEpoch, kPosition, kVelocity,
                                orbittest::ClassicModel(field, 0.0L, CacheFor(run.shared, run.threads)), 4, path,
                                console, run.threads);
                ADD_FAILURE() << f.why << ", " << run.why << ": no failure";
            } catch (const std::exception& e) {
                EXPECT_EQ(std::string(e.what()), expectedError) << f.why << ", " << run.why;
                EXPECT_EQ(std::string(typeid(e).name()), expectedType) << f.why << ", " << run.why;
            }
            EXPECT_EQ(console.str(), expectedConsole.str()) << f.why << ", " << run.why;
        }
    }
}
