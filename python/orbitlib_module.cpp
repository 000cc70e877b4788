// The Python module orbitlib: the readers, the fit and the propagation of
// kovarin and tessoma as functions on numpy arrays and small value objects.
// The work itself is in orbit_session (C++ alone); this file converts the
// values, turns the library's errors into Python exceptions and releases
// the interpreter lock around the fit and the propagation.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/fit/parameters.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/merged_sp3.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/speed/run_options.h"
#include "python/convert.h"
#include "python/orbit_session.h"
#include "python/pickling.h"

namespace py = pybind11;
using namespace orbitpy;

namespace {

const char* const ModuleDoc = R"doc(Orbit determination of one Earth satellite from SP3 positions.

The fit and the prediction of the programs kovarin and tessoma, on values:
the same library calls, the same numbers to the last bit.

Units, frames and time
    Positions in km, velocities in km/s, residuals and differences in m.
    CRS: the mean equator and equinox of J2000.  TRS: the terrestrial frame
    of the SP3 files (with polar motion); a TRS velocity is relative to the
    rotating Earth.  Element sets: angles in degrees, mean motion in
    revolutions per day, its rate in revolutions per day^2.
    Every epoch is UTC, given as a Modified Julian Date in numpy.longdouble,
    the 80-bit extended real of x86-64 (its last bit is about 0.5 ns at
    today's dates): keep it in longdouble where the bits matter (a float
    keeps only about a microsecond).  Attributes named *_datetime give the
    same epochs as numpy.datetime64[ms] for display and plotting (rounded to
    the millisecond).  Arguments that take epochs accept MJD values (any
    real dtype) or datetime64 values.

A session (the shared case E11 of 2012-11-01)
    import orbitlib
    tle = orbitlib.read_two_line_set("tle_gnss_121101.txt", "E11")
    obs = orbitlib.read_observations("PE11", [("tum17124.sp3", "igs17127.erp")])
    fit = orbitlib.fit(obs, tle)                  # or model="precise", erp=[...]
    fit = orbitlib.fit(obs)                       # the start from the positions alone
    fit.rms                                       # m, after each iteration
    fit.parameters["ReflectionCoefficient"]       # value and formal sigma
    later = orbitlib.read_observations("PE11", [("tum17125.sp3", "igs17127.erp")])
    diff = fit.compare(later)                     # kovarin's comparison
    diff.differences, diff.rac                    # m: TRS X, Y, Z; R, A, C
    table = fit.propagate(epochs, erp=orbitlib.read_erp("igs17127.erp"))
    lines = orbitlib.sp3_lines(table, "E11", "IGb08")  # tessoma.sp3's text
    orbitlib.write_lines("day.sp3", orbitlib.merge_sp3([{"vehicle": "E11", "lines": lines}]))

Errors
    IoError (an OSError): a file operation or a numeric read failed; .code
    is the programs' I/O error code (2 file not found, 106 invalid numeric
    format, ...).  OrbitDomainError (a ValueError): an orbit or epoch outside
    the domain of the models.  FitFailedError (a RuntimeError): the fit ran
    but plainly failed; .result holds it.  The messages are the programs'
    one-line messages, with "orbitlib" as the program name.  Arguments of
    the wrong shape or kind raise ValueError or TypeError.

Threads
    fit() and the propagation release the interpreter lock while they
    compute: fits in several Python threads run side by side.  Ctrl-C
    (SIGINT) stops a fit at its next iteration with KeyboardInterrupt.

Pickle
    Observations, ElementSet, TwoLineSet, State, ErpTable, FitResult,
    Prediction and Comparison pickle and unpickle to equal values, every
    80-bit real to the bit, so a process pool or a cluster scheduler can
    carry them; a FitResult loaded in another process propagates and
    compares to the same bits.  As with any pickle, never load one from a
    source you do not trust: unpickling can run code.
)doc";

PyObject* IoErrorType = nullptr;
PyObject* OrbitDomainErrorType = nullptr;
PyObject* FitFailedErrorType = nullptr;
PyObject* OrbitWarningType = nullptr;

void RaiseIoError(const orbitlib::IoError& e) {
    py::object error = py::reinterpret_borrow<py::object>(IoErrorType)(orbitlib::DescribeFailure("orbitlib", e));
    error.attr("code") = e.Code();
    error.attr("operation") = e.Operation();
    error.attr("file") = e.File();
    error.attr("line") = e.Line();
    error.attr("reason") = e.Reason();
    PyErr_SetObject(IoErrorType, error.ptr());
}

void RaiseOrbitDomainError(const orbitlib::OrbitDomainError& e) {
    const std::string message = std::string("orbitlib: orbit outside the domain of the models: ") + e.what();
    py::object error = py::reinterpret_borrow<py::object>(OrbitDomainErrorType)(message);
    error.attr("reason") = std::string(e.what());
    PyErr_SetObject(OrbitDomainErrorType, error.ptr());
}

PyObject* NewException(py::module_& m, const char* name, const char* doc, PyObject* base) {
    const std::string qualified = std::string("orbitlib.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    m.attr(name) = py::reinterpret_borrow<py::object>(type);
    return type;  // the module keeps a reference as long as the process runs
}

// The initial orbit of a fit: a two-line set (kovarin's elements), an
// element set (used as given) or a CRS state.
ElementSet InitialElements(py::object initial) {
    if (py::isinstance<TwoLineSet>(initial)) return py::cast<const TwoLineSet&>(initial).elements;
    if (py::isinstance<ElementSet>(initial)) return py::cast<ElementSet>(initial);
    if (py::isinstance<State>(initial)) {
        const State& s = py::cast<const State&>(initial);
        return ElementsOfCrsState(s.epoch, s.position, s.velocity);
    }
    throw py::type_error("the initial orbit must be a TwoLineSet, an ElementSet or a State");
}

// The UTC epochs with their pole (arcseconds, converted to the library's
// radians once, here) and UT1 - UTC (s).
std::vector<orbitlib::OrientedEpoch> OrientedEpochs(const std::vector<Mjd>& epochs, const std::vector<Real>& poleX,
                                                    const std::vector<Real>& poleY, const std::vector<Real>& ut1) {
    std::vector<orbitlib::OrientedEpoch> oriented;
    for (std::size_t i = 0; i < epochs.size(); ++i)
        oriented.push_back({epochs[i], {PoleFromArcseconds(poleX[i]), PoleFromArcseconds(poleY[i]), ut1[i]}});
    return oriented;
}

Observations MakeObservations(py::object epochs, py::object positions, py::object poleX, py::object poleY,
                              py::object ut1MinusUtc) {
    const std::vector<Mjd> t = EpochsArgument(epochs, "epochs");
    const std::size_t n = t.size();
    const std::vector<Vector3> p = VectorsArgument(positions, n, "positions");
    const std::vector<orbitlib::OrientedEpoch> oriented =
        OrientedEpochs(t, RealsArgument(poleX, n, "pole_x"), RealsArgument(poleY, n, "pole_y"),
                       RealsArgument(ut1MinusUtc, n, "ut1_utc"));
    Observations o;
    for (std::size_t i = 0; i < n; ++i) o.values.push_back({oriented[i].utc, p[i], oriented[i].orientation});
    o.Check();
    return o;
}

// The interpreter's signals looked at between the steps of a fit, which
// runs without the interpreter lock: at the start of each iteration and
// after each correction the lock is taken for a moment, and a pending
// signal whose handler raises (Ctrl-C: KeyboardInterrupt) stops the fit
// with that exception.
class SignalCheckpoints : public orbitlib::FitObserver {
public:
    void StartingElements(const ElementSet&) override { Check(); }
    void IterationStarted(int) override { Check(); }
    void Corrected(const orbitlib::IterationResult&) override { Check(); }

private:
    static void Check() {
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
};

// Every result of the module is a numpy array, and numpy takes longer to
// load (some 0.08 s) than the interpreter and this module together: where a
// script has not loaded it yet, fit() loads it on a thread of its own while
// the fit runs without the interpreter lock, and waits for that thread
// before it returns (also when the fit fails), so that the caller's code
// never runs beside a half-loaded numpy.
class NumpyLoadedBeside {
public:
    NumpyLoadedBeside() {
        if (py::module_::import("sys").attr("modules").contains("numpy")) return;
        thread_ = py::module_::import("threading")
                      .attr("Thread")(py::arg("target") = py::module_::import("importlib").attr("import_module"),
                                      py::arg("args") = py::make_tuple("numpy"), py::arg("name") = "orbitlib: numpy");
        thread_.attr("start")();
    }
    // Waits for the thread (an interrupt while waiting raises here).
    void Wait() {
        if (thread_.is_none()) return;
        py::object thread = thread_;
        thread_ = py::none();
        thread.attr("join")();
    }
    // The fit failed: the thread is waited for on the way out; an interrupt
    // while waiting leaves it to end on its own.
    ~NumpyLoadedBeside() {
        try {
            Wait();
        } catch (const py::error_already_set&) {
        }
    }
    NumpyLoadedBeside(const NumpyLoadedBeside&) = delete;
    NumpyLoadedBeside& operator=(const NumpyLoadedBeside&) = delete;

private:
    py::object thread_ = py::none();
};

// One column of the observations.
template <class Get>
std::vector<Real> Column(const Observations& o, Get get) {
    std::vector<Real> v;
    v.reserve(o.values.size());
    for (const orbitlib::Observation& x : o.values) v.push_back(get(x));
    return v;
}

// The pickle of a value type: its bytes (Saved) with the tag of the module,
// and back (Restored).
template <class T>
auto Pickled() {
    return py::pickle([](const T& value) { return py::make_tuple(py::bytes(Saved(value))); },
                      [](const py::tuple& state) {
                          if (state.size() != 1) throw std::invalid_argument("not a pickle of this module");
                          return Restored<T>(py::cast<std::string>(state[0]));
                      });
}
template <class T>
auto PickledShared() {
    return py::pickle([](const T& value) { return py::make_tuple(py::bytes(Saved(value))); },
                      [](const py::tuple& state) {
                          if (state.size() != 1) throw std::invalid_argument("not a pickle of this module");
                          return std::make_shared<T>(Restored<T>(py::cast<std::string>(state[0])));
                      });
}

// A parameter of the fit with its formal standard deviation.
struct Parameter {
    std::string name, unit;
    Real value = 0.0L, sigma = 0.0L;
};

std::vector<Parameter> Parameters(const FitOutcome& f) {
    std::vector<Parameter> list;
    const orbitlib::ParameterList parameters = orbitlib::ParametersOf(f.kind);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const orbitlib::EstimatedParameter& p = parameters[i];
        list.push_back({std::string(p.name), std::string(p.unit), orbitlib::ParameterValue(p, f.improved),
                        i < f.sigma.size() ? f.sigma[i] : 0.0L});
    }
    return list;
}

py::dict CorrectionsByName(orbitlib::ModelKind kind, const std::vector<Real>& corrections) {
    py::dict d;
    const orbitlib::ParameterList parameters = orbitlib::ParametersOf(kind);
    for (std::size_t i = 0; i < parameters.size() && i < corrections.size(); ++i)
        d[py::str(std::string(parameters[i].name))] = LongDouble(corrections[i]);
    return d;
}

std::string ElementsRepr(const ElementSet& e) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "ElementSet(epoch=%.10Lf, eccentricity=%.10Lf, inclination=%.10Lf, node=%.10Lf, perigee=%.10Lf, "
                  "mean_anomaly=%.10Lf, mean_motion=%.10Lf, mean_motion_rate=%.3Le)",
                  e.epoch, e.eccentricity, e.inclination, e.node, e.perigee, e.meanAnomaly, e.meanMotion,
                  e.meanMotionRate);
    return buffer;
}

#define ORBIT_REAL_PROPERTY(cls, Type, name, member, doc)                                              \
    cls.def_property(                                                                                   \
        name, [](const Type& self) { return LongDouble(self.member); },                                 \
        [](Type& self, py::object value) { self.member = ToReal(value, name); }, doc)

void BindValues(py::module_& m) {
    py::class_<ElementSet> elements(m, "ElementSet", R"doc(Mean elements of the intermediate orbit (of two fixed centres).

ElementSet(epoch, eccentricity, inclination, node, perigee, mean_anomaly,
mean_motion, mean_motion_rate=0)

epoch: UTC MJD (numpy.longdouble); angles in degrees; mean_motion in
revolutions per day, mean_motion_rate in revolutions per day^2.  Every
attribute is a numpy.longdouble.  As the initial orbit of fit() an element
set is used as given (tessoma's way); ElementsToState carries it to the fit
epoch.)doc");
    elements.def(py::init([](py::object epoch, py::object e, py::object i, py::object node, py::object perigee,
                             py::object m0, py::object n, py::object ndot) {
                     ElementSet s{};
                     s.epoch = ToReal(epoch, "epoch");
                     s.eccentricity = ToReal(e, "eccentricity");
                     s.inclination = ToReal(i, "inclination");
                     s.node = ToReal(node, "node");
                     s.perigee = ToReal(perigee, "perigee");
                     s.meanAnomaly = ToReal(m0, "mean_anomaly");
                     s.meanMotion = ToReal(n, "mean_motion");
                     s.meanMotionRate = ToReal(ndot, "mean_motion_rate");
                     return s;
                 }),
                 py::arg("epoch"), py::arg("eccentricity"), py::arg("inclination"), py::arg("node"),
                 py::arg("perigee"), py::arg("mean_anomaly"), py::arg("mean_motion"),
                 py::arg("mean_motion_rate") = 0.0, "An element set from its values (see the class).");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "epoch", epoch, "Epoch, UTC MJD (numpy.longdouble).");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "eccentricity", eccentricity, "Eccentricity e.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "inclination", inclination, "Inclination i, degrees.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "node", node, "Right ascension of the ascending node, degrees.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "perigee", perigee, "Argument of perigee, degrees.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "mean_anomaly", meanAnomaly, "Mean anomaly M, degrees.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "mean_motion", meanMotion, "Mean motion n, revolutions per day.");
    ORBIT_REAL_PROPERTY(elements, ElementSet, "mean_motion_rate", meanMotionRate,
                        "First derivative of the mean motion, revolutions per day^2.");
    elements.def("__repr__", &ElementsRepr, "The values with 10 decimals.");
    elements.def(py::self == py::self, "Equal when every value is equal, bit for bit.");
    elements.def(Pickled<ElementSet>());

    py::class_<State> state(m, "State", R"doc(A position and velocity in the CRS at an epoch.

State(epoch, position, velocity): epoch UTC MJD (numpy.longdouble);
position (3,) km and velocity (3,) km/s, CRS (mean equator and equinox of
J2000).  As the initial orbit of fit() it is turned into elements at its
epoch (to the true equator of date, then StateToElements).)doc");
    state.def(py::init([](py::object epoch, py::object position, py::object velocity) {
                  return State{ToReal(epoch, "epoch"), VectorArgument(position, "position"),
                               VectorArgument(velocity, "velocity")};
              }),
              py::arg("epoch"), py::arg("position"), py::arg("velocity"), "A state from its values.");
    state.def_property_readonly("epoch", [](const State& s) { return LongDouble(s.epoch); },
                                "Epoch, UTC MJD (numpy.longdouble).");
    state.def_property_readonly("position", [](const State& s) { return VectorOf(s.position); },
                                "Position (3,), km, CRS (numpy.longdouble).");
    state.def_property_readonly("velocity", [](const State& s) { return VectorOf(s.velocity); },
                                "Velocity (3,), km/s, CRS (numpy.longdouble).");
    state.def_property_readonly("elements",
                                [](const State& s) { return ElementsOfCrsState(s.epoch, s.position, s.velocity); },
                                "The element set of the state at its epoch (ElementSet).");
    state.def("__repr__", [](const State& s) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "State(epoch=%.10Lf, position=[%.6Lf, %.6Lf, %.6Lf] km, velocity=[%.9Lf, %.9Lf, %.9Lf] km/s)",
                      s.epoch, s.position(1), s.position(2), s.position(3), s.velocity(1), s.velocity(2),
                      s.velocity(3));
        return std::string(buffer);
    }, "The values, rounded.");
    state.def(Pickled<State>());

    py::class_<Sp3File> sp3(m, "Sp3File", R"doc(The positions of one object in one SP3 file, as its reader gives them.

read_sp3(file, pattern) -> Sp3File.  Only epochs with a position of the
object count; a position marked missing (X = Y = Z = 0) is none.)doc");
    sp3.def_readonly("file", &Sp3File::file, "The file name.");
    sp3.def_readonly("time_system", &Sp3File::timeSystem, "The time system of the epochs in the file: 'GPS', 'UTC', ...");
    sp3.def_readonly("time_system_note", &Sp3File::timeScaleNote,
                     "The programs' console line on the time system and its conversion to UTC.");
    sp3.def_property_readonly("epochs", [](const Sp3File& f) { return Reals(f.epochs); },
                              "Epochs (n,), UTC MJD (numpy.longdouble), converted from the file's time system.");
    sp3.def_property_readonly("epochs_datetime", [](const Sp3File& f) { return Datetimes(f.epochs); },
                              "Epochs (n,), UTC, numpy.datetime64[ms], for display.");
    sp3.def_property_readonly("file_epochs", [](const Sp3File& f) { return Reals(f.fileEpochs); },
                              "The same epochs as the epoch lines read, MJD on the file's time system (numpy.longdouble; "
                              "whole seconds only).");
    sp3.def_property_readonly("file_epochs_datetime", [](const Sp3File& f) { return Datetimes(f.fileEpochs); },
                              "The epochs on the file's time system, numpy.datetime64[ms], for display.");
    sp3.def_property_readonly("positions", [](const Sp3File& f) { return Vectors(f.positions); },
                              "Positions (n, 3), km, in the terrestrial frame of the file (numpy.longdouble).");
    sp3.def_readonly("lines", &Sp3File::lines, "The line of each position in the file (from 1).");
    sp3.def_readonly("epoch_lines", &Sp3File::epochLines, "The number of epoch lines in the file.");
    sp3.def_readonly("missing", &Sp3File::missing, "The number of positions of the object marked missing.");
    sp3.def("__len__", [](const Sp3File& f) { return f.epochs.size(); }, "Number of positions.");
    sp3.def("__repr__", [](const Sp3File& f) {
        return "Sp3File('" + f.file + "', " + f.timeSystem + ", " + std::to_string(f.epochs.size()) + " positions)";
    }, "The file, its time system and number of positions.");
    m.def("read_sp3", &ReadSp3, py::arg("file"), py::arg("pattern"),
          R"doc(The positions of one object in an SP3 file.

read_sp3(file, pattern) -> Sp3File

pattern: the text of the object's position lines, e.g. "PE11", used as
given (the programs cut a settings line to 20 characters).  The header
gives the time system (versions a and b: GPS); the epochs are converted to
UTC.  Raises IoError (code 100 for a file without an epoch line, 106 for a
damaged header, epoch or position line, or two lines of one epoch with the
pattern).)doc");

    py::class_<Observations> observations(m, "Observations", R"doc(Observed TRS positions of one object, with the Earth orientation of each epoch.

Observations(epochs, positions, pole_x=0, pole_y=0, ut1_utc=0)

epochs: n UTC MJD (longdouble kept whole) or datetime64, in time order;
positions (n, 3) km, TRS; pole_x, pole_y arcseconds and ut1_utc seconds,
n values or one for all.  Values are taken as given; the classic model of
fit() and compare() takes them, as kovarin does, to the decimals of the
programs' scratch file (epochs to 1e-10 day, positions to 1e-6 km, pole to
1e-6 arcsecond, UT1 - UTC to 1e-7 s), the precise model as they are.)doc");
    observations.def(py::init(&MakeObservations), py::arg("epochs"), py::arg("positions"), py::arg("pole_x") = 0.0,
                     py::arg("pole_y") = 0.0, py::arg("ut1_utc") = 0.0, "Observations from arrays (see the class).");
    observations.def("__len__", [](const Observations& o) { return o.Size(); }, "Number of epochs.");
    const auto epochsOf = [](const Observations& o) {
        return Column(o, [](const orbitlib::Observation& x) { return x.utc; });
    };
    observations.def_property_readonly("epochs", [epochsOf](const Observations& o) { return Reals(epochsOf(o)); },
                                       "Epochs (n,), UTC MJD (numpy.longdouble).");
    observations.def_property_readonly("epochs_datetime",
                                       [epochsOf](const Observations& o) { return Datetimes(epochsOf(o)); },
                                       "Epochs (n,), UTC, numpy.datetime64[ms], for display.");
    observations.def_property_readonly("positions", [](const Observations& o) {
        std::vector<Vector3> p;
        for (const orbitlib::Observation& x : o.values) p.push_back(x.position);
        return Vectors(p);
    }, "Positions (n, 3), km, TRS (numpy.longdouble).");
    observations.def_property_readonly("pole_x", [](const Observations& o) {
        return Reals(Column(o, [](const orbitlib::Observation& x) { return PoleInArcseconds(x.orientation.xp); }));
    }, "Pole coordinate xp (n,), arcseconds.");
    observations.def_property_readonly("pole_y", [](const Observations& o) {
        return Reals(Column(o, [](const orbitlib::Observation& x) { return PoleInArcseconds(x.orientation.yp); }));
    }, "Pole coordinate yp (n,), arcseconds.");
    observations.def_property_readonly("ut1_utc", [](const Observations& o) {
        return Reals(Column(o, [](const orbitlib::Observation& x) { return x.orientation.ut1MinusUtc; }));
    }, "UT1 - UTC (n,), seconds.");
    observations.def_property_readonly("fit_epoch", [](const Observations& o) {
        o.Check();
        return LongDouble(o.values.front().utc);
    }, "The first epoch, the epoch of a fit to these observations (UTC MJD, numpy.longdouble).");
    observations.def("__repr__", [](const Observations& o) {
        return "Observations(" + std::to_string(o.Size()) + " epochs)";
    }, "The number of epochs.");
    observations.def(py::self == py::self, "Equal when every value is equal, bit for bit.");
    observations.def(Pickled<Observations>());

    observations.def_static("from_sp3", [](const Sp3File& sp3, py::object erp) {
        const orbitlib::EarthOrientation* table =
            erp.is_none() ? nullptr : &py::cast<const orbitlib::EarthOrientation&>(erp);
        Observations o = ObservationsOf(sp3, table);
        o.Check();
        return o;
    }, py::arg("sp3"), py::arg("erp") = py::none(), R"doc(The observations of an Sp3File with the Earth orientation of an ErpTable.

Observations.from_sp3(sp3, erp=None) -> Observations

Each epoch (UTC) and position of sp3 with the pole and UT1 - UTC of erp at
the epoch (ErpTable.at; 0 without a table), every value whole: the values
read_observations() gives for the same files.)doc");
    observations.def("__add__", [](const Observations& a, const Observations& b) {
        Observations joined = a;
        joined.values.insert(joined.values.end(), b.values.begin(), b.values.end());
        joined.Check();
        return joined;
    }, py::arg("other"), "The observations of both, those of other after these (their epochs must stay in time order).");

    m.def("read_observations", &ObservationsFromSp3, py::arg("pattern"), py::arg("files"),
          R"doc(The positions of one object in SP3 files, as kovarin and tessoma read them.

read_observations(pattern, files) -> Observations

pattern: the text of the object's position lines, e.g. "PE11", as given.
files: a list of (sp3_file, erp_file) pairs of whole paths in time order
("" for no ERP file: pole and UT1 - UTC 0).  The epochs are converted to UTC
from the time system of each file's header; every position gets the pole
and UT1 - UTC of its ERP file at its epoch, every value as read (the classic
model of fit() takes them to the decimals of the programs' scratch file, as
kovarin does).  Raises IoError as the programs would (with their code), and
for an ERP file that cannot be read.)doc");

    py::class_<TwoLineSet> twoLine(m, "TwoLineSet", R"doc(A two-line element set with the initial elements kovarin derives from it.

TwoLineSet(line1, line2), or read_two_line_set(file, name).  The two lines
go through the two-line models (SGP4/SDP4) to the state at the set's epoch
(true equator of date), whose elements are the initial orbit of a fit.)doc");
    twoLine.def(py::init(&MakeTwoLineSet), py::arg("line1"), py::arg("line2"), "A set from its two lines.");
    twoLine.def_readonly("name", &TwoLineSet::name, "The name (the pattern of its name line; '' when made from lines).");
    twoLine.def_readonly("line1", &TwoLineSet::line1, "Line 1 of the set.");
    twoLine.def_readonly("line2", &TwoLineSet::line2, "Line 2 of the set.");
    twoLine.def_property_readonly("epoch", [](const TwoLineSet& s) { return LongDouble(s.epoch); },
                                  "Epoch of the set, UTC MJD (numpy.longdouble).");
    twoLine.def_property_readonly("position", [](const TwoLineSet& s) { return VectorOf(s.position); },
                                  "Position of the two-line models at the epoch (3,), km, true equator of date.");
    twoLine.def_property_readonly("velocity", [](const TwoLineSet& s) { return VectorOf(s.velocity); },
                                  "Velocity of the two-line models at the epoch (3,), km/s, true equator of date.");
    twoLine.def_readonly("elements", &TwoLineSet::elements,
                         "The initial elements at the epoch (ElementSet), as kovarin's report shows them.");
    twoLine.def("__repr__", [](const TwoLineSet& s) {
        return "TwoLineSet(name='" + s.name + "',\n  '" + s.line1 + "',\n  '" + s.line2 + "')";
    }, "The name and the two lines.");
    twoLine.def(Pickled<TwoLineSet>());
    m.def("read_two_line_set", &ReadTwoLineSet, py::arg("file"), py::arg("name"),
          R"doc(The two-line set of an object from a file of sets in the three-line form.

read_two_line_set(file, name) -> TwoLineSet

name: text of the object's name line, as given; with several matching name
lines the last is used, as in the programs.  Raises IoError
when the file cannot be read or no name line matches.)doc");
    m.def("read_elements", &ReadElementsAsRead, py::arg("file"), py::arg("name"),
          R"doc(The elements of an object's two-line set as written, as tessoma takes them.

read_elements(file, name) -> ElementSet

No two-line model is run: epoch, angles, eccentricity, mean motion and its
rate as the two lines read.  Raises IoError as read_two_line_set().)doc");

    py::class_<orbitlib::EarthOrientation> erp(m, "ErpTable", R"doc(The data lines of an IGS Earth-rotation-parameter (ERP) file.

read_erp(file) -> ErpTable.  A text that cannot be used gives found = False
(and problem says why); its values at any epoch are 0, as in the programs.)doc");
    erp.def_readonly("file", &orbitlib::EarthOrientation::file, "The file name.");
    erp.def_readonly("found", &orbitlib::EarthOrientation::found, "True when the file gave at least one data line.");
    erp.def_readonly("problem", &orbitlib::EarthOrientation::problem, "Why the file was not used ('' when it was).");
    const auto column = [](Real orbitlib::EarthOrientationLine::*member) {
        return [member](const orbitlib::EarthOrientation& e) {
            std::vector<Real> values;
            for (const auto& line : e.lines) values.push_back(line.*member);
            return Reals(values);
        };
    };
    erp.def_property_readonly("dates", column(&orbitlib::EarthOrientationLine::referenceDate),
                              "Dates of the data lines (n,), UTC MJD (numpy.longdouble).");
    const auto poleColumn = [](Real orbitlib::EarthOrientationLine::*member) {
        return [member](const orbitlib::EarthOrientation& e) {
            std::vector<Real> values;
            for (const auto& line : e.lines) values.push_back(PoleInArcseconds(line.*member));
            return Reals(values);
        };
    };
    erp.def_property_readonly("xp", poleColumn(&orbitlib::EarthOrientationLine::xp), "Pole x (n,), arcseconds.");
    erp.def_property_readonly("yp", poleColumn(&orbitlib::EarthOrientationLine::yp), "Pole y (n,), arcseconds.");
    erp.def_property_readonly("ut1_utc", column(&orbitlib::EarthOrientationLine::ut1MinusUtc),
                              "UT1 - UTC at the dates (n,), seconds.");
    erp.def_property_readonly("lod", column(&orbitlib::EarthOrientationLine::lengthOfDay),
                              "Excess length of day (n,), seconds per day.");
    erp.def("__len__", [](const orbitlib::EarthOrientation& e) { return e.lines.size(); }, "Number of data lines.");
    erp.def("at", [](const orbitlib::EarthOrientation& e, py::object epochs) {
        const std::vector<Mjd> t = EpochsArgument(epochs, "epochs");
        std::vector<Real> xp, yp, dut;
        for (const Mjd epoch : t) {
            const orbitlib::OrientationValues v = orbitlib::EarthOrientationAt(e, epoch);
            xp.push_back(PoleInArcseconds(v.xp));
            yp.push_back(PoleInArcseconds(v.yp));
            dut.push_back(v.ut1MinusUtc);
        }
        return py::make_tuple(Reals(xp), Reals(yp), Reals(dut));
    }, py::arg("epochs"), R"doc(The pole and UT1 - UTC at UTC epochs, as the programs take them.

at(epochs) -> (xp, yp, ut1_utc): arcseconds, arcseconds, seconds, each (n,).
Linear between two data lines; before the first or after the last, that
line's pole and UT1 - UTC carried with its LOD.)doc");
    erp.def("__repr__", [](const orbitlib::EarthOrientation& e) {
        return "ErpTable('" + e.file + "', " + std::to_string(e.lines.size()) + " lines" +
               (e.found ? "" : ", not found: " + e.problem) + ")";
    }, "The file and its number of lines.");
    erp.def(Pickled<orbitlib::EarthOrientation>());
    m.def("read_erp", &ReadErp, py::arg("file"), R"doc(The data lines of an IGS ERP file.

read_erp(file) -> ErpTable.  A file that cannot be opened raises IoError; a
text without a units line or a usable first data line gives found = False
(the programs warn and take 0); a damaged data line after the first raises
IoError (code 106).)doc");
}

// The epochs of propagate() and table() with their Earth orientation: the
// pole and UT1 - UTC given per epoch, or those of the ErpTable erp at each.
std::vector<orbitlib::OrientedEpoch> EpochsWithOrientation(py::object epochs, py::object poleX, py::object poleY,
                                                           py::object ut1, py::object erp) {
    const std::vector<Mjd> t = EpochsArgument(epochs, "epochs");
    if (erp.is_none())
        return OrientedEpochs(t, RealsArgument(poleX, t.size(), "pole_x"), RealsArgument(poleY, t.size(), "pole_y"),
                              RealsArgument(ut1, t.size(), "ut1_utc"));
    const auto& table = py::cast<const orbitlib::EarthOrientation&>(erp);
    std::vector<orbitlib::OrientedEpoch> oriented;
    for (const Mjd epoch : t) {
        const orbitlib::OrientationValues v = orbitlib::EarthOrientationAt(table, epoch);
        oriented.push_back({epoch, {v.xp, v.yp, v.ut1MinusUtc, v.ut1Rate}});
    }
    return oriented;
}

// A prediction of the fit at the epochs (Predict or Table), made without
// the interpreter lock.
std::shared_ptr<Prediction> PredictionAt(Prediction (*make)(const FitOutcome&, const std::vector<orbitlib::OrientedEpoch>&),
                                         const FitOutcome& f, const std::vector<orbitlib::OrientedEpoch>& epochs) {
    py::gil_scoped_release unlocked;
    return std::make_shared<Prediction>(make(f, epochs));
}

void BindFit(py::module_& m) {
    py::class_<Parameter>(m, "Parameter", "An estimated parameter: name, unit, value and formal standard deviation.")
        .def_readonly("name", &Parameter::name, "Name, e.g. 'x' or 'ReflectionCoefficient'.")
        .def_readonly("unit", &Parameter::unit, "Unit: km, km/s or km/s^2.")
        .def_property_readonly("value", [](const Parameter& p) { return LongDouble(p.value); },
                               "Value after the fit (numpy.longdouble); position and velocity in the CRS at the fit epoch.")
        .def_property_readonly("sigma", [](const Parameter& p) { return LongDouble(p.sigma); },
                               "Formal standard deviation from the normal equations of the last iteration, scaled "
                               "by its RMS after the correction; 0 for a parameter the data cannot determine (rank below 7).")
        .def("__repr__", [](const Parameter& p) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "Parameter(%s = %.15Lg +- %.3Lg %s)", p.name.c_str(), p.value,
                          p.sigma, p.unit.c_str());
            return std::string(buffer);
        }, "Name, value, sigma and unit.");

    py::class_<IterationFigures>(m, "Iteration", "The figures of one iteration of the fit, as its report block shows them.")
        .def_readonly("number", &IterationFigures::number, "Iteration number, 1 to 4.")
        .def_readonly("points", &IterationFigures::points, "Number of points (three per observed position).")
        .def_readonly("rank", &IterationFigures::rank, "Rank of the normal matrix.")
        .def_readonly("unknowns", &IterationFigures::list,
                      "The column list of the solution: the independent unknowns (1 to 7) first.")
        .def_property_readonly("rms_before", [](const IterationFigures& f) { return LongDouble(f.rmsBefore); },
                               "RMS of the residuals before the correction, m.")
        .def_property_readonly("rms_after", [](const IterationFigures& f) { return LongDouble(f.rmsAfter); },
                               "RMS after the correction, m (the report's 'RMS error in metr').")
        .def_property_readonly("smallest", [](const IterationFigures& f) { return LongDouble(f.smallest); },
                               "Smallest residual after the correction, m.")
        .def_property_readonly("largest", [](const IterationFigures& f) { return LongDouble(f.largest); },
                               "Largest residual after the correction, m.")
        .def_property_readonly("corrections", [](const IterationFigures& f) { return CorrectionsByName(f.kind, f.corrections); },
                               "Corrections by parameter name, in the parameters' units.")
        .def_property_readonly("state", [](const IterationFigures& f) { return State{f.epoch, f.after.position, f.after.velocity}; },
                               "The corrected state at the fit epoch (State, CRS): the report's 'after improving'.")
        .def_property_readonly("reflection_coefficient", [](const IterationFigures& f) { return LongDouble(orbitlib::ParameterValueNamed(orbitlib::ParametersOf(f.kind), f.after, "ReflectionCoefficient")); },
                               "The corrected ReflectionCoefficient, km/s^2.")
        .def("__repr__", [](const IterationFigures& f) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, "Iteration(%d, rms_before=%.3Lf m, rms_after=%.3Lf m, rank=%d)",
                          f.number, f.rmsBefore, f.rmsAfter, f.rank);
            return std::string(buffer);
        }, "Number, RMS values and rank.");

    py::class_<Prediction, std::shared_ptr<Prediction>>(m, "Prediction",
        "The improved orbit at UTC epochs: CRS and TRS positions (km) and velocities (km/s), arrays (n, 3) of numpy.longdouble.")
        .def_property_readonly("epochs", [](const Prediction& p) { return Reals(p.epochs); }, "Epochs (n,), UTC MJD (numpy.longdouble).")
        .def_property_readonly("epochs_datetime", [](const Prediction& p) { return Datetimes(p.epochs); },
                               "Epochs (n,), UTC, numpy.datetime64[ms], for display.")
        .def_property_readonly("crs_position", [](const Prediction& p) { return Vectors(p.crsPosition); }, "Positions (n, 3), km, CRS.")
        .def_property_readonly("crs_velocity", [](const Prediction& p) { return Vectors(p.crsVelocity); }, "Velocities (n, 3), km/s, CRS.")
        .def_property_readonly("trs_position", [](const Prediction& p) { return Vectors(p.trsPosition); }, "Positions (n, 3), km, TRS.")
        .def_property_readonly("trs_velocity", [](const Prediction& p) { return Vectors(p.trsVelocity); },
                               "Velocities (n, 3), km/s, TRS, relative to the rotating Earth.")
        .def_property_readonly("sigma", [](const Prediction& p) { return Reals(p.sigma3d); },
                               "Predicted 3-D deviation of each position (n,), m: the fit's covariance carried to the "
                               "epoch, scaled for real data (README \"How far to trust the deviations\").")
        .def_property_readonly("sigma_rac", [](const Prediction& p) { return Vectors(p.sigmaRac); },
                               "Predicted deviations, radial, along-track, cross-track (n, 3), m.")
        .def_property_readonly("formal_sigma", [](const Prediction& p) { return Reals(p.formalSigma3d); },
                               "Formal 3-D deviation of each position (n,), m: the fit's covariance carried to the epoch.")
        .def_property_readonly("formal_sigma_rac", [](const Prediction& p) { return Vectors(p.formalSigmaRac); },
                               "Formal deviations, radial, along-track, cross-track (n, 3), m.")
        .def("__len__", [](const Prediction& p) { return p.epochs.size(); }, "Number of epochs.")
        .def(PickledShared<Prediction>());

    py::class_<Comparison, std::shared_ptr<Comparison>>(m, "Comparison",
        "The predicted minus the observed positions at the observations' epochs, m (the sign of kovarin's comparison).")
        .def_property_readonly("epochs", [](const Comparison& c) { return Reals(c.prediction.epochs); }, "Epochs (n,), UTC MJD (numpy.longdouble).")
        .def_property_readonly("epochs_datetime", [](const Comparison& c) { return Datetimes(c.prediction.epochs); },
                               "Epochs (n,), UTC, numpy.datetime64[ms], for display.")
        .def_property_readonly("differences", [](const Comparison& c) { return Vectors(c.differences); },
                               "Predicted minus observed X, Y, Z (n, 3), m, TRS: the numbers of kovarin's comparison lines.")
        .def_property_readonly("rac", [](const Comparison& c) { return Vectors(c.rac); },
                               "The same differences as radial, along-track, cross-track (n, 3), m, in the frame of the "
                               "predicted CRS state (radial r/|r|, cross-track along r x v).")
        .def_property_readonly("prediction", [](const Comparison& c) { return c.prediction; }, "The Prediction at the epochs.")
        .def_property_readonly("sigma", [](const Comparison& c) { return Reals(c.prediction.sigma3d); },
                               "Predicted 3-D deviation of each predicted position (n,), m (Prediction.sigma).")
        .def_property_readonly("formal_sigma", [](const Comparison& c) { return Reals(c.prediction.formalSigma3d); },
                               "Formal 3-D deviation of each predicted position (n,), m (Prediction.formal_sigma).")
        .def("__len__", [](const Comparison& c) { return c.prediction.epochs.size(); }, "Number of epochs.")
        .def(PickledShared<Comparison>());

    py::class_<FitOutcome, std::shared_ptr<FitOutcome>> result(m, "FitResult", R"doc(What a fit found.

The improved orbit at the fit epoch (the first observation's epoch): state
(CRS), elements, the estimated parameters with their formal standard
deviations, the figures of every iteration and the residuals of the last.
propagate() and compare() predict the improved orbit as kovarin does.)doc");
    result.def_readonly("model", &FitOutcome::model, "The model name of the fit.");
    result.def_property_readonly("fit_epoch", [](const FitOutcome& f) { return LongDouble(f.fitEpoch); },
                                 "The fit epoch, UTC MJD (numpy.longdouble).");
    result.def_property_readonly("fit_epoch_datetime", [](const FitOutcome& f) {
        const py::array epochs = Datetimes({f.fitEpoch});
        return py::object(epochs[py::int_(0)]);
    },
                                 "The fit epoch, UTC, numpy.datetime64[ms], for display.");
    result.def_property_readonly("state", [](const FitOutcome& f) { return State{f.fitEpoch, f.improved.position, f.improved.velocity}; },
                                 "The improved state at the fit epoch (State, CRS).");
    result.def_readonly("elements", &FitOutcome::improvedElements,
                        "The improved elements at the fit epoch (ElementSet; they rebuild the improved state).");
    result.def_readonly("initial_elements", &FitOutcome::initialElements,
                        "The initial elements carried to the fit epoch (ElementSet).");
    result.def_property_readonly("reflection_coefficient", [](const FitOutcome& f) { return LongDouble(orbitlib::ParameterValueNamed(orbitlib::ParametersOf(f.kind), f.improved, "ReflectionCoefficient")); },
                                 "The improved ReflectionCoefficient, km/s^2 (radiation-pressure acceleration at 1 AU).");
    result.def_property_readonly("parameters", [](const FitOutcome& f) {
        py::dict d;
        for (const Parameter& p : Parameters(f)) d[py::str(p.name)] = p;
        return d;
    }, "The estimated parameters by name ('x', 'y', 'z', 'vx', 'vy', 'vz', 'ReflectionCoefficient'): Parameter objects.");
    result.def_readonly("iterations", &FitOutcome::iterations, "The figures of each iteration (list of Iteration).");
    result.def_property_readonly("rms", [](const FitOutcome& f) {
        std::vector<Real> v;
        for (const auto& i : f.iterations) v.push_back(i.rmsAfter);
        return Reals(v);
    }, "RMS after the correction of each iteration (n,), m: the report's 'RMS error in metr' lines.");
    result.def_property_readonly("rms_before", [](const FitOutcome& f) {
        std::vector<Real> v;
        for (const auto& i : f.iterations) v.push_back(i.rmsBefore);
        return Reals(v);
    }, "RMS before the correction of each iteration (n,), m (the console's RMS lines).");
    result.def_property_readonly("residual_epochs", [](const FitOutcome& f) { return Reals(f.residualEpochs); },
                                 "Epochs of the residuals (n,), UTC MJD (numpy.longdouble).");
    result.def_property_readonly("residual_epochs_datetime", [](const FitOutcome& f) { return Datetimes(f.residualEpochs); },
                                 "Epochs of the residuals (n,), UTC, numpy.datetime64[ms], for display.");
    result.def_property_readonly("residuals_before", [](const FitOutcome& f) { return Vectors(f.residualsBefore); },
                                 "Observed minus computed X, Y, Z of the last iteration before its correction (n, 3), m, TRS.");
    result.def_property_readonly("residuals", [](const FitOutcome& f) { return Vectors(f.residualsAfter); },
                                 "The residuals of the last iteration after its (linearised) correction (n, 3), m, TRS.");
    result.def_readonly("failure", &FitOutcome::failure,
                        "Why the fit plainly failed, '' when it is plausible (fit() raises FitFailedError then).");
    result.def_readonly("warnings", &FitOutcome::warnings,
                        "The programs' warnings on the fit: a line per force parameter that the rank decision "
                        "dropped (it keeps its value), [] when every parameter was determined.");
    result.def_readonly("drag_warning", &FitOutcome::dragWarning,
                        "The warning of an orbit whose perigee lies below 1500 km, where the atmospheric drag that "
                        "the force models lack moves the satellite by metres a day; '' above.");
    result.def_property_readonly("converged", [](const FitOutcome& f) -> py::object {
        if (!f.untilConverged) return py::none();
        return py::bool_(f.converged);
    }, "Whether the corrections settled (the precise model iterates until they do); None for a fit of fixed "
       "iterations (the classic model's four).");
    result.def_property_readonly("iteration_count", [](const FitOutcome& f) { return f.iterations.size(); },
                                 "The number of iterations the fit ran.");
    result.def_readonly("points_used", &FitOutcome::pointsUsed,
                        "The points (three per observation) that the last normal equations used.");
    result.def_property_readonly("edited", [](const FitOutcome& f) {
        py::list list;
        for (const orbitlib::EditedEpoch& e : f.edited) {
            py::dict d;
            d["epoch"] = LongDouble(e.utc);
            d["index"] = e.index;
            d["residual_m"] = LongDouble(e.residual);
            d["reason"] = e.reason;
            list.append(d);
        }
        return list;
    }, "The epochs the last normal equations left out (data editing): dicts of epoch (UTC MJD), index (of the "
       "observation), residual_m (3-D, after the last correction) and reason.");
    result.def("propagate", [](const FitOutcome& f, py::object epochs, py::object poleX, py::object poleY,
                           py::object ut1, py::object erp) {
        return PredictionAt(&Predict, f, EpochsWithOrientation(epochs, poleX, poleY, ut1, erp));
    }, py::arg("epochs"), py::arg("pole_x") = 0.0, py::arg("pole_y") = 0.0, py::arg("ut1_utc") = 0.0,
       py::arg("erp") = py::none(), R"doc(The improved orbit at UTC epochs, as kovarin predicts it.

propagate(epochs, pole_x=0, pole_y=0, ut1_utc=0, erp=None) -> Prediction

epochs: UTC MJD (longdouble kept whole) or datetime64, in time order, none
before the fit epoch and at most a year after it.  The TRS uses the pole
(arcseconds) and UT1 - UTC (seconds) given per epoch, or those of the
ErpTable erp at each epoch.  One forward integration (600 s steps) from the
improved elements at the fit epoch.  Releases the interpreter lock.  Raises
OrbitDomainError for an epoch out of order or out of reach.)doc");
    result.def("table", [](const FitOutcome& f, py::object epochs, py::object poleX, py::object poleY,
                           py::object ut1, py::object erp) {
        return PredictionAt(&Table, f, EpochsWithOrientation(epochs, poleX, poleY, ut1, erp));
    }, py::arg("epochs"), py::arg("pole_x") = 0.0, py::arg("pole_y") = 0.0, py::arg("ut1_utc") = 0.0,
       py::arg("erp") = py::none(), R"doc(tessoma's position table at UTC epochs: the points of its SP3 and CSV files.

table(epochs, pole_x=0, pole_y=0, ut1_utc=0, erp=None) -> Prediction

The arguments as propagate().  The states are those of tessoma's points for
the same fit and grid, to the bit: the CRS and TRS state (the velocity
relative to the Earth) at each epoch as given.  The classic model's table
steps through the epochs, pole and UT1 - UTC as its scratch file holds them
(their printed decimals) and evaluates each row's step again at the epoch
given; the precise model's rows are the epochs given.  Releases the
interpreter lock.  Raises as propagate().)doc");
    result.def("compare", [](const FitOutcome& f, const Observations& o) {
        std::shared_ptr<Comparison> c;
        {
            py::gil_scoped_release unlocked;
            c = std::make_shared<Comparison>(Compare(f, o));
        }
        return c;
    }, py::arg("observations"), R"doc(The prediction minus the observed positions, as kovarin's comparison.

compare(observations) -> Comparison

The improved orbit at the observations' epochs with their pole and
UT1 - UTC (propagate), minus their positions: X, Y, Z in the TRS and radial,
along-track, cross-track, in m.  With read_observations() of kovarin's
comparison files these are the numbers of its comparison lines.  Releases
the interpreter lock.)doc");
    result.def("__repr__", [](const FitOutcome& f) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "FitResult(model='%s', fit_epoch=%.10Lf, rms=%.3Lf m, %zu iterations)",
                      f.model.c_str(), f.fitEpoch, f.iterations.empty() ? 0.0L : f.iterations.back().rmsAfter,
                      f.iterations.size());
        return std::string(buffer);
    }, "Model, fit epoch, last RMS.");
    result.def(PickledShared<FitOutcome>());

    m.def("models", &ModelNames, "The names of the force models that fit() accepts.");
    m.def("fit", [](const Observations& observations, py::object initial, const std::string& model,
                    py::object threadsArgument, bool sharing, py::object erp) {
        const int threads = threadsArgument.is_none() ? ProgramThreadCount() : py::cast<int>(threadsArgument);
        CheckModelName(model);
        std::vector<orbitlib::EarthOrientation> tables;
        if (!erp.is_none()) {
            py::list items = py::isinstance<py::list>(erp) || py::isinstance<py::tuple>(erp) ? py::list(erp) : py::list();
            if (items.empty() && !py::isinstance<py::list>(erp) && !py::isinstance<py::tuple>(erp)) items.append(erp);
            for (py::handle item : items) {
                if (py::isinstance<orbitlib::EarthOrientation>(item))
                    tables.push_back(py::cast<const orbitlib::EarthOrientation&>(item));
                else if (py::isinstance<py::str>(item))
                    tables.push_back(ReadErp(py::cast<std::string>(item)));
                else
                    throw py::type_error("erp: ERP file names or ErpTable objects wanted");
            }
        }
        // The precise model's Earth orientation: the ERP tables given, or
        // without them the pole and UT1 - UTC that the observations carry.
        std::shared_ptr<const orbitlib::EarthOrientation> orientation;
        if (model != "classic")
            orientation = erp.is_none()
                              ? std::make_shared<const orbitlib::EarthOrientation>(OrientationOfObservations(observations))
                              : MergedOrientation(tables);
        if (threads < 1 || threads > orbitlib::MaxRunThreads)
            throw py::value_error("threads must lie from 1 to " + std::to_string(orbitlib::MaxRunThreads));
        observations.Check();
        const ElementSet elements =
            initial.is_none() ? ElementsFromPositions(observations, model) : InitialElements(initial);
        std::shared_ptr<FitOutcome> outcome;
        NumpyLoadedBeside loading;
        {
            py::gil_scoped_release unlocked;
            SignalCheckpoints checkpoints;
            outcome = std::make_shared<FitOutcome>(
                Fit(observations, elements, model, orbitlib::RunOptions{threads, sharing}, orientation, &checkpoints));
        }
        loading.Wait();
        // Each warning of the fit as a Python warning (OrbitWarning), as the
        // programs give it on standard error.
        std::vector<std::string> warnings = outcome->warnings;
        if (!outcome->dragWarning.empty()) warnings.push_back("warning: " + outcome->dragWarning);
        for (const std::string& text : warnings)
            if (PyErr_WarnEx(OrbitWarningType, text.c_str(), 1) != 0) throw py::error_already_set();
        if (!outcome->failure.empty()) {
            py::object error = py::reinterpret_borrow<py::object>(FitFailedErrorType)(
                "orbitlib: stopped: the fit failed: " + outcome->failure);
            error.attr("result") = outcome;
            error.attr("reason") = outcome->failure;
            PyErr_SetObject(FitFailedErrorType, error.ptr());
            throw py::error_already_set();
        }
        return outcome;
    }, py::arg("observations"), py::arg("initial") = py::none(), py::arg("model") = "classic", py::arg("threads") = py::none(),
       py::arg("sharing") = true, py::arg("erp") = py::none(), R"doc(The orbit improvement of kovarin and tessoma, on values.

fit(observations, initial=None, model="classic", threads=None, sharing=True, erp=None) -> FitResult

observations: Observations (read_observations() or arrays).  initial: a
TwoLineSet (kovarin's initial orbit), an ElementSet (used as given, as
tessoma does), a State (CRS), or None: the state at the first epoch from
the positions of the first epochs (up to nine, within a sixth of a
revolution), as the programs start without a file with elements; too few
positions there raise ValueError.  model: a name of models(); another name
raises ValueError.  "classic" estimates the state and the
ReflectionCoefficient; "precise" the state and the empirical coefficients
D0, Y0, B0, Bc, Bs, "precise ecom2" the state and the nine coefficients
D0, D2c, D2s, D4c, D4s, Y0, B0, B1c, B1s ("precise ecom2 iov" and
"precise ecom2 qzs1" the same nine beside the radiation pressure on the
body model of Galileo IOV or QZS-1), each with the pole and UT1 in
its frame from erp: the ERP
files of the fitting list (file names or ErpTable objects, merged as the
programs merge them); without erp, the pole and UT1 - UTC that the
observations carry at each epoch (read_observations() takes them from the
ERP files), which gives the fit with those files: the same state to
micrometres, predictions a day on to a tenth of a millimetre.  threads: how many threads run the
finite-difference passes side by side and compute ahead (1 to 256; None:
the programs' count, ORBIT_THREADS or else the hardware threads); sharing:
whether the time-only part of the force model is computed once per instant
and shared.  Neither changes a bit of the result (ORBIT_THREADS and
ORBIT_ENV_CACHE of the programs).

Four iterations of least squares on the CRS state at the fit epoch (the
first epoch) and the model's coefficients (from 0).  Releases the
interpreter lock.  Raises OrbitDomainError for an orbit outside the domain
of the models and FitFailedError (with .result) for a fit that plainly
failed, as the programs stop.  Each warning of the fit (a force parameter
the rank decision dropped, a low orbit: .warnings, .drag_warning) is raised
as an OrbitWarning (warnings.warn).)doc");
}

}  // namespace

// The files for other tools from the module's values: one object's table
// as the SP3-d file tessoma writes, and the merged product of many.
void BindProducts(py::module_& m) {
    m.def("sp3_lines", [](const Prediction& p, const std::string& vehicle, const std::string& coordinateSystem,
                          const std::vector<std::string>& comments) {
        const std::optional<std::string> id = orbitlib::Sp3VehicleId(vehicle);
        if (!id) throw py::value_error("sp3_lines: '" + vehicle + "' is no SP3 vehicle (a system letter and two digits, e.g. G01)");
        const std::string problem = orbitlib::Sp3GridProblem(p.epochs);
        if (!problem.empty()) throw py::value_error("sp3_lines: the epochs make no SP3 file: " + problem);
        std::vector<orbitlib::EphemerisPoint> points(p.epochs.size());
        for (std::size_t k = 0; k < points.size(); ++k)
            points[k] = {p.epochs[k], {p.crsPosition[k], p.crsVelocity[k]}, {p.trsPosition[k], p.trsVelocity[k]}};
        orbitlib::Sp3Description description;
        description.vehicleId = *id;
        description.coordinateSystem = coordinateSystem;
        description.comments = comments;
        return orbitlib::Sp3Lines(points, description);
    }, py::arg("prediction"), py::arg("vehicle"), py::arg("coordinate_system") = "ITRF",
       py::arg("comments") = std::vector<std::string>{}, R"doc(The SP3-d file of one object's table, as tessoma writes it.

sp3_lines(prediction, vehicle, coordinate_system="ITRF", comments=[]) -> list of str

prediction: a Prediction (FitResult.propagate) at epochs of one even step
on whole milliseconds; vehicle: "G01" or "PG01".  Per epoch the P record
(TRS position, km) and the V record (TRS velocity, dm/s); epochs UTC; the
coordinate system in columns 47-51 of the first line (tessoma takes the
fitting SP3 file's); comments of up to 77 characters.  ValueError for a
vehicle or epochs that make no SP3 file.)doc");

    m.def("merge_sp3", [](const py::list& tables, const std::string& restoredBy, const std::string& mergedBy) {
        std::vector<orbitlib::Sp3Table> list;
        for (std::size_t k = 0; k < tables.size(); ++k) {
            const py::dict d = py::cast<py::dict>(tables[k]);
            orbitlib::Sp3Table t;
            t.vehicle = py::cast<std::string>(d["vehicle"]);
            if (!orbitlib::Sp3VehicleId(t.vehicle) || t.vehicle.size() != 3)
                throw py::value_error("merge_sp3: table " + std::to_string(k + 1) + ": '" + t.vehicle +
                                      "' is no SP3 vehicle (a system letter and two digits, e.g. G01)");
            t.object = d.contains("object") ? py::cast<std::string>(d["object"]) : t.vehicle;
            t.origin = d.contains("origin") ? py::cast<std::string>(d["origin"]) : "table " + std::to_string(k + 1) + " (" + t.vehicle + ")";
            t.lines = py::cast<std::vector<std::string>>(d["lines"]);
            if (d.contains("last_observation") && !d["last_observation"].is_none())
                t.lastObservation = orbitlib::CalendarOf(ToReal(d["last_observation"], "last_observation"));
            if (d.contains("sigma_3d_m") && !d["sigma_3d_m"].is_none())
                t.sigma3d = static_cast<double>(ToReal(d["sigma_3d_m"], "sigma_3d_m"));
            list.push_back(std::move(t));
        }
        if (list.empty()) throw py::value_error("merge_sp3: no table");
        orbitlib::MergeProvenance provenance;
        provenance.restoredBy = restoredBy;
        provenance.mergedBy = mergedBy;
        provenance.recordsOf = "table";
        return orbitlib::MergeSp3Tables(list, provenance).lines;
    }, py::arg("tables"), py::arg("restored_by") = "orbitlib", py::arg("merged_by") = "orbitlib.merge_sp3",
       R"doc(The merged SP3-d product of many objects' tables, as many_objects.sh --merge makes it.

merge_sp3(tables, restored_by="orbitlib", merged_by="orbitlib.merge_sp3") -> list of str

tables: dicts with "vehicle" (G01), "lines" (sp3_lines of its table),
optionally "object" (its name for messages), "origin" (where it came from),
"last_observation" (UTC MJD: rows after it get the prediction flag, "P" in
column 80) and "sigma_3d_m" (the predicted 3-D deviation of the table, m,
for the accuracy exponent of the "++" lines; RMS over its epochs, as
tessoma.json's table_sigma).  One header from the first table, every
vehicle in the "+" lines, per epoch each table's records in the order
given.  Raises IoError (code 106) for tables of another grid, frame or
time system than the first, or that are no SP3-d file of their vehicle.)doc");

    m.def("write_lines", [](const std::string& path, const std::vector<std::string>& lines) {
        py::gil_scoped_release unlocked;
        orbitlib::WriteLinesFile(path, lines);
    }, py::arg("path"), py::arg("lines"), R"doc(Writes the lines, each ended by a line feed, as the programs write their files.

write_lines(path, lines)

The file is written beside path and renamed to it when complete, so path
holds either the whole text or what stood there before.  Raises IoError.)doc");
}

PYBIND11_MODULE(orbitlib, m) {
    m.doc() = ModuleDoc;
    m.attr("__version__") = ORBIT_VERSION;
    IoErrorType = NewException(m, "IoError",
                               "A file operation or numeric read failed.  .code: the I/O error code of the programs "
                               "(2, 3, 5, 100, 101, 103, 106); .operation, .file, .line (0: none), .reason.",
                               PyExc_OSError);
    OrbitDomainErrorType = NewException(m, "OrbitDomainError",
                                        "An orbit or epoch outside the domain of the models.  .reason: what the "
                                        "models refused.",
                                        PyExc_ValueError);
    FitFailedErrorType = NewException(m, "FitFailedError",
                                      "The fit ran through its iterations but plainly failed (an RMS above 1 km, "
                                      "not finite or grown).  .result: the FitResult; .reason: why.",
                                      PyExc_RuntimeError);
    OrbitWarningType = NewException(m, "OrbitWarning",
                                    "A warning of a fit: the input is degraded and the figures may suffer (a force "
                                    "parameter the fit does not determine, an orbit low enough for drag), raised by "
                                    "warnings.warn for each warning that the programs give on standard error.",
                                    PyExc_UserWarning);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const orbitlib::IoError& e) {
            RaiseIoError(e);
        } catch (const orbitlib::OrbitDomainError& e) {
            RaiseOrbitDomainError(e);
        }
    });
    BindValues(m);
    BindFit(m);
    BindProducts(m);
}
