#include "python/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orbitlib/frames/time_scales.h"

namespace orbitpy {

namespace {

RealArray AsReals(py::handle value, const std::string& what) {
    py::object numpy = py::module_::import("numpy");
    py::object array = numpy.attr("asarray")(value);
    const char kind = py::cast<py::array>(array).dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
        throw py::type_error(what + ": real numbers wanted, not an array of dtype " +
                             py::str(py::cast<py::array>(array).dtype()).cast<std::string>());
    return RealArray::ensure(numpy.attr("asarray")(array, numpy.attr("longdouble")));
}

void CheckFinite(Real x, const std::string& what) {
    if (!std::isfinite(x)) throw py::value_error(what + ": a value is not a finite number");
}

}  // namespace

py::object LongDouble(Real x) {
    RealArray a(std::vector<py::ssize_t>{});
    *a.mutable_data() = x;
    return a.attr("__getitem__")(py::tuple());
}

Real ToReal(py::handle value, const std::string& what) {
    const RealArray a = AsReals(value, what);
    if (a.ndim() != 0 && a.size() != 1) throw py::value_error(what + ": one number wanted");
    const Real x = *a.data();
    CheckFinite(x, what);
    return x;
}

py::array Reals(const std::vector<Real>& values) {
    RealArray a(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), a.mutable_data());
    return a;
}

py::array VectorOf(const Vector3& v) {
    RealArray a(3);
    for (int k = 0; k < 3; ++k) a.mutable_data()[k] = v.e[k];
    return a;
}

py::array Vectors(const std::vector<Vector3>& vectors) {
    RealArray a({static_cast<py::ssize_t>(vectors.size()), py::ssize_t{3}});
    Real* out = a.mutable_data();
    for (const Vector3& v : vectors)
        for (int k = 0; k < 3; ++k) *out++ = v.e[k];
    return a;
}

py::array Rows3(const std::vector<Real>& values) {
    RealArray a({static_cast<py::ssize_t>(values.size() / 3), py::ssize_t{3}});
    std::copy(values.begin(), values.end(), a.mutable_data());
    return a;
}

py::array Datetimes(const std::vector<Mjd>& utcEpochs) {
    py::array_t<std::int64_t> ms(static_cast<py::ssize_t>(utcEpochs.size()));
    std::int64_t* out = ms.mutable_data();
    for (const Mjd t : utcEpochs) {
        const long day = orbitlib::UtcDay(t);
        if (!orbitlib::EndsWithLeapSecond(day)) {
            *out++ = std::llround((t - UnixEpochMjd) * 86400.0e3L);
            continue;
        }
        // A day of 86401 s: datetime64 has no 23:59:60, whose moments read
        // as the last millisecond of the day.
        const long long ofDay =
            std::min(static_cast<long long>(std::llround(orbitlib::UtcSecondOfDay(t) * 1000.0L)), 86399999LL);
        *out++ = static_cast<std::int64_t>(day - static_cast<long>(UnixEpochMjd)) * 86400000LL + ofDay;
    }
    return ms.attr("view")("datetime64[ms]");
}

std::vector<Mjd> EpochsArgument(py::handle value, const std::string& what) {
    py::object numpy = py::module_::import("numpy");
    py::array array = numpy.attr("atleast_1d")(numpy.attr("asarray")(value));
    std::vector<Mjd> epochs;
    if (array.ndim() != 1) throw py::value_error(what + ": a one-dimensional array of epochs wanted");
    if (array.dtype().kind() == 'M') {
        const py::array_t<std::int64_t> ns =
            array.attr("astype")("datetime64[ns]").attr("astype")(numpy.attr("int64"));
        const py::array isNat = numpy.attr("isnat")(array);
        if (py::cast<bool>(isNat.attr("any")())) throw py::value_error(what + ": an epoch is NaT");
        for (py::ssize_t i = 0; i < ns.size(); ++i) {
            const Mjd plain = UnixEpochMjd + static_cast<Real>(ns.data()[i]) / 86400.0e9L;
            const long day = orbitlib::UtcDay(plain);
            if (!orbitlib::EndsWithLeapSecond(day)) {
                epochs.push_back(plain);
                continue;
            }
            // The seconds of a day of 86401 s (UTC epochs, time_scales.h).
            const long long ofDay =
                ns.data()[i] - static_cast<long long>(day - static_cast<long>(UnixEpochMjd)) * 86400000000000LL;
            epochs.push_back(orbitlib::UtcFromDaySecond(day, static_cast<Real>(ofDay) / 1e9L));
        }
        return epochs;
    }
    const RealArray a = AsReals(array, what);
    epochs.assign(a.data(), a.data() + a.size());
    for (const Mjd t : epochs) CheckFinite(t, what);
    return epochs;
}

std::vector<Real> RealsArgument(py::handle value, std::size_t n, const std::string& what) {
    const RealArray a = AsReals(value, what);
    std::vector<Real> values;
    if (a.ndim() == 0 || (a.ndim() == 1 && a.size() == 1 && n != 1)) {
        values.assign(n, *a.data());
    } else {
        if (a.ndim() != 1 || static_cast<std::size_t>(a.size()) != n)
            throw py::value_error(what + ": " + std::to_string(n) + " values wanted, one per epoch");
        values.assign(a.data(), a.data() + a.size());
    }
    for (const Real x : values) CheckFinite(x, what);
    return values;
}

std::vector<Vector3> VectorsArgument(py::handle value, std::size_t n, const std::string& what) {
    RealArray a = AsReals(value, what);
    if (a.ndim() == 1 && a.size() == 3 && n == 1) a = RealArray::ensure(a.attr("reshape")(1, 3));
    if (a.ndim() != 2 || a.shape(1) != 3 || static_cast<std::size_t>(a.shape(0)) != n)
        throw py::value_error(what + ": an array of shape (" + std::to_string(n) + ", 3) wanted");
    std::vector<Vector3> vectors(n);
    const Real* in = a.data();
    for (Vector3& v : vectors)
        for (int k = 0; k < 3; ++k) {
            v.e[k] = *in++;
            CheckFinite(v.e[k], what);
        }
    return vectors;
}

Vector3 VectorArgument(py::handle value, const std::string& what) {
    const RealArray a = AsReals(value, what);
    if (a.ndim() != 1 || a.size() != 3) throw py::value_error(what + ": three values wanted");
    Vector3 v(a.data()[0], a.data()[1], a.data()[2]);
    for (int k = 0; k < 3; ++k) CheckFinite(v.e[k], what);
    return v;
}

}  // namespace orbitpy
