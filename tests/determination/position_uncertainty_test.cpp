// The deviations of predicted positions: the radial, along-track and
// cross-track split of a covariance against its closed form, the residuals'
// correlation factor against that of series of known correlation, and the
// formal deviations of a fit to a truth orbit with white noise of known size
// against the errors the prediction really makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/decimals.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"
#include "tests/support/models.h"
#include "tests/support/truth_observations.h"
#include "tests/support/truth_orbit.h"

namespace {

using namespace orbitlib;

Vector3 Unit(const Vector3& v) { return (1.0L / Norm(v)) * v; }
Vector3 CrossOf(const Vector3& a, const Vector3& b) {
    return {a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)};
}

// A covariance given in the radial, along-track, cross-track axes of a state
// (with correlations between them) turned into the frame of the state:
// C = E D E', E the matrix whose columns are the three unit vectors built
// by hand; the split must give back the square roots of D's diagonal.
TEST(RadialAlongCrossDeviation, GivesBackTheDeviationsOfTheOrbitAxes) {
    struct Case {
        Vector3 position, velocity;  // km, km/s
        Vector3 sigma;               // m, radial, along, cross
        Real correlation;            // of radial and along-track
    };
    const Case cases[] = {
        {{26000, 0, 0}, {0, 3.9L, 0}, {0.1L, 1.0L, 0.2L}, 0.0L},
        {orbittest::TruthPosition, orbittest::TruthVelocity, {0.05L, 2.5L, 0.3L}, 0.6L},
        {{-7000, 3000, 100}, {1.0L, 2.0L, 7.0L}, {3.0L, 0.4L, 0.01L}, -0.9L},
    };
    for (const Case& c : cases) {
        const Vector3 r = Unit(c.position);
        const Vector3 n = Unit(CrossOf(c.position, c.velocity));
        const Vector3 a = CrossOf(n, r);
        const Vector3 axes[3] = {r, a, n};
        Matrix3 d;
        for (int i = 1; i <= 3; ++i) d(i, i) = c.sigma(i) * c.sigma(i);
        d(1, 2) = d(2, 1) = c.correlation * c.sigma(1) * c.sigma(2);
        Matrix3 cov;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                Real sum = 0.0L;
                for (int p = 1; p <= 3; ++p)
                    for (int q = 1; q <= 3; ++q) sum += axes[p - 1](i) * d(p, q) * axes[q - 1](j);
                cov(i, j) = sum;
            }
        const RadialAlongCrossSigma s = RadialAlongCrossDeviation(cov, c.position, c.velocity);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(double(s.rac(k)), double(c.sigma(k)), 1e-12) << k;
        EXPECT_NEAR(double(s.total), double(Norm(c.sigma)), 1e-12);
    }
}

// Residuals of a first-order autoregressive series x_i = phi x_(i-1) + e_i:
// its correlations are phi^k, so 1 + 2 sum phi^k = (1 + phi) / (1 - phi).
TEST(ResidualCorrelationFactor, IsThatOfSeriesOfKnownCorrelation) {
    for (const Real phi : {0.0L, 0.5L, 0.9L}) {
        std::mt19937 random(17);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<ResidualRow> rows(20000);
        Vector3 x;
        for (ResidualRow& row : rows) {
            for (int k = 1; k <= 3; ++k) x(k) = phi * x(k) + noise(random);
            row.after = x;
        }
        const double expected = std::sqrt(double((1 + phi) / (1 - phi)));
        EXPECT_NEAR(double(ResidualCorrelationFactor(rows)), expected, 0.12 * expected) << double(phi);
    }
    EXPECT_EQ(ResidualCorrelationFactor({}), 1.0L);
}

// A slow sine of amplitude A (RMS A / sqrt 2) under white noise of s: the
// part that is no white noise is the sine's RMS, the noise is not counted.
TEST(UnmodelledRms, IsTheRmsOfTheSignalUnderTheNoise) {
    struct Case {
        Real amplitude, noise;  // m
    };
    for (const Case c : {Case{0.0L, 0.05L}, Case{0.3L, 0.05L}, Case{0.3L, 0.0L}, Case{1.0L, 0.5L}}) {
        std::mt19937 random(5);
        std::normal_distribution<double> white(0.0, double(c.noise));
        std::vector<ResidualRow> rows(5000);
        Real sum = 0.0L;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Real signal = c.amplitude * std::sin(TwoPi * static_cast<Real>(i) / 500.0L);
            for (int k = 1; k <= 3; ++k) rows[i].after(k) = signal + white(random);
            sum += Dot(rows[i].after, rows[i].after);
        }
        const Real rms = std::sqrt(sum / (3.0L * static_cast<Real>(rows.size())));
        const double expected = double(c.amplitude / std::sqrt(2.0L));
        EXPECT_NEAR(double(UnmodelledRms(rows, rms)), expected, 0.05 * expected + 0.1 * double(c.noise))
            << double(c.amplitude) << " " << double(c.noise);
    }
}

// Fits of half a day to the truth orbit with 0.5 m of white noise, each
// predicted over the next half day and compared with the noise-free truth:
// over the draws and epochs, the RMS of the 3-D errors is the RMS of the
// formal 3-D deviations (a loose bound: six draws), and the predicted
// deviations are no smaller than the formal ones and, the residuals being
// white, not much larger.
TEST(PositionSigmas, FormalDeviationsAreHonestForWhiteNoise) {
    const Real noise = 0.5L;
    const int fitted = 145, compared = 144;
    std::mt19937 random(2012);
    Real errors = 0.0L, formal = 0.0L, predicted = 0.0L;
    long count = 0;
    const ElementSet start = [] {
        const PositionVelocity ofDate =
            CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition + Vector3(0.3L, -0.2L, 0.1L),
                            orbittest::TruthVelocity + Vector3(2e-5L, 0, -1e-5L));
        return StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity);
    }();
    const auto speed = std::make_shared<SpeedMachinery>(RunOptions{4, true});
    const Observations truth = orbittest::TruthObservations(fitted + compared);
    const Observations truthLater(truth.begin() + fitted, truth.end());
    std::normal_distribution<double> white(0.0, double(noise) / 1000.0);
    for (int draw = 0; draw < 6; ++draw) {
        Observations fit(truth.begin(), truth.begin() + fitted);
        for (Observation& o : fit)
            for (int k = 1; k <= 3; ++k) o.position(k) += white(random);
        const OrbitDetermination found = DetermineOrbit(fit, start, ModelDescription{}, speed);
        std::vector<Mjd> epochs;
        std::vector<PositionVelocity> states;
        std::vector<Real> squared;
        CompareOrbit(found, truthLater, {}, [&](const ComparedPosition& c) {
            epochs.push_back(c.utc);
            states.push_back(c.crs);
            squared.push_back(Dot(c.difference, c.difference));
        });
        const std::vector<PositionSigma> sigmas = PositionSigmas(found, epochs, states);
        ASSERT_EQ(sigmas.size(), squared.size());
        for (std::size_t i = 0; i < sigmas.size(); ++i) {
            errors += squared[i];
            formal += sigmas[i].formal.total * sigmas[i].formal.total;
            predicted += sigmas[i].predicted.total * sigmas[i].predicted.total;
            EXPECT_GE(sigmas[i].predicted.total, sigmas[i].formal.total);
            ++count;
        }
    }
    const double ratio = std::sqrt(double(errors / formal));
    const double scaled = std::sqrt(double(predicted / formal));
    std::printf("actual / formal deviation over %ld epochs: %.3f; predicted / formal %.3f\n", count, ratio, scaled);
    EXPECT_GT(ratio, 0.5) << "actual / formal over " << count << " epochs";
    EXPECT_LT(ratio, 2.0) << "actual / formal over " << count << " epochs";
    // White residuals: neither the correlation nor the growth term inflates
    // the figure much.
    EXPECT_LT(scaled, 1.5) << "predicted / formal";
}

// The classic model fits from the epochs rounded to xyz.tmp's decimals: a
// first observation whose rounding is later than it makes a fit epoch
// after the exact epoch of a table row named there (a grid from the first
// epoch of a GPS-time SP3 file, 23:59:45 UTC).  That row has its
// deviations, those of the fit epoch; an epoch truly before the fit epoch
// is still refused.
TEST(PositionSigmas, ARowNamedAtTheFitEpochBeforeItsRounding) {
    const Mjd unit = 1e-10L;
    const Mjd first = RoundToDecimals(orbittest::TruthEpoch + 60.0L / SecondsPerDay, 10) - 0.3L * unit;
    const ElementSet start = [&] {
        const PositionVelocity ofDate =
            CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition, orbittest::TruthVelocity);
        return StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity);
    }();
    const auto speed = std::make_shared<SpeedMachinery>(RunOptions{2, true});
    const OrbitDetermination found = DetermineOrbit(orbittest::TruthObservations(60, first), start, ModelDescription{}, speed);
    ASSERT_GT(found.FitEpoch(), first);
    const std::vector<PositionVelocity> states = {found.StartState()};
    const Mjd named[] = {first};
    const Mjd fitEpoch[] = {found.FitEpoch()};
    const std::vector<PositionSigma> atNamed = PositionSigmas(found, named, states);
    const std::vector<PositionSigma> atFit = PositionSigmas(found, fitEpoch, states);
    ASSERT_EQ(atNamed.size(), 1u);
    EXPECT_GT(atNamed[0].formal.total, 0.0L);
    EXPECT_EQ(atNamed[0].formal.total, atFit[0].formal.total);
    const Mjd before[] = {found.FitEpoch() - 10.0L * unit};
    EXPECT_THROW(PositionSigmas(found, before, states), OrbitDomainError);
}

// The passes carried ahead on the helper threads beside the prediction
// (DeviationPositions) give the deviations to the bit: for the epochs they
// were made for, for other epochs (then PositionSigmas forms its own), for
// more epochs than one batch (the passes carried on from the ahead ones),
// from a pool of one thread (nothing done ahead) and for epochs that
// PositionSigmas refuses (nothing done ahead, the refusal as without it).
TEST(PositionSigmas, PassesCarriedAheadGiveTheSameBits) {
    const ElementSet start = [] {
        const PositionVelocity ofDate = CrsToTrueOfDate(orbittest::TruthEpoch, orbittest::TruthPosition,
                                                        orbittest::TruthVelocity + Vector3(1e-5L, 0, 0));
        return StateToElements(orbittest::TruthEpoch, ofDate.position, ofDate.velocity);
    }();
    const Observations truth = orbittest::TruthObservations(145 + 2100);
    const Observations fitted(truth.begin(), truth.begin() + 145);
    const Observations later(truth.begin() + 145, truth.end());
    for (const int threads : {1, 4}) {
        const auto speed = std::make_shared<SpeedMachinery>(RunOptions{threads, true});
        const OrbitDetermination found = DetermineOrbit(fitted, start, ModelDescription{}, speed);
        std::vector<Mjd> epochs;
        std::vector<PositionVelocity> states;
        CompareOrbit(found, later, {}, [&](const ComparedPosition& c) {
            epochs.push_back(c.utc);
            states.push_back(c.crs);
        });
        ASSERT_GT(epochs.size(), 2048u) << "more than one batch";
        const std::vector<PositionSigma> plain = PositionSigmas(found, epochs, states);
        const auto same = [&](const std::vector<PositionSigma>& sigmas, const char* what) {
            ASSERT_EQ(sigmas.size(), plain.size()) << what;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(sigmas[i].formal.total, plain[i].formal.total) << what << ", epoch " << i;
                for (int k = 1; k <= 3; ++k) ASSERT_EQ(sigmas[i].predicted.rac(k), plain[i].predicted.rac(k)) << what;
            }
        };
        {
            DeviationPositions ahead(found, epochs);
            same(PositionSigmas(found, epochs, states, &ahead), "ahead for these epochs");
        }
        {
            const std::vector<Mjd> others(epochs.begin() + 1, epochs.end());
            DeviationPositions ahead(found, others);
            same(PositionSigmas(found, epochs, states, &ahead), "ahead for other epochs");
        }
        {
            const std::vector<Mjd> reversed(epochs.rbegin(), epochs.rend());
            DeviationPositions ahead(found, reversed);  // refused ahead: nothing done
            const std::vector<PositionVelocity> reversedStates(states.rbegin(), states.rend());
            EXPECT_THROW(PositionSigmas(found, reversed, reversedStates, &ahead), OrbitDomainError) << threads;
        }
        // Made and dropped unused: its running jobs are waited for.
        { DeviationPositions unused(found, epochs); }
    }
}

}  // namespace
