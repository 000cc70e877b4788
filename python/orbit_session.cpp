#include "python/orbit_session.h"

#include <cstdlib>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/determination/positions_start.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/sp3_positions.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/twoline/two_line.h"

namespace orbitpy {

namespace {

// kovarin's initial orbit from a file of sets, or from text in memory.
TwoLineSet ReadWithConversion(orbitlib::TextReader& reader, const std::string& pattern) {
    TwoLineSet set;
    set.name = pattern;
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
    orbitlib::ReadInitialOrbit(reader, pattern, set.elements, conversion);
    return set;
}

orbitlib::ModelKind KindOf(const std::string& model) {
    CheckModelName(model);
    for (const orbitlib::RecipeRow& row : orbitlib::ModelRecipes)
        if (model == row.recipe.name) return row.kind;
    return orbitlib::ModelKind::Classic;
}

}  // namespace

Real PoleFromArcseconds(Real arcseconds) { return arcseconds * orbitlib::ArcsecondToRadian; }
Real PoleInArcseconds(Real radians) { return radians / orbitlib::ArcsecondToRadian; }

Observations ObservationsFromSp3(const std::string& pattern,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    if (files.empty()) throw std::invalid_argument("no SP3 file given");
    Observations observations;
    for (const auto& [sp3, erp] : files) {
        const orbitlib::EarthOrientation table = erp.empty() ? orbitlib::EarthOrientation{} : ReadErp(erp);
        orbitlib::TextReader reader(sp3);
        const orbitlib::Observations read = orbitlib::ReadSp3Observations(reader, pattern, table);
        reader.Close();
        observations.values.insert(observations.values.end(), read.begin(), read.end());
    }
    if (observations.values.empty())
        throw orbitlib::IoError("read", files.front().first, 0,
                                "no position of the object: no line of the SP3 files holds the pattern '" + pattern +
                                    "'",
                                orbitlib::IoReadPastEnd);
    return observations;
}

TwoLineSet ReadTwoLineSet(const std::string& fileName, const std::string& pattern) {
    orbitlib::TextReader reader(fileName);
    TwoLineSet set = ReadWithConversion(reader, pattern);
    reader.Close();
    return set;
}

TwoLineSet MakeTwoLineSet(const std::string& line1, const std::string& line2) {
    for (const std::string* line : {&line1, &line2})
        if (line->find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("a line of a two-line set holds a line break");
    std::istringstream text("two-line set\n" + line1 + "\n" + line2 + "\n");
    orbitlib::TextReader reader(text, "two-line set");
    TwoLineSet set = ReadWithConversion(reader, "two-line set");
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
    const orbitlib::EarthOrientation none;
    for (std::size_t i = 0; i < sp3.epochs.size(); ++i) {
        const orbitlib::OrientationValues v = orbitlib::EarthOrientationAt(erp ? *erp : none, sp3.epochs[i]);
        observations.values.push_back(orbitlib::Observation{
            sp3.epochs[i], sp3.positions[i], {v.xp, v.yp, v.ut1MinusUtc}});
    }
    return observations;
}

ElementSet ReadElementsAsRead(const std::string& fileName, const std::string& pattern) {
    orbitlib::TextReader reader(fileName);
    ElementSet set{};
    orbitlib::ReadInitialOrbit(reader, pattern, set);
    reader.Close();
    return set;
}

ElementSet ElementsOfCrsState(Mjd utc, const Vector3& position, const Vector3& velocity) {
    const orbitlib::PositionVelocity ofDate = orbitlib::CrsToTrueOfDate(utc, position, velocity);
    return orbitlib::StateToElements(utc, ofDate.position, ofDate.velocity);
}

ElementSet ElementsFromPositions(const Observations& observations, const std::string& model) {
    orbitlib::ModelDescription description;
    description.kind = KindOf(model);
    return orbitlib::StartFromPositions(orbitlib::ValuesForModel(description, observations.values)).elements;
}

std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    for (const orbitlib::RecipeRow& row : orbitlib::ModelRecipes) names.emplace_back(row.recipe.name);
    return names;
}

void CheckModelName(const std::string& model) {
    for (const std::string& name : ModelNames())
        if (name == model) return;
    std::string known;
    for (const std::string& name : ModelNames()) known += (known.empty() ? "'" : ", '") + name + "'";
    throw std::invalid_argument("unknown model '" + model + "': the models are " + known);
}

std::shared_ptr<const orbitlib::EarthOrientation> MergedOrientation(
    const std::vector<orbitlib::EarthOrientation>& tables) {
    return std::make_shared<const orbitlib::EarthOrientation>(orbitlib::MergeEarthOrientation(tables));
}

orbitlib::EarthOrientation OrientationOfObservations(const Observations& observations) {
    orbitlib::EarthOrientation table;
    table.file = "the observations";
    for (const orbitlib::Observation& o : observations.values) {
        if (!table.lines.empty() && !(o.utc > table.lines.back().referenceDate)) continue;
        orbitlib::EarthOrientationLine line;
        line.referenceDate = o.utc;
        line.xp = o.orientation.xp;
        line.yp = o.orientation.yp;
        line.ut1MinusUtc = o.orientation.ut1MinusUtc;
        table.lines.push_back(line);
        table.fileLines.push_back(0);
    }
    // The excess length of day of each line: minus the rate of UT1 - TAI
    // (UT1 - UTC without its leap seconds) to the next epoch, the last line
    // that of the line before it, so that the values carried beyond the
    // ends follow the rate of the observations.
    const auto ut1MinusTai = [](const orbitlib::EarthOrientationLine& line) {
        return line.ut1MinusUtc - orbitlib::TaiMinusUtcSeconds(line.referenceDate);
    };
    for (std::size_t i = 0; i + 1 < table.lines.size(); ++i) {
        const orbitlib::EarthOrientationLine& next = table.lines[i + 1];
        table.lines[i].lengthOfDay =
            -(ut1MinusTai(next) - ut1MinusTai(table.lines[i])) / (next.referenceDate - table.lines[i].referenceDate);
    }
    if (table.lines.size() > 1) table.lines.back().lengthOfDay = table.lines[table.lines.size() - 2].lengthOfDay;
    table.found = !table.lines.empty();
    return table;
}

namespace {

// The outcome's figures from the library's result.
void FillOutcome(FitOutcome& outcome) {
    const orbitlib::OrbitDetermination& d = *outcome.determination;
    outcome.fitEpoch = d.FitEpoch();
    outcome.initialElements = d.InitialElements();
    outcome.improvedElements = d.ImprovedElements();
    outcome.improved = d.Improved();
    outcome.sigma = d.Deviations();
    outcome.failure = orbitlib::FitFailureText(d.Failure());
    outcome.warnings = orbitlib::UndeterminedWarnings(d.Undetermined());
    outcome.dragWarning = d.DragWarning();
    for (const orbitlib::IterationFigures& f : d.Iterations()) {
        IterationFigures figures;
        static_cast<orbitlib::IterationFigures&>(figures) = f;
        figures.kind = outcome.kind;
        figures.epoch = d.FitEpoch();
        outcome.iterations.push_back(figures);
    }
    const orbitlib::FitResult& fit = d.Fit();
    outcome.untilConverged = fit.options.untilConverged;
    outcome.converged = fit.converged;
    outcome.pointsUsed = fit.pointsUsed;
    outcome.edited = fit.edited;
    for (std::size_t i = 0; i < fit.lastSolution.table.size() && i < fit.observationEpochs.size(); ++i) {
        outcome.residualEpochs.push_back(fit.observationEpochs[i]);
        outcome.residualsBefore.push_back(fit.lastSolution.table[i].before);
        outcome.residualsAfter.push_back(fit.lastSolution.table[i].after);
    }
    const orbitlib::RealMatrix& x = fit.lastSolution.unitCovariance;
    for (int i = 1; i <= x.Rows(); ++i)
        for (int j = 1; j <= x.Columns(); ++j) outcome.unitCovariance.push_back(x(i, j));
    outcome.covarianceRms = fit.lastSolution.rmsAfter;
}

// The deviations' passes carried to the epochs (as the prediction will give
// them) on the fit's helper threads while the prediction runs.
std::unique_ptr<orbitlib::DeviationPositions> DeviationsAhead(const FitOutcome& fit,
                                                              const std::vector<orbitlib::OrientedEpoch>& epochs) {
    std::vector<Mjd> utc;
    utc.reserve(epochs.size());
    for (const orbitlib::OrientedEpoch& e : epochs) utc.push_back(e.utc);
    return std::make_unique<orbitlib::DeviationPositions>(*fit.determination, utc);
}

// The deviations of the prediction's positions, when the fit holds its
// covariance.
void AddSigmas(const FitOutcome& fit, Prediction& p, orbitlib::DeviationPositions* ahead) {
    std::vector<orbitlib::PositionVelocity> states;
    for (std::size_t i = 0; i < p.epochs.size(); ++i) states.push_back({p.crsPosition[i], p.crsVelocity[i]});
    for (const orbitlib::PositionSigma& s : orbitlib::PositionSigmas(*fit.determination, p.epochs, states, ahead)) {
        p.sigmaRac.push_back(s.predicted.rac);
        p.sigma3d.push_back(s.predicted.total);
        p.formalSigmaRac.push_back(s.formal.rac);
        p.formalSigma3d.push_back(s.formal.total);
    }
}

}  // namespace

FitOutcome Fit(const Observations& observations, const ElementSet& initialElements, const std::string& model,
               const orbitlib::RunOptions& options, std::shared_ptr<const orbitlib::EarthOrientation> orientation,
               orbitlib::FitObserver* observer) {
    FitOutcome outcome;
    outcome.model = model;
    outcome.kind = KindOf(model);
    outcome.options = options;
    orbitlib::ModelDescription description;
    description.kind = outcome.kind;
    if (orbitlib::RecipeOf(outcome.kind).environment->usesOrientation) description.orientation = std::move(orientation);
    outcome.determination = orbitlib::DetermineOrbit(observations.values, initialElements, description,
                                                     std::make_shared<orbitlib::SpeedMachinery>(options), observer);
    FillOutcome(outcome);
    // A prediction after the fit seldom asks for an epoch before its last
    // observation: the stretch up to it is integrated meanwhile.
    if (!outcome.determination->FittedObservations().empty()) {
        outcome.headStart = std::make_shared<HeadStartSlot>();
        outcome.headStart->Start(*outcome.determination, outcome.determination->FittedObservations().back().utc);
    }
    return outcome;
}

void HeadStartSlot::Start(const orbitlib::OrbitDetermination& determination, Mjd untilUtc) {
    std::lock_guard<std::mutex> lock(mutex_);
    headStart_ = std::make_unique<orbitlib::PredictionHeadStart>(determination, untilUtc);
}

std::unique_ptr<orbitlib::PredictionHeadStart> HeadStartSlot::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(headStart_);
}

int ProgramThreadCount() { return orbitlib::ParseRunOptions(std::getenv("ORBIT_THREADS"), nullptr).threads; }

void RebuildDetermination(FitOutcome& outcome, std::shared_ptr<const orbitlib::EarthOrientation> orientation) {
    auto data = std::make_shared<orbitlib::OrbitDetermination::Data>();
    data->model.kind = outcome.kind;
    if (orbitlib::RecipeOf(outcome.kind).environment->usesOrientation)
        data->model.orientation = orientation ? std::move(orientation) : std::make_shared<const orbitlib::EarthOrientation>();
    data->initialElements = outcome.initialElements;
    data->improvedElements = outcome.improvedElements;
    data->fit.fitEpoch = outcome.fitEpoch;
    data->fit.iterationNumber = static_cast<int>(outcome.iterations.size());
    data->fit.position = outcome.improved.position;
    data->fit.velocity = outcome.improved.velocity;
    data->fit.parameters = outcome.improved;
    data->fit.observationEpochs = outcome.residualEpochs;
    // What the deviations of predicted positions need of the last solution.
    const int m = static_cast<int>(orbitlib::ParametersOf(outcome.kind).size());
    if (outcome.unitCovariance.size() == static_cast<std::size_t>(m) * static_cast<std::size_t>(m)) {
        orbitlib::RealMatrix x(m, m);
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= m; ++j) x(i, j) = outcome.unitCovariance[static_cast<std::size_t>((i - 1) * m + (j - 1))];
        data->fit.lastSolution.unitCovariance = x;
    }
    data->fit.lastSolution.corrections.parameters = orbitlib::ParametersOf(outcome.kind);
    data->fit.lastSolution.rmsAfter = outcome.covarianceRms;
    for (std::size_t i = 0; i < outcome.residualsAfter.size(); ++i) {
        orbitlib::ResidualRow row;
        row.before = i < outcome.residualsBefore.size() ? outcome.residualsBefore[i] : Vector3();
        row.after = outcome.residualsAfter[i];
        data->fit.lastSolution.table.push_back(row);
    }
    data->speed = std::make_shared<orbitlib::SpeedMachinery>(outcome.options);
    data->field = std::make_shared<const orbitlib::GravityField>(orbitlib::LoadGravityField());
    outcome.determination.emplace(std::move(data));
}

namespace {

// The head start of the fit for this prediction, if still unused.
std::unique_ptr<orbitlib::PredictionHeadStart> HeadStartOf(const FitOutcome& fit) {
    return fit.headStart ? fit.headStart->Take() : nullptr;
}

// One epoch of a prediction: its CRS and TRS state.
void Append(Prediction& prediction, orbitlib::Mjd utc, const orbitlib::PositionVelocity& crs,
            const orbitlib::PositionVelocity& trs) {
    prediction.epochs.push_back(utc);
    prediction.crsPosition.push_back(crs.position);
    prediction.crsVelocity.push_back(crs.velocity);
    prediction.trsPosition.push_back(trs.position);
    prediction.trsVelocity.push_back(trs.velocity);
}

}  // namespace

Prediction Predict(const FitOutcome& fit, const std::vector<orbitlib::OrientedEpoch>& epochs) {
    Prediction prediction;
    const std::unique_ptr<orbitlib::PredictionHeadStart> headStart = HeadStartOf(fit);
    orbitlib::PredictionOptions options;
    options.terrestrialVelocity = true;
    options.headStart = headStart.get();
    const auto ahead = DeviationsAhead(fit, epochs);
    orbitlib::PredictOrbit(*fit.determination, epochs, options,
                           [&](const orbitlib::PredictedState& s, const orbitlib::AlsoAtState*) {
                               Append(prediction, s.utc, s.crs, s.trs);
                           });
    AddSigmas(fit, prediction, ahead.get());
    return prediction;
}

Prediction Table(const FitOutcome& fit, const std::vector<orbitlib::OrientedEpoch>& epochs) {
    Prediction prediction;
    const std::unique_ptr<orbitlib::PredictionHeadStart> headStart = HeadStartOf(fit);
    orbitlib::PredictionOptions options;
    options.headStart = headStart.get();
    const auto ahead = DeviationsAhead(fit, epochs);
    orbitlib::TableOrbit(*fit.determination, epochs, {}, options,
                         [&](const orbitlib::PredictedState&, const orbitlib::AlsoAtState& point) {
                             Append(prediction, point.utc, point.crs, point.trs);
                         });
    AddSigmas(fit, prediction, ahead.get());
    return prediction;
}

Comparison Compare(const FitOutcome& fit, const Observations& observations) {
    observations.Check();
    Comparison comparison;
    const std::unique_ptr<orbitlib::PredictionHeadStart> headStart = HeadStartOf(fit);
    orbitlib::PredictionOptions options;
    options.headStart = headStart.get();
    options.knownRotations = fit.determination->Fit().rotations.get();
    options.terrestrialVelocity = true;
    std::vector<orbitlib::OrientedEpoch> epochs;
    for (const orbitlib::Observation& o : orbitlib::ValuesForModel(fit.determination->Model(), observations.values))
        epochs.push_back(o.Epoch());
    const auto ahead = DeviationsAhead(fit, epochs);
    orbitlib::CompareOrbit(*fit.determination, observations.values, options, [&](const orbitlib::ComparedPosition& c) {
        Append(comparison.prediction, c.utc, c.crs, {c.predicted, c.trs.velocity});
        comparison.differences.push_back(c.difference);
        comparison.rac.push_back(c.radialAlongCross);
    });
    AddSigmas(fit, comparison.prediction, ahead.get());
    return comparison;
}

}  // namespace orbitpy
