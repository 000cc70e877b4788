// The benchmark's synthetic fits recover their own truth: kovarin fits the
// positions that bench/synthetic_week writes to the floor set by how the
// model reads them, whatever the span, in both models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/synthetic_week.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The figures of the report's "RMS error in metr" lines, m.
std::vector<double> RmsLines(const std::string& report) {
    std::vector<double> rms;
    const std::string label = "  RMS error in metr";
    for (const std::string& line : orbittest::Lines(report))
        if (line.rfind(label, 0) == 0) rms.push_back(std::strtod(line.c_str() + label.size(), nullptr));
    return rms;
}

struct Case {
    orbitlib::ModelKind model;
    int days;
    double floor;  // m, the last RMS at most
    const char* why;
};

// kovarin fits the synthetic days of the case (its exit status 0: for the
// precise model, a fit that converged) to the case's floor.
void ExpectTheTruthRecovered(const Case& c) {
    orbittest::Scratch scratch("synthetic_fit");
    orbitbench::WriteSyntheticFit(fs::path(ORBIT_SOURCE_DIR) / "examples", scratch.Path(), c.days, c.model);
    const orbittest::ProcessOutcome run = orbittest::RunProgram(scratch.Path(), "kovarin");
    ASSERT_EQ(run.status, 0) << c.why << ": " << run.errors;
    const std::vector<double> rms = RmsLines(orbittest::Text(scratch.Path() / "kovarin.prt"));
    ASSERT_GE(rms.size(), 2u) << c.why;
    EXPECT_LE(rms.back(), c.floor) << c.why;
}

// The classic model takes the epochs to xyz.tmp's 1e-10 day (up to 4 us,
// some 17 mm along the orbit); the precise model takes them whole, and its
// floor is the 1 mm of the SP3 positions.
TEST(SyntheticFit, TheFitRecoversItsTruthAtEverySpan) {
    const Case cases[] = {
        {orbitlib::ModelKind::Classic, 1, 0.006, "classic, a day"},
        {orbitlib::ModelKind::Classic, 4, 0.006, "classic, four days"},
        {orbitlib::ModelKind::Precise, 4, 0.001, "precise, four days"},
    };
    for (const Case& c : cases) ExpectTheTruthRecovered(c);
}

TEST(SyntheticFit, ThePreciseFitOfSixtyDaysRecoversItsTruth) {
    // The longest span the benchmark writes, whose normal matrix Greville's
    // recursion cannot invert to the fit's needs: the fit takes the Cholesky
    // inverse (CheckedInverseOnKept).
    ExpectTheTruthRecovered({orbitlib::ModelKind::Precise, 60, 0.001, "precise, sixty days"});
}

}  // namespace
