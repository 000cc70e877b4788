#include "orbitlib/fit/partials.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/partials_file.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "tests/support/check.h"
#include "tests/support/files.h"
#include "tests/support/models.h"

using namespace orbitlib;

namespace {

// A Galileo-like state in the CRS (km, km/s): radius about 29600 km,
// inclination about 56 degrees, near-circular.
const Vector3 kPosition(-20547.4795L, 14314.4873L, 15770.5875L);
const Vector3 kVelocity(-0.1820743L, -2.8292484L, 2.3310383L);
constexpr Mjd kFitEpoch = 56232.0L;

using orbittest::Lines;

void WriteRecords(const std::string& path, const std::vector<Mjd>& epochs) {
    PartialsFile file(path, PartialsFile::Mode::Create);
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        PartialsRecord r;
        r.Epoch = epochs[i];
        r.Observed = Vector3(1000.0L * i, -2000.0L, 3000.5L);
        r.PoleX = 0.145507L * ArcsecondToRadian;
        r.PoleY = 0.311622L * ArcsecondToRadian;
        r.Ut1MinusUtc = 0.3469742L;
        file.Append(r);
    }
    file.Close();
}

std::vector<PartialsRecord> ReadRecords(const std::string& path) {
    std::vector<PartialsRecord> records;
    PartialsFile file(path, PartialsFile::Mode::Read);
    PartialsRecord r;
    while (file.ReadNext(r)) records.push_back(r);
    return records;
}

}  // namespace

TEST(Partials, PerturbStateAppliesOneStep) {
    for (int j = 0; j <= 7; ++j) {
        const PassStart s = PerturbState(j, ClassicParameters(), ParameterValues{kPosition, kVelocity, {2.5e-11L}});
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(s.position(k), kPosition(k) + (j == k ? 0.001L : 0.0L)) << j;
            EXPECT_EQ(s.velocity(k), kVelocity(k) + (j == k + 3 ? 1e-06L : 0.0L)) << j;
        }
        EXPECT_EQ(s.force, ForceValues{j == 7 ? 2.5e-11L + 1e-10L : 2.5e-11L}) << j;
    }
}

TEST(Partials, PassesFillEveryRecord) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const Mjd s = 1.0L / 86400.0L;
    // At the fit epoch twice, inside the first step, at its end, inside the
    // second step and an hour on.
    const std::vector<Mjd> epochs = {kFitEpoch, kFitEpoch, kFitEpoch + 300 * s, kFitEpoch + 600 * s,
                                     kFitEpoch + 900 * s, kFitEpoch + 3600 * s};
    WriteRecords(path, epochs);
    const ForceModel model = orbittest::ClassicModel(LoadGravityField(), 1.2e-10L);
    std::ostringstream console;
    ComputePartials(kFitEpoch, kPosition, kVelocity, model, 3, path, console);
    EXPECT_EQ(model.Values()[0], 1.2e-10L) << "the caller's coefficient is untouched";

    const std::vector<PartialsRecord> r = ReadRecords(path);
    ASSERT_EQ(r.size(), epochs.size());
    const PartialsRecord& first = r[0];
    const Vector3 start = CrsToTrs(kFitEpoch, first.PoleX, first.PoleY, first.Ut1MinusUtc, kPosition);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(first.Computed(k), start(k)) << "at the fit epoch the start position itself";
        EXPECT_EQ(first.Residual(k), (first.Observed(k) - first.Computed(k)) * 1000.0L);
        EXPECT_EQ(r[1].Computed(k), first.Computed(k)) << "equal epochs, equal positions";
        for (int j = 4; j <= 7; ++j) EXPECT_EQ(first.Partial(k, j), 0.0L) << "no time for a velocity step";
    }
    // At the fit epoch the partials of the position are the 1 m step rotated
    // into the TRS: columns of the rotation matrix.  Tolerance: the difference
    // of two positions of 3e4 km in 80-bit arithmetic is good to some 1e-14 km.
    const Matrix3 m = CrsToTrsMatrixWithPole(kFitEpoch, first.PoleX, first.PoleY, first.Ut1MinusUtc).matrix;
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j) EXPECT_VVD(first.Partial(k, j), m(k, j), 1e-9L, "1 m rotated to the TRS");

    // 300 s on, a velocity step of 1 mm/s has moved the satellite by 0.3 m
    // along the step; gravity gradient changes that by (GM/r^3) t^2 / 2 ~ 1e-3
    // relative, and the rotation to the TRS is that of the epoch.
    const PartialsRecord& later = r[2];
    const Matrix3 m2 = CrsToTrsMatrixWithPole(later.Epoch, later.PoleX, later.PoleY, later.Ut1MinusUtc).matrix;
    for (int k = 1; k <= 3; ++k)
        for (int j = 4; j <= 6; ++j)
            EXPECT_VVD(later.Partial(k, j), 0.3L * m2(k, j - 3), 1e-3L, "velocity step over 300 s");
    // The radiation-pressure step 1e-10 km/s^2 over 300 s: a t^2 / 2 = 4.5 mm
    // (the Sun's distance varies the scale by some 3 percent).
    const Real push = std::sqrt(later.Partial(1, 7) * later.Partial(1, 7) + later.Partial(2, 7) * later.Partial(2, 7) +
                                later.Partial(3, 7) * later.Partial(3, 7));
    EXPECT_VVD(push, 4.5e-3L, 0.3e-3L, "radiation-pressure step over 300 s");

    // The echo: 8 passes x the first 5 records; iteration (3), pass (3), the
    // epoch (16, 6) and three numbers (16, 6), then " m": 72 characters.  The
    // residuals of this made-up orbit are thousands of kilometres, which
    // fill their 16 columns: such a number gets a blank in front, so every
    // line still reads as seven fields.
    const std::vector<std::string> lines = Lines(console.str());
    ASSERT_EQ(lines.size(), 40u);
    for (const auto& line : lines) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        EXPECT_EQ(words.size(), 7u) << line;
        EXPECT_GE(line.size(), 72u) << line;
        EXPECT_EQ(line.substr(0, 3), "  3") << line;
        EXPECT_EQ(line.substr(line.size() - 2), " m") << line;
    }
    EXPECT_EQ(Lines(console.str())[8].size(), 72u) << "a pass whose numbers fit their columns";
    EXPECT_EQ(lines[0].substr(3, 3), "  0");
    EXPECT_EQ(lines[0].substr(6, 16), "    56232.000000");
    EXPECT_EQ(lines[39].substr(3, 3), "  7");
    EXPECT_EQ(lines[39].substr(6, 16), "    56232.010417") << "the fifth record, 900 s on";
}

TEST(Partials, FewRecordsAndNone) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const ForceModel model = orbittest::ClassicModel(LoadGravityField(), 0.0L);
    WriteRecords(path, {kFitEpoch, kFitEpoch + 0.001L});
    std::ostringstream console;
    ComputePartials(kFitEpoch, kPosition, kVelocity, model, 1, path, console);
    EXPECT_EQ(Lines(console.str()).size(), 16u) << "one line per epoch and pass";

    WriteRecords(path, {});
    std::ostringstream quiet;
    ComputePartials(kFitEpoch, kPosition, kVelocity, model, 1, path, quiet);
    EXPECT_EQ(quiet.str(), "") << "no records, nothing stored or printed";
}

TEST(Partials, EpochsGoingBackwardsAreRefused) {
    const auto dir = orbittest::ScratchDirectory("fit");
    const std::string path = (dir / "der.tmp").string();
    const ForceModel model = orbittest::ClassicModel(LoadGravityField(), 0.0L);
    std::ostringstream console;
    WriteRecords(path, {kFitEpoch, kFitEpoch + 0.003L, kFitEpoch + 0.002L});
    EXPECT_THROW(ComputePartials(kFitEpoch, kPosition, kVelocity, model, 1, path, console), OrbitDomainError);
    WriteRecords(path, {kFitEpoch - 0.001L});
    EXPECT_THROW(ComputePartials(kFitEpoch, kPosition, kVelocity, model, 1, path, console), OrbitDomainError)
        << "an epoch before the fit epoch";
}
