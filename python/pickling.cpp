#include "python/pickling.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "orbitlib/fit/partials_record.h"

namespace orbitpy {

namespace {

// The format of the bytes; a change of any layout below changes it.
constexpr std::int64_t FormatVersion = 2;

class ByteWriter {
public:
    explicit ByteWriter(const char* tag) {
        Text(tag);
        Integer(FormatVersion);
    }
    void Integer(std::int64_t n) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xFF);
        bytes_.append(reinterpret_cast<const char*>(b), 8);
    }
    void Number(Real x) {
        const orbitlib::ExtendedBytes e = orbitlib::EncodeExtended(x);
        bytes_.append(reinterpret_cast<const char*>(e.data()), e.size());
    }
    void Vector(const Vector3& v) {
        for (int k = 1; k <= 3; ++k) Number(v(k));
    }
    void Text(const std::string& s) {
        Integer(static_cast<std::int64_t>(s.size()));
        bytes_ += s;
    }
    void Numbers(const std::vector<Real>& v) {
        Integer(static_cast<std::int64_t>(v.size()));
        for (Real x : v) Number(x);
    }
    void Vectors(const std::vector<Vector3>& v) {
        Integer(static_cast<std::int64_t>(v.size()));
        for (const Vector3& x : v) Vector(x);
    }
    std::string Bytes() && { return std::move(bytes_); }

private:
    std::string bytes_;
};

class ByteReader {
public:
    ByteReader(const std::string& bytes, const char* tag) : bytes_(bytes) {
        if (Text() != tag) throw std::invalid_argument(std::string("the pickled bytes are no ") + tag);
        if (Integer() != FormatVersion)
            throw std::invalid_argument(std::string("the pickled ") + tag + " is of another version of the module");
    }
    std::int64_t Integer() {
        const unsigned char* b = Take(8);
        std::uint64_t n = 0;
        for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return static_cast<std::int64_t>(n);
    }
    Real Number() { return orbitlib::DecodeExtended(Take(orbitlib::ExtendedSize)); }
    Vector3 Vector() {
        Vector3 v;
        for (int k = 1; k <= 3; ++k) v(k) = Number();
        return v;
    }
    std::string Text() {
        const std::size_t n = Count(1);
        return std::string(reinterpret_cast<const char*>(Take(n)), n);
    }
    std::vector<Real> Numbers() {
        std::vector<Real> v(Count(orbitlib::ExtendedSize));
        for (Real& x : v) x = Number();
        return v;
    }
    std::vector<Vector3> Vectors() {
        std::vector<Vector3> v(Count(3 * orbitlib::ExtendedSize));
        for (Vector3& x : v) x = Vector();
        return v;
    }
    // A count of items of at least `size` bytes each that the bytes left can hold.
    std::size_t Count(std::size_t size) {
        const std::int64_t n = Integer();
        if (n < 0 || static_cast<std::uint64_t>(n) > (bytes_.size() - at_) / size)
            throw std::invalid_argument("the pickled bytes are damaged (a count beyond their end)");
        return static_cast<std::size_t>(n);
    }
    void End() const {
        if (at_ != bytes_.size()) throw std::invalid_argument("the pickled bytes are damaged (bytes after the value)");
    }

private:
    const unsigned char* Take(std::size_t n) {
        if (n > bytes_.size() - at_) throw std::invalid_argument("the pickled bytes are damaged (cut short)");
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
        at_ += n;
        return p;
    }
    const std::string& bytes_;
    std::size_t at_ = 0;
};

void Put(ByteWriter& w, const ElementSet& e) {
    for (Real x : {e.epoch, e.perigee, e.node, e.inclination, e.eccentricity, e.meanAnomaly, e.meanMotion,
                   e.meanMotionRate})
        w.Number(x);
}
ElementSet GetElements(ByteReader& r) {
    ElementSet e;
    for (Real* x : {&e.epoch, &e.perigee, &e.node, &e.inclination, &e.eccentricity, &e.meanAnomaly, &e.meanMotion,
                    &e.meanMotionRate})
        *x = r.Number();
    return e;
}

void Put(ByteWriter& w, const orbitlib::ParameterValues& v) {
    w.Vector(v.position);
    w.Vector(v.velocity);
    w.Integer(static_cast<std::int64_t>(v.force.size()));
    for (Real x : v.force) w.Number(x);
}
orbitlib::ParameterValues GetValues(ByteReader& r) {
    orbitlib::ParameterValues v;
    v.position = r.Vector();
    v.velocity = r.Vector();
    if (r.Count(orbitlib::ExtendedSize) != v.force.size())
        throw std::invalid_argument("the pickled bytes are of another build (a count of force parameters)");
    for (Real& x : v.force) x = r.Number();
    return v;
}

void Put(ByteWriter& w, const orbitlib::EarthOrientation& t) {
    w.Text(t.file);
    w.Text(t.problem);
    w.Integer(t.found ? 1 : 0);
    w.Integer(static_cast<std::int64_t>(t.lines.size()));
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const orbitlib::EarthOrientationLine& l = t.lines[i];
        for (Real x : {l.referenceDate, l.xp, l.yp, l.ut1MinusUtc, l.lengthOfDay}) w.Number(x);
        w.Integer(i < t.fileLines.size() ? t.fileLines[i] : 0);
    }
}
orbitlib::EarthOrientation GetTable(ByteReader& r) {
    orbitlib::EarthOrientation t;
    t.file = r.Text();
    t.problem = r.Text();
    t.found = r.Integer() != 0;
    const std::size_t n = r.Count(5 * orbitlib::ExtendedSize + 8);
    for (std::size_t i = 0; i < n; ++i) {
        orbitlib::EarthOrientationLine l;
        for (Real* x : {&l.referenceDate, &l.xp, &l.yp, &l.ut1MinusUtc, &l.lengthOfDay}) *x = r.Number();
        t.lines.push_back(l);
        t.fileLines.push_back(static_cast<long>(r.Integer()));
    }
    return t;
}

void Put(ByteWriter& w, const Prediction& p) {
    w.Numbers(p.epochs);
    for (const auto* v : {&p.crsPosition, &p.crsVelocity, &p.trsPosition, &p.trsVelocity}) w.Vectors(*v);
    for (const auto* v : {&p.sigmaRac, &p.formalSigmaRac}) w.Vectors(*v);
    for (const auto* v : {&p.sigma3d, &p.formalSigma3d}) w.Numbers(*v);
}
Prediction GetPrediction(ByteReader& r) {
    Prediction p;
    p.epochs = r.Numbers();
    for (auto* v : {&p.crsPosition, &p.crsVelocity, &p.trsPosition, &p.trsVelocity}) *v = r.Vectors();
    for (auto* v : {&p.sigmaRac, &p.formalSigmaRac}) *v = r.Vectors();
    for (auto* v : {&p.sigma3d, &p.formalSigma3d}) *v = r.Numbers();
    return p;
}

// The models by their number in the pickled bytes (0 classic, 1 precise,
// 2 precise ecom2, 3 precise ecom2 iov, 4 precise ecom2 qzs1).
constexpr orbitlib::ModelKind PickledKinds[] = {orbitlib::ModelKind::Classic, orbitlib::ModelKind::Precise,
                                                orbitlib::ModelKind::PreciseEcom2, orbitlib::ModelKind::PreciseEcom2Iov,
                                                orbitlib::ModelKind::PreciseEcom2Qzs1};

orbitlib::ModelKind KindFrom(std::int64_t n) {
    if (n < 0 || n >= static_cast<std::int64_t>(std::size(PickledKinds)))
        throw std::invalid_argument("the pickled bytes are damaged (an unknown model)");
    return PickledKinds[n];
}

std::int64_t KindNumber(orbitlib::ModelKind kind) {
    for (std::size_t n = 0; n < std::size(PickledKinds); ++n)
        if (PickledKinds[n] == kind) return static_cast<std::int64_t>(n);
    throw std::invalid_argument("a model without a number in the pickled bytes");
}

}  // namespace

std::string Saved(const ElementSet& value) {
    ByteWriter w("ElementSet");
    Put(w, value);
    return std::move(w).Bytes();
}
template <>
ElementSet Restored<ElementSet>(const std::string& bytes) {
    ByteReader r(bytes, "ElementSet");
    const ElementSet e = GetElements(r);
    r.End();
    return e;
}

std::string Saved(const State& value) {
    ByteWriter w("State");
    w.Number(value.epoch);
    w.Vector(value.position);
    w.Vector(value.velocity);
    return std::move(w).Bytes();
}
template <>
State Restored<State>(const std::string& bytes) {
    ByteReader r(bytes, "State");
    State s;
    s.epoch = r.Number();
    s.position = r.Vector();
    s.velocity = r.Vector();
    r.End();
    return s;
}

std::string Saved(const TwoLineSet& value) {
    ByteWriter w("TwoLineSet");
    w.Text(value.name);
    w.Text(value.line1);
    w.Text(value.line2);
    w.Number(value.epoch);
    w.Vector(value.position);
    w.Vector(value.velocity);
    Put(w, value.elements);
    return std::move(w).Bytes();
}
template <>
TwoLineSet Restored<TwoLineSet>(const std::string& bytes) {
    ByteReader r(bytes, "TwoLineSet");
    TwoLineSet s;
    s.name = r.Text();
    s.line1 = r.Text();
    s.line2 = r.Text();
    s.epoch = r.Number();
    s.position = r.Vector();
    s.velocity = r.Vector();
    s.elements = GetElements(r);
    r.End();
    return s;
}

std::string Saved(const Observations& value) {
    ByteWriter w("Observations");
    w.Integer(static_cast<std::int64_t>(value.values.size()));
    for (const orbitlib::Observation& o : value.values) {
        w.Number(o.utc);
        w.Vector(o.position);
        for (Real x : {o.orientation.xp, o.orientation.yp, o.orientation.ut1MinusUtc}) w.Number(x);
    }
    return std::move(w).Bytes();
}
template <>
Observations Restored<Observations>(const std::string& bytes) {
    ByteReader r(bytes, "Observations");
    Observations o;
    const std::size_t n = r.Count(7 * orbitlib::ExtendedSize);
    for (std::size_t i = 0; i < n; ++i) {
        orbitlib::Observation x;
        x.utc = r.Number();
        x.position = r.Vector();
        for (Real* v : {&x.orientation.xp, &x.orientation.yp, &x.orientation.ut1MinusUtc}) *v = r.Number();
        o.values.push_back(x);
    }
    r.End();
    return o;
}

std::string Saved(const Prediction& value) {
    ByteWriter w("Prediction");
    Put(w, value);
    return std::move(w).Bytes();
}
template <>
Prediction Restored<Prediction>(const std::string& bytes) {
    ByteReader r(bytes, "Prediction");
    Prediction p = GetPrediction(r);
    r.End();
    return p;
}

std::string Saved(const Comparison& value) {
    ByteWriter w("Comparison");
    Put(w, value.prediction);
    w.Vectors(value.differences);
    w.Vectors(value.rac);
    return std::move(w).Bytes();
}
template <>
Comparison Restored<Comparison>(const std::string& bytes) {
    ByteReader r(bytes, "Comparison");
    Comparison c;
    c.prediction = GetPrediction(r);
    c.differences = r.Vectors();
    c.rac = r.Vectors();
    r.End();
    return c;
}

std::string Saved(const orbitlib::EarthOrientation& value) {
    ByteWriter w("ErpTable");
    Put(w, value);
    return std::move(w).Bytes();
}
template <>
orbitlib::EarthOrientation Restored<orbitlib::EarthOrientation>(const std::string& bytes) {
    ByteReader r(bytes, "ErpTable");
    orbitlib::EarthOrientation t = GetTable(r);
    r.End();
    return t;
}

std::string Saved(const FitOutcome& f) {
    ByteWriter w("FitResult");
    w.Text(f.model);
    w.Integer(KindNumber(f.kind));
    w.Integer(f.options.threads);
    w.Integer(f.options.environmentSharing ? 1 : 0);
    w.Number(f.fitEpoch);
    Put(w, f.initialElements);
    Put(w, f.improvedElements);
    Put(w, f.improved);
    w.Numbers(f.sigma);
    w.Integer(static_cast<std::int64_t>(f.iterations.size()));
    for (const IterationFigures& i : f.iterations) {
        w.Integer(i.number);
        w.Integer(i.points);
        w.Integer(i.rank);
        w.Integer(static_cast<std::int64_t>(i.list.size()));
        for (int c : i.list) w.Integer(c);
        for (Real x : {i.rmsBefore, i.rmsAfter, i.smallest, i.largest}) w.Number(x);
        w.Numbers(i.corrections);
        w.Numbers(i.deviations);
        Put(w, i.after);
    }
    w.Numbers(f.residualEpochs);
    w.Vectors(f.residualsBefore);
    w.Vectors(f.residualsAfter);
    w.Text(f.failure);
    w.Integer(static_cast<std::int64_t>(f.warnings.size()));
    for (const std::string& line : f.warnings) w.Text(line);
    w.Text(f.dragWarning);
    w.Integer(f.untilConverged ? 1 : 0);
    w.Integer(f.converged ? 1 : 0);
    w.Integer(f.pointsUsed);
    w.Integer(static_cast<std::int64_t>(f.edited.size()));
    for (const orbitlib::EditedEpoch& e : f.edited) {
        w.Number(e.utc);
        w.Integer(static_cast<std::int64_t>(e.index));
        w.Number(e.residual);
        w.Text(e.reason);
    }
    const auto& table = f.determination ? f.determination->Model().orientation : nullptr;
    w.Integer(table ? 1 : 0);
    if (table) Put(w, *table);
    w.Numbers(f.unitCovariance);
    w.Number(f.covarianceRms);
    return std::move(w).Bytes();
}
template <>
FitOutcome Restored<FitOutcome>(const std::string& bytes) {
    ByteReader r(bytes, "FitResult");
    FitOutcome f;
    f.model = r.Text();
    f.kind = KindFrom(r.Integer());
    f.options.threads = static_cast<int>(r.Integer());
    f.options.environmentSharing = r.Integer() != 0;
    if (f.options.threads < 1 || f.options.threads > orbitlib::MaxRunThreads)
        throw std::invalid_argument("the pickled bytes are damaged (a thread count out of range)");
    f.fitEpoch = r.Number();
    f.initialElements = GetElements(r);
    f.improvedElements = GetElements(r);
    f.improved = GetValues(r);
    f.sigma = r.Numbers();
    const std::size_t n = r.Count(8);
    for (std::size_t k = 0; k < n; ++k) {
        IterationFigures i;
        i.kind = f.kind;
        i.epoch = f.fitEpoch;
        i.number = static_cast<int>(r.Integer());
        i.points = r.Integer();
        i.rank = static_cast<int>(r.Integer());
        const std::size_t columns = r.Count(8);
        for (std::size_t c = 0; c < columns; ++c) i.list.push_back(static_cast<int>(r.Integer()));
        for (Real* x : {&i.rmsBefore, &i.rmsAfter, &i.smallest, &i.largest}) *x = r.Number();
        i.corrections = r.Numbers();
        i.deviations = r.Numbers();
        i.after = GetValues(r);
        f.iterations.push_back(i);
    }
    f.residualEpochs = r.Numbers();
    f.residualsBefore = r.Vectors();
    f.residualsAfter = r.Vectors();
    f.failure = r.Text();
    const std::size_t warnings = r.Count(8);
    for (std::size_t k = 0; k < warnings; ++k) f.warnings.push_back(r.Text());
    f.dragWarning = r.Text();
    f.untilConverged = r.Integer() != 0;
    f.converged = r.Integer() != 0;
    f.pointsUsed = r.Integer();
    const std::size_t edited = r.Count(8);
    for (std::size_t k = 0; k < edited; ++k) {
        orbitlib::EditedEpoch e;
        e.utc = r.Number();
        e.index = static_cast<std::size_t>(r.Integer());
        e.residual = r.Number();
        e.reason = r.Text();
        f.edited.push_back(e);
    }
    std::shared_ptr<const orbitlib::EarthOrientation> table;
    if (r.Integer() != 0) table = std::make_shared<const orbitlib::EarthOrientation>(GetTable(r));
    f.unitCovariance = r.Numbers();
    f.covarianceRms = r.Number();
    r.End();
    RebuildDetermination(f, std::move(table));
    return f;
}

}  // namespace orbitpy
