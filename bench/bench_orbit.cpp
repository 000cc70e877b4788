// The speed of the orbit determination, measured in one run:
//
//   - the time per evaluation of the equations of motion, every evaluation
//     computing its time-only part afresh, against the shared environments
//     (within one propagation: 8 of the 29 evaluations of a step compute it;
//     and with every instant already held, as for the fit's passes 1..7 and
//     its iterations 2..4);
//   - the whole kovarin job of the real-data acceptance (fit PE11 on
//     tum17124.sp3 with igs17127.erp, element set E11, compare on tum17125
//     and tum17126), with ORBIT_ENV_CACHE=0 ORBIT_THREADS=1, with
//     ORBIT_THREADS=1 and with the defaults, each the fastest of three runs,
//     as ratios, with the peak memory of each configuration and a check that
//     the three reports and consoles are the same bytes (skipped without
//     ../shared/data);
//   - the same job with the classic and with the precise force model, both
//     with the defaults, five runs of each in turns, the medians;
//   - a fit of a synthetic week at 5-minute sampling (bench/synthetic_week),
//     its time and peak memory, and fits of synthetic days at the defaults
//     (classic 1 to 28, precise 1 to 60), whose time and memory should
//     follow the span, with how each fit ended (RMS, iterations, converged).
//
// Not a test: run build/bench_orbit by hand (the usual Google Benchmark
// options apply, e.g. --benchmark_filter=Evaluation).  A summary follows the
// benchmark table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/child_process.h"
#include "bench/synthetic_week.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/integration/gauss_radau.h"
#include "orbitlib/io/text_file.h"

namespace fs = std::filesystem;
using namespace orbitlib;

namespace {

const Vector3 kPosition(-20547.4795L, 14314.4873L, 15770.5875L);
const Vector3 kVelocity(-0.1820743L, -2.8292484L, 2.3310383L);
constexpr Mjd kStart = 56232.0L;
constexpr Real kStep = 600.0L;

// A synthetic fit's run and how its fit ended, from its report: the RMS of
// the last iteration, the iterations, and whether an iterated fit converged.
struct SpanRun {
    orbitbench::ChildRun run;
    double rms = 0.0;  // m
    int iterations = 0;
    bool converged = false;
};

// What the summary reports, filled by the benchmarks as they run.
struct Summary {
    std::map<std::string, double> microsecondsPerEvaluation;
    std::map<std::string, orbitbench::ChildRun> jobs;
    std::string jobsIdentical;  // "yes", "no: ...", or empty when not run
    std::string jobSkipped;
    std::map<std::string, orbitbench::ChildRun> week;
    std::map<std::pair<int, int>, SpanRun> spans;  // by model (0 classic, 1 precise) and days
} summary;

fs::path Scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("orbit_bench_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The instants of one integration step as the integrator forms them, in the
// order of its 29 evaluations: the start, then four passes over the nodes.
std::vector<Mjd> StepEvaluations(Mjd t0) {
    std::vector<Mjd> instants{t0};
    for (int pass = 0; pass < 4; ++pass)
        for (int k = 2; k <= IntegratorNodeCount; ++k)
            instants.push_back(t0 + (kStep * NodeFractionTable[k - 1].fraction) / SecondsPerDay);
    return instants;
}

// One benchmark iteration is one step's 29 evaluations; a new step each
// iteration (fresh instants) unless heldSteps > 0, when the steps cycle
// through that many steps held in the cache.
void RunEvaluations(benchmark::State& state, const ForceModel& model, int heldSteps) {
    long step = 0;
    Vector3 position = kPosition;
    Vector3 acceleration;
    for (auto _ : state) {
        const Mjd t0 = kStart + (heldSteps > 0 ? step % heldSteps : step) * (kStep / SecondsPerDay);
        for (const Mjd t : StepEvaluations(t0)) {
            position(1) += 1e-7L;  // a trial position that moves, as the integrator's does
            model.EquationsOfMotion(t, position, kVelocity, acceleration);
            benchmark::DoNotOptimize(acceleration);
        }
        ++step;
    }
    const double evaluations = 29.0 * static_cast<double>(state.iterations());
    // Seconds per evaluation (the console shows it with an SI prefix).
    state.counters["per_evaluation"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EvaluationUnshared(benchmark::State& state) {
    const ForceModel model(RecipeOf(ModelKind::Classic), LoadGravityField(), ForceValues{1e-10L});
    RunEvaluations(state, model, 0);
}
BENCHMARK(BM_EvaluationUnshared)->Unit(benchmark::kMicrosecond);

void BM_EvaluationSharedFreshSteps(benchmark::State& state) {
    // One thread, no helpers: the cost that a single propagation sees.
    const ForceModel model(RecipeOf(ModelKind::Classic), LoadGravityField(), ForceValues{1e-10L}, nullptr,
                           ShareEnvironments(std::make_shared<EnvironmentCache>()));
    RunEvaluations(state, model, 0);
}
BENCHMARK(BM_EvaluationSharedFreshSteps)->Unit(benchmark::kMicrosecond);

void BM_EvaluationSharedHeld(benchmark::State& state) {
    const ForceModel model(RecipeOf(ModelKind::Classic), LoadGravityField(), ForceValues{1e-10L}, nullptr,
                           ShareEnvironments(std::make_shared<EnvironmentCache>()));
    RunEvaluations(state, model, 144);
}
BENCHMARK(BM_EvaluationSharedHeld)->Unit(benchmark::kMicrosecond);

// The three configurations of a job.
struct Configuration {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
};
const Configuration Configurations[] = {
    {"ORBIT_ENV_CACHE=0 ORBIT_THREADS=1", {{"ORBIT_ENV_CACHE", "0"}, {"ORBIT_THREADS", "1"}}},
    {"ORBIT_THREADS=1", {{"ORBIT_THREADS", "1"}}},
    {"defaults", {}},
};

fs::path SharedData() {
    const fs::path p = ORBIT_SHARED_DATA;
    return fs::exists(p / "tum17124.sp3") ? p : fs::path();
}

fs::path Kovarin() { return fs::path(ORBIT_BINARY_DIR) / "kovarin"; }

void WriteAcceptanceSettings(const fs::path& dir) {
    TextWriter settings((dir / "kovarin.ini").string(), TextWriter::Mode::Create);
    for (const char* line : {"kovarin acceptance: Galileo E11, fit 2012-11-01, compare 11-02 and 11-03",
                             "tle_gnss_121101.txt", "E11", "PE11", "1              fitting SP3 files", "tum17124.sp3",
                             "igs17127.erp", "2              comparison SP3 files", "tum17125.sp3", "igs17127.erp",
                             "tum17126.sp3", "igs17127.erp"})
        settings.WriteLine(line);
    settings.Close();
}

// Runs of each job: the machine's other work shows as noise, and the fastest
// of a few runs is the fairest figure of each configuration.
constexpr int JobRuns = 3;

// kovarin in dir, the fastest of runs runs (the peak memory is the largest).
orbitbench::ChildRun BestOf(int runs, const fs::path& dir, const Configuration& configuration) {
    orbitbench::ChildRun best;
    double peak = 0.0;
    for (int i = 0; i < runs; ++i) {
        const orbitbench::ChildRun run =
            orbitbench::RunProgram(Kovarin(), dir, configuration.environment, dir / "console.txt");
        if (run.exitStatus != 0) return run;
        if (i == 0 || run.seconds < best.seconds) best = run;
        peak = std::max(peak, run.peakMegabytes);
    }
    best.peakMegabytes = peak;
    return best;
}

void BM_KovarinJob(benchmark::State& state) {
    const Configuration& configuration = Configurations[state.range(0)];
    const fs::path data = SharedData();
    if (data.empty()) {
        summary.jobSkipped = "the real data (../shared/data) is not there";
        state.SkipWithError(summary.jobSkipped.c_str());
        return;
    }
    const fs::path dir = Scratch() / ("job" + std::to_string(state.range(0)));
    fs::create_directories(dir);
    for (const char* name : {"tum17124.sp3", "tum17125.sp3", "tum17126.sp3", "igs17127.erp", "tle_gnss_121101.txt"})
        fs::copy_file(data / name, dir / name, fs::copy_options::overwrite_existing);
    WriteAcceptanceSettings(dir);
    orbitbench::ChildRun run;
    for (auto _ : state) {
        run = BestOf(JobRuns, dir, configuration);
        state.SetIterationTime(run.seconds);
    }
    if (run.exitStatus != 0) {
        state.SkipWithError("kovarin failed");
        return;
    }
    state.counters["peak_MB"] = run.peakMegabytes;
    summary.jobs[configuration.name] = run;
}
BENCHMARK(BM_KovarinJob)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->ArgName("configuration");

// The E11 job with the classic and with the precise force model (a model
// line after the comparison list), both with the defaults, run in turns
// (classic, precise, classic, ...) so that the machine's other work weighs
// on both alike; the counters give the median of each, s.
constexpr int ModelPairs = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_KovarinJobByModel(benchmark::State& state) {
    const fs::path data = SharedData();
    if (data.empty()) {
        state.SkipWithError("the real data (../shared/data) is not there");
        return;
    }
    fs::path dirs[2];
    for (int m = 0; m < 2; ++m) {
        dirs[m] = Scratch() / (m == 0 ? "model_classic" : "model_precise");
        fs::create_directories(dirs[m]);
        for (const char* name :
             {"tum17124.sp3", "tum17125.sp3", "tum17126.sp3", "igs17127.erp", "tle_gnss_121101.txt"})
            fs::copy_file(data / name, dirs[m] / name, fs::copy_options::overwrite_existing);
        WriteAcceptanceSettings(dirs[m]);
    }
    TextWriter precise((dirs[1] / "kovarin.ini").string(), TextWriter::Mode::Append);
    precise.WriteLine("model precise");
    precise.Close();
    std::vector<double> seconds[2];
    for (auto _ : state) {
        for (int pair = 0; pair < ModelPairs; ++pair) {
            for (int m = 0; m < 2; ++m) {
                const orbitbench::ChildRun run = orbitbench::RunProgram(Kovarin(), dirs[m], {}, dirs[m] / "console.txt");
                if (run.exitStatus != 0) {
                    state.SkipWithError("kovarin failed");
                    return;
                }
                seconds[m].push_back(run.seconds);
            }
        }
        state.SetIterationTime(Median(seconds[1]));
    }
    state.counters["classic_s"] = Median(seconds[0]);
    state.counters["precise_s"] = Median(seconds[1]);
    state.counters["ratio"] = Median(seconds[1]) / Median(seconds[0]);
}
BENCHMARK(BM_KovarinJobByModel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SyntheticWeekFit(benchmark::State& state) {
    const Configuration& configuration = Configurations[state.range(0)];
    static const fs::path dir = [] {
        const fs::path d = Scratch() / "week";
        fs::create_directories(d);
        orbitbench::WriteSyntheticWeek(fs::path(ORBIT_SOURCE_DIR) / "examples", d);
        return d;
    }();
    orbitbench::ChildRun run;
    for (auto _ : state) {
        run = BestOf(1, dir, configuration);
        state.SetIterationTime(run.seconds);
    }
    if (run.exitStatus != 0) {
        state.SkipWithError("kovarin failed on the synthetic week");
        return;
    }
    state.counters["peak_MB"] = run.peakMegabytes;
    summary.week[configuration.name] = run;
}
BENCHMARK(BM_SyntheticWeekFit)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)->ArgName(
    "configuration");

// The RMS of the last iteration, the iterations and whether the fit
// converged, from a report (kovarin.prt).
// The report is read by the checked reader (TextReader throws IoError with
// the file and line); a figure that does not read as one stops the benchmark.
void ReadFitOutcome(const fs::path& report, SpanRun& span) {
    TextReader in(report.string());
    const std::string rmsLabel = "  RMS error in metr";
    while (!in.AtEnd()) {
        const std::string line = in.ReadLine();
        if (line.rfind(rmsLabel, 0) == 0) {
            const char* figure = line.c_str() + rmsLabel.size();
            char* end = nullptr;
            span.rms = std::strtod(figure, &end);
            if (end == figure) {
                std::fprintf(stderr, "bench_orbit: read %s: the RMS line '%s' holds no number\n",
                             report.string().c_str(), line.c_str());
                std::exit(1);
            }
            ++span.iterations;
        }
        if (line.find(" the fit converged after ") == 0) span.converged = true;
    }
    in.Close();
}

// Fits of synthetic days at the defaults, each in the model of its truth:
// the classic model at 1 to 28 days (the spans its four iterations bring to
// the floor from the two-line start; at 60 days they end hundreds of metres
// off), the precise model at 1 to 60 days (iterated until converged).  The
// time and the peak memory should grow in proportion to the span.
void BM_SyntheticSpanFit(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    const bool precise = state.range(1) != 0;
    const fs::path dir = Scratch() / ("span" + std::to_string(days) + (precise ? "precise" : "classic"));
    fs::create_directories(dir);
    orbitbench::WriteSyntheticFit(fs::path(ORBIT_SOURCE_DIR) / "examples", dir, days,
                                  precise ? ModelKind::Precise : ModelKind::Classic);
    orbitbench::ChildRun run;
    for (auto _ : state) {
        run = BestOf(JobRuns, dir, Configurations[2]);
        state.SetIterationTime(run.seconds);
    }
    if (run.exitStatus != 0) {
        state.SkipWithError("kovarin failed on the synthetic fit");
        return;
    }
    state.counters["peak_MB"] = run.peakMegabytes;
    SpanRun span{run};
    ReadFitOutcome(dir / "kovarin.prt", span);
    state.counters["rms_m"] = span.rms;
    state.counters["iterations"] = span.iterations;
    summary.spans[{precise ? 1 : 0, days}] = span;
}
BENCHMARK(BM_SyntheticSpanFit)
    ->ArgsProduct({{1, 2, 4, 7, 14, 28}, {0, 1}})
    ->Args({60, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->ArgNames({"days", "precise"});

// Collects the per-evaluation times as the console reporter prints them.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("per_evaluation");
            if (found == run.counters.end()) continue;
            const std::string name = run.benchmark_name();
            const double perEvaluation = found->second.value * 1e6;  // the counter is in seconds
            if (name.find("Unshared") != std::string::npos) summary.microsecondsPerEvaluation["unshared"] = perEvaluation;
            if (name.find("FreshSteps") != std::string::npos)
                summary.microsecondsPerEvaluation["shared, fresh steps"] = perEvaluation;
            if (name.find("Held") != std::string::npos) summary.microsecondsPerEvaluation["shared, held"] = perEvaluation;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void CompareJobs() {
    if (summary.jobs.size() < 2) return;
    std::string reference;
    std::string referenceConsole;
    summary.jobsIdentical = "yes";
    for (int i = 0; i < 3; ++i) {
        const fs::path dir = Scratch() / ("job" + std::to_string(i));
        if (!fs::exists(dir / "kovarin.prt")) continue;
        const std::string report = Bytes(dir / "kovarin.prt");
        const std::string console = Bytes(dir / "console.txt");
        if (reference.empty()) {
            reference = report;
            referenceConsole = console;
        } else if (report != reference || console != referenceConsole) {
            summary.jobsIdentical = std::string("no: ") + Configurations[i].name + " differs";
        }
    }
}

void PrintSummary() {
    std::printf("\nSpeed summary (%u hardware threads)\n", std::thread::hardware_concurrency());
    const auto& e = summary.microsecondsPerEvaluation;
    if (e.count("unshared") && e.count("shared, fresh steps") && e.count("shared, held")) {
        const double unshared = e.at("unshared");
        std::printf("  EquationsOfMotion, per evaluation: unshared %.1f us; shared within one propagation %.1f us "
                    "(%.1fx); shared with the instant held %.2f us (%.1fx)\n",
                    unshared, e.at("shared, fresh steps"), unshared / e.at("shared, fresh steps"),
                    e.at("shared, held"), unshared / e.at("shared, held"));
    }
    if (!summary.jobSkipped.empty()) std::printf("  kovarin E11 job: skipped, %s\n", summary.jobSkipped.c_str());
    const auto& jobs = summary.jobs;
    if (jobs.count(Configurations[0].name)) {
        const double base = jobs.at(Configurations[0].name).seconds;
        std::printf("  kovarin E11 job (fit a day, compare two):\n");
        for (const Configuration& c : Configurations) {
            if (!jobs.count(c.name)) continue;
            const orbitbench::ChildRun& run = jobs.at(c.name);
            std::printf("    %-36s %7.2f s  %5.1fx  peak %6.1f MB\n", c.name, run.seconds, base / run.seconds,
                        run.peakMegabytes);
        }
        std::printf("    reports and consoles identical: %s\n", summary.jobsIdentical.c_str());
    }
    for (const auto& [name, run] : summary.week)
        std::printf("  synthetic week fit (2016 epochs), %-16s %7.2f s  peak %6.1f MB\n", name.c_str(), run.seconds,
                    run.peakMegabytes);
    for (const auto& [key, span] : summary.spans) {
        const auto& [model, days] = key;
        const orbitbench::ChildRun& run = span.run;
        std::printf("  synthetic fit of %2d days, %-7s defaults: %7.2f s (%.3f s a day)  peak %6.1f MB  RMS %.3f m, "
                    "%d iterations%s\n",
                    days, model == 0 ? "classic" : "precise", run.seconds, run.seconds / days, run.peakMegabytes, span.rms,
                    span.iterations, model == 0 ? "" : (span.converged ? ", converged" : ", not converged"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // bench_orbit --write-synthetic DAYS DIRECTORY [classic|precise]: only
    // writes the synthetic fit of DAYS days into DIRECTORY, its truth in the
    // model named (classic without one), for timing kovarin by hand.
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--write-synthetic") {
        const int days = std::atoi(argv[2]);
        if (days < 1 || days > orbitbench::MaximumSyntheticDays) {
            std::fprintf(stderr, "bench_orbit: days must be 1 to %d\n", orbitbench::MaximumSyntheticDays);
            return 64;
        }
        orbitlib::ModelKind model = orbitlib::ModelKind::Classic;
        if (argc == 5) {
            const std::string name = argv[4];
            if (name == "precise") {
                model = orbitlib::ModelKind::Precise;
            } else if (name != "classic") {
                std::fprintf(stderr, "bench_orbit: the model must be classic or precise, not '%s'\n", argv[4]);
                return 64;
            }
        }
        fs::create_directories(argv[3]);
        orbitbench::WriteSyntheticFit(fs::path(ORBIT_SOURCE_DIR) / "examples", argv[3], days, model);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    CompareJobs();
    PrintSummary();
    fs::remove_all(Scratch());
    return 0;
}
