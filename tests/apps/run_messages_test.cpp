// What a run says of itself: the progress line of the fit counts the
// passes and iterations of the fit that runs (the precise model has more
// parameters and iterates until converged), and the hash of the settings
// file in the provenance is FNV-1a 64.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/main_sequence.h"
#include "apps/common/provenance.h"
#include "apps/common/shared_stages.h"
#include "orbitlib/core/constants.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/files.h"
#include "tests/support/models.h"
#include "tests/support/truth_observations.h"
#include "tests/support/truth_orbit.h"

namespace {

using namespace orbitlib;

TEST(FitProgressLine, CountsThePassesAndIterationsOfTheFitThatRuns) {
    // The classic model: 7 parameters (8 passes), 4 iterations; the precise
    // model: 11 parameters (12 passes), iterations until converged, at most
    // 15.  Every line of the progress must stay within its counts, and show
    // the last pass and the last iteration of the fit as it ran.
    struct Case {
        ModelKind kind;
        int passes;
        std::string iterations;  // " of 4" or " of at most 15"
    };
    const Case cases[] = {{ModelKind::Classic, 8, " of 4"}, {ModelKind::Precise, 12, " of at most 15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ModelKindName(c.kind));
        const orbittest::WorkingDirectory dir("fit_progress");
        std::ostringstream console, progress;
        orbitapp::RunContext context("kovarin", console, RunOptions{2, true});
        context.report.Open("kovarin.prt", TextWriter::Mode::Create);
        context.model.kind = c.kind;
        context.fitObservations = orbittest::TruthObservations(48);
        const PositionVelocity ofDate =
            CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition + Vector3(3, -2, 1),
                            orbittest::TruthVelocity + Vector3(2e-4L, 0, -1e-4L));
        context.initialElements = StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity);
        context.gravityField = std::make_shared<const GravityField>(LoadGravityField());
        context.progress = &progress;
        orbitapp::ImproveOrbitStage(context);
        context.report.Close();
        const int ran = context.determination->Fit().iterationNumber;

        const std::regex shown("fit iteration (\\d+)( of at most | of )(\\d+)(, pass (\\d+) of (\\d+))?");
        const std::string text = progress.str();
        int lastIteration = 0, lastPass = 0, lines = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), shown); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            ++lines;
            EXPECT_EQ(m[2].str() + m[3].str(), c.iterations) << m[0];
            EXPECT_LE(std::stoi(m[1]), std::stoi(m[3])) << m[0];
            lastIteration = std::max(lastIteration, std::stoi(m[1]));
            if (m[4].matched) {
                EXPECT_EQ(std::stoi(m[6]), c.passes) << m[0];
                EXPECT_LE(std::stoi(m[5]), std::stoi(m[6])) << m[0];
                lastPass = std::max(lastPass, std::stoi(m[5]));
            }
        }
        EXPECT_GT(lines, 0) << "no progress shown";
        EXPECT_EQ(lastIteration, ran);
        EXPECT_EQ(lastPass, c.passes);
    }
}

TEST(SettingsHash, Fnv1a64OfTheReferenceTexts) {
    // The values of the FNV reference for the empty text and two words.
    const struct {
        const char* text;
        const char* hash;
    } cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
    };
    for (const auto& c : cases) EXPECT_EQ(orbitapp::HashText(orbitapp::Fnv1a64(c.text)), c.hash) << c.text;
    EXPECT_NE(orbitapp::Fnv1a64("model precise\n"), orbitapp::Fnv1a64("model precise\r\n")) << "every byte counts";
}

}  // namespace
