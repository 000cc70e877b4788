#include "python/orbit_session.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "apps/common/improved_orbit.h"
#include "apps/common/shared_stages.h"
#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/orbit_frames.h"
#include "orbitlib/integration/propagation.h"
#include "orbitlib/fit/verdict.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/io/number_lines.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/sp3_positions.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/twoline/two_line.h"
#include "python/scratch.h"

namespace orbitpy {

namespace {

// Header lines of xyz.tmp before the first data line, and the numbers of a
// data line: t, X, Y, Z, xp, yp, UT1 - UTC.
inline constexpr int PositionsHeaderLines = 2;
inline constexpr int PositionFields = 7;

std::string Show(Mjd t) { return orbitapp::ShowEpoch(t); }

// The observer that keeps the figures of every iteration.
class FiguresObserver : public orbitlib::FitObserver {
public:
    FiguresObserver(std::vector<IterationFigures>& figures, orbitlib::ModelKind kind) : figures_(figures), kind_(kind) {}
    void Solved(const orbitlib::NormalEquationsResult& solution) override {
        IterationFigures f;
        f.kind = kind_;
        f.number = static_cast<int>(figures_.size()) + 1;
        f.points = solution.points;
        f.rank = solution.rank;
        f.list = solution.list;
        f.rmsBefore = solution.rmsBefore;
        f.rmsAfter = solution.rmsAfter;
        f.smallest = solution.residuals.smallest;
        f.largest = solution.residuals.largest;
        f.corrections.assign(solution.corrections.e.begin(),
                             solution.corrections.e.begin() + solution.corrections.Count());
        figures_.push_back(f);
    }
    void Corrected(const orbitlib::IterationResult& iteration) override {
        if (figures_.empty()) return;
        figures_.back().epoch = iteration.fitEpoch;
        figures_.back().after = iteration.parameters;
    }

private:
    std::vector<IterationFigures>& figures_;
    orbitlib::ModelKind kind_;
};

// kovarin's initial orbit from a file of sets.
TwoLineSet ReadWithConversion(const ScratchDirectory& scratch, const std::string& fileName,
                              const std::string& pattern) {
    TwoLineSet set;
    set.name = orbitlib::TrimField(pattern);
    orbitlib::TwoLinePropagator propagator(orbitlib::InitTwoLineConstants());
    const orbitlib::TwoLineConversion conversion = [&](const std::string& line1, const std::string& line2) {
        const orbitlib::TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
        orbitlib::InitialOrbitState result;
        result.epoch = state.epoch;
        result.position = state.position;
        result.velocity = state.velocity;
        set.line1 = line1;
        set.line2 = line2;
        set.epoch = state.epoch;
        set.position = state.position;
        set.velocity = state.velocity;
        return result;
    };
    scratch.Run([&] { orbitlib::ReadInitialOrbit(fileName, pattern, set.elements, scratch.Out(), conversion); });
    return set;
}

}  // namespace

void Observations::Check() const {
    const std::size_t n = epochs.size();
    if (n == 0) throw orbitlib::OrbitDomainError("no observation: a fit needs at least one position");
    if (positions.size() != n || poleX.size() != n || poleY.size() != n || ut1MinusUtc.size() != n)
        throw orbitlib::OrbitDomainError("the arrays of the observations differ in length");
    for (std::size_t i = 1; i < n; ++i)
        if (epochs[i] < epochs[i - 1])
            throw orbitlib::OrbitDomainError("the observation epochs go backwards: epoch " + Show(epochs[i]) +
                                             " (index " + std::to_string(i) + ") is earlier than the epoch " +
                                             Show(epochs[i - 1]) + " before it");
}

orbitlib::ObservationSet Observations::Records() const {
    Check();
    orbitlib::ObservationSet set;
    set.fitEpoch = epochs.front();
    set.records.resize(epochs.size());
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        orbitlib::PartialsRecord& record = set.records[i];
        record.Epoch = epochs[i];
        record.Observed = positions[i];
        record.PoleX = poleX[i] * orbitlib::ArcsecondToRadian;
        record.PoleY = poleY[i] * orbitlib::ArcsecondToRadian;
        record.Ut1MinusUtc = ut1MinusUtc[i];
    }
    return set;
}

Observations ObservationsFromSp3(const std::string& pattern,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    if (files.empty()) throw std::invalid_argument("no SP3 file given");
    ScratchDirectory scratch;
    const std::string positions = scratch.File("xyz.tmp");
    Observations observations;
    scratch.Run([&] {
        int number = 0;
        for (const auto& [sp3, erp] : files) {
            ++number;
            const std::string ordinal = std::to_string(number);
            const std::string sp3Name = scratch.Link(sp3, std::string("s").append(ordinal));
            const std::string erpName = scratch.Link(erp, std::string("e").append(ordinal), false);
            orbitlib::LoadSp3Positions(number, pattern, sp3Name, erpName, scratch.Out(), positions);
        }
        orbitlib::TextReader reader(positions);
        for (int i = 0; i < PositionsHeaderLines && !reader.AtEnd(); ++i) reader.ReadLine();
        for (std::optional<std::string> line = orbitlib::NextDataLine(reader); line;
             line = orbitlib::NextDataLine(reader)) {
            Real value[PositionFields];
            orbitlib::ParseLineReals(reader, *line, "data line", value);
            observations.epochs.push_back(value[0]);
            observations.positions.emplace_back(value[1], value[2], value[3]);
            observations.poleX.push_back(value[4]);
            observations.poleY.push_back(value[5]);
            observations.ut1MinusUtc.push_back(value[6]);
        }
        reader.Close();
    });
    if (observations.epochs.empty())
        throw orbitlib::IoError("read", files.front().first, 0,
                                "no position of the object: no line of the SP3 files holds the pattern '" +
                                    orbitlib::TrimField(pattern) + "'",
                                orbitlib::IoReadPastEnd);
    return observations;
}

TwoLineSet ReadTwoLineSet(const std::string& fileName, const std::string& pattern) {
    ScratchDirectory scratch;
    const std::string name = scratch.Link(fileName, "t");
    return ReadWithConversion(scratch, name, pattern);
}

TwoLineSet MakeTwoLineSet(const std::string& line1, const std::string& line2) {
    for (const std::string* line : {&line1, &line2})
        if (line->find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("a line of a two-line set holds a line break");
    ScratchDirectory scratch;
    const std::string file = scratch.File("t");
    orbitlib::TextWriter writer(file, orbitlib::TextWriter::Mode::Create);
    writer.WriteLine("two-line set");
    writer.WriteLine(line1);
    writer.WriteLine(line2);
    writer.Close();
    TwoLineSet set = ReadWithConversion(scratch, file, "two-line set");
    set.name.clear();
    return set;
}

orbitlib::EarthOrientation ReadErp(const std::string& fileName) {
    orbitlib::TextReader reader(fileName);
    return orbitlib::ReadEarthOrientation(reader);
}

Sp3File ReadSp3(const std::string& fileName, const std::string& pattern) {
    orbitlib::TextReader reader(fileName);
    const orbitlib::Sp3Positions read = orbitlib::ReadSp3Positions(reader, pattern);
    Sp3File sp3;
    sp3.file = read.file;
    sp3.timeSystem = std::string(read.timeScale.name);
    sp3.timeScaleNote = read.timeScaleNote;
    sp3.epochLines = read.epochs.size();
    for (const orbitlib::Sp3Epoch& epoch : read.epochs) {
        if (!epoch.position) continue;
        if (epoch.position->missing) {
            ++sp3.missing;
            continue;
        }
        sp3.epochs.push_back(epoch.utc);
        sp3.fileEpochs.push_back(orbitlib::EpochLineToMjd(epoch.line).value_or(epoch.utc));
        sp3.positions.push_back(epoch.position->position);
        sp3.lines.push_back(epoch.position->lineNumber);
    }
    return sp3;
}

Observations ObservationsOf(const Sp3File& sp3, const orbitlib::EarthOrientation* erp) {
    Observations observations;
    observations.epochs = sp3.epochs;
    observations.positions = sp3.positions;
    const orbitlib::EarthOrientation none;
    for (const Mjd t : sp3.epochs) {
        const orbitlib::OrientationValues v = orbitlib::EarthOrientationAt(erp ? *erp : none, t);
        observations.poleX.push_back(v.xp);
        observations.poleY.push_back(v.yp);
        observations.ut1MinusUtc.push_back(v.ut1MinusUtc);
    }
    return observations;
}

ElementSet ReadElementsAsRead(const std::string& fileName, const std::string& pattern) {
    ScratchDirectory scratch;
    const std::string name = scratch.Link(fileName, "t");
    ElementSet set{};
    scratch.Run([&] { orbitlib::ReadInitialOrbit(name, pattern, set, scratch.Out()); });
    return set;
}

ElementSet ElementsOfCrsState(Mjd epoch, const Vector3& position, const Vector3& velocity) {
    const orbitlib::PositionVelocity ofDate = orbitlib::CrsToTrueOfDate(epoch, position, velocity);
    return orbitlib::StateToElements(epoch, ofDate.position, ofDate.velocity);
}

// The models of the module, in one place: a name and the force model it
// stands for on the run's speed machinery.
std::vector<std::string> ModelNames() {
    return {orbitlib::ModelKindName(orbitlib::ModelKind::Classic), orbitlib::ModelKindName(orbitlib::ModelKind::Precise)};
}

void CheckModelName(const std::string& model) {
    for (const std::string& name : ModelNames())
        if (name == model) return;
    std::string known;
    for (const std::string& name : ModelNames()) known += (known.empty() ? "'" : ", '") + name + "'";
    throw std::invalid_argument("unknown model '" + model + "': the models are " + known);
}

namespace {

orbitlib::ModelKind KindOf(const std::string& model) {
    CheckModelName(model);
    return model == orbitlib::ModelKindName(orbitlib::ModelKind::Precise) ? orbitlib::ModelKind::Precise
                                                                           : orbitlib::ModelKind::Classic;
}

// The force model of a fit, as the programs' stages make it: classic with
// its ReflectionCoefficient, precise with the orientation table and its
// empirical coefficients.
orbitlib::ForceModel MakeModel(const FitOutcome& fit) {
    return fit.speed->Model(orbitlib::RecipeOf(fit.kind), *fit.field, fit.forceValues, fit.orientation);
}

}  // namespace

std::shared_ptr<const orbitlib::EarthOrientation> MergedOrientation(const std::vector<std::string>& erpFiles) {
    ScratchDirectory scratch;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < erpFiles.size(); ++i)
        names.push_back(scratch.Link(erpFiles[i], std::string("e").append(std::to_string(i + 1))));
    std::shared_ptr<const orbitlib::EarthOrientation> merged;
    scratch.Run([&] { merged = orbitapp::MergedEarthOrientation(names); });
    return merged;
}

FitOutcome Fit(const Observations& observations, const ElementSet& initialElements, const std::string& model,
               const orbitlib::RunOptions& options, std::shared_ptr<const orbitlib::EarthOrientation> orientation) {
    FitOutcome outcome;
    outcome.model = model;
    outcome.kind = KindOf(model);
    outcome.orientation = std::move(orientation);
    outcome.options = options;
    outcome.speed = std::make_shared<orbitlib::SpeedMachinery>(options);
    outcome.field = std::make_shared<const orbitlib::GravityField>(orbitlib::LoadGravityField());

    orbitlib::ObservationSet records = observations.Records();
    orbitlib::ForceModel forces = MakeModel(outcome);
    ElementSet initial = initialElements;
    ElementSet improved{};
    FiguresObserver observer(outcome.iterations, outcome.kind);
    const orbitlib::FitResult result =
        orbitlib::ImproveOrbit(initial, improved, forces, records, observer, &outcome.speed->Workers());

    outcome.fitEpoch = result.fitEpoch;
    outcome.initialElements = initial;
    outcome.improvedElements = improved;
    outcome.position = result.position;
    outcome.velocity = result.velocity;
    outcome.forceValues = forces.Values();
    const orbitlib::CorrectionVector& sigma = result.lastSolution.standardDeviations;
    outcome.sigma.assign(sigma.e.begin(), sigma.e.begin() + sigma.Count());
    outcome.failure = orbitlib::FitFailureText(orbitlib::FitFailure(result.rmsAfter));
    for (std::size_t i = 0; i < result.lastSolution.table.size(); ++i) {
        outcome.residualEpochs.push_back(records.records[i].Epoch);
        outcome.residualsBefore.push_back(result.lastSolution.table[i].before);
        outcome.residualsAfter.push_back(result.lastSolution.table[i].after);
    }
    return outcome;
}

Prediction Predict(const FitOutcome& fit, const std::vector<Mjd>& epochs, const std::vector<Real>& poleX,
                   const std::vector<Real>& poleY, const std::vector<Real>& ut1MinusUtc) {
    const orbitlib::ForceModel model = MakeModel(fit);
    const Mjd t0 = fit.improvedElements.epoch;
    const orbitlib::PositionVelocity start = orbitapp::ImprovedStartState(fit.improvedElements);
    orbitlib::Propagation<orbitlib::ForceModel> propagation(model, t0, start.position, start.velocity);

    Prediction prediction;
    prediction.epochs = epochs;
    Mjd previous = t0;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const Mjd t = epochs[i];
        if (t < t0)
            throw orbitlib::OrbitDomainError("epoch " + Show(t) + " (index " + std::to_string(i) +
                                             ") precedes the fit epoch " + Show(t0) +
                                             ": the prediction only runs forward from the fit epoch");
        if (t < previous)
            throw orbitlib::OrbitDomainError("epoch " + Show(t) + " (index " + std::to_string(i) +
                                             ") is earlier than the epoch " + Show(previous) +
                                             " before it: the epochs must be in time order");
        previous = t;
        const orbitlib::PositionVelocity crs = propagation.StateAt(t);
        const orbitlib::PositionVelocity trs =
            orbitlib::CrsToTrsState(t, poleX[i] * orbitlib::ArcsecondToRadian, poleY[i] * orbitlib::ArcsecondToRadian,
                                    ut1MinusUtc[i], crs);
        prediction.crsPosition.push_back(crs.position);
        prediction.crsVelocity.push_back(crs.velocity);
        prediction.trsPosition.push_back(trs.position);
        prediction.trsVelocity.push_back(trs.velocity);
    }
    return prediction;
}

Comparison Compare(const FitOutcome& fit, const Observations& observations) {
    observations.Check();
    Comparison comparison;
    comparison.prediction =
        Predict(fit, observations.epochs, observations.poleX, observations.poleY, observations.ut1MinusUtc);
    const Prediction& p = comparison.prediction;
    for (std::size_t i = 0; i < observations.epochs.size(); ++i) {
        const Vector3& predicted = p.trsPosition[i];
        const Vector3& observed = observations.positions[i];
        Vector3 d;
        for (int k = 1; k <= 3; ++k) d(k) = (predicted(k) - observed(k)) * orbitlib::MetresPerKilometre;
        comparison.differences.push_back(d);
        // As kovarin splits its comparison: the TRS difference rotated back
        // to the CRS, along the predicted CRS state.
        const orbitlib::Matrix3 toTrs =
            orbitlib::CrsToTrsMatrixWithPole(observations.epochs[i], observations.poleX[i] * orbitlib::ArcsecondToRadian,
                                             observations.poleY[i] * orbitlib::ArcsecondToRadian,
                                             observations.ut1MinusUtc[i])
                .matrix;
        const Vector3 difference = orbitlib::MetresPerKilometre *
                                   orbitlib::MatrixTimesVector(orbitlib::Transpose(toTrs), predicted - observed);
        comparison.rac.push_back(orbitlib::RadialAlongCross(p.crsPosition[i], p.crsVelocity[i], difference));
    }
    return comparison;
}

}  // namespace orbitpy
