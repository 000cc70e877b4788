// The values between numpy and the library: extended reals as numpy
// longdouble (the 80-bit value of x86-64, whole), vectors as arrays of
// shape (3,) and (n, 3), UTC epochs as MJD in longdouble, and as numpy
// datetime64 for display.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"

namespace orbitpy {

namespace py = pybind11;
using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

using RealArray = py::array_t<Real, py::array::c_style | py::array::forcecast>;

// The MJD of 1970-01-01 0 h, the origin of numpy's datetime64.
inline constexpr Real UnixEpochMjd = 40587.0L;

// A numpy longdouble scalar holding x.
py::object LongDouble(Real x);
// The value of a Python number or numpy scalar (longdouble kept whole);
// TypeError/ValueError when it is none, ValueError when it is not finite.
Real ToReal(py::handle value, const std::string& what);

// Arrays of shape (n,), (3,) and (n, 3), dtype longdouble.
py::array Reals(const std::vector<Real>& values);
py::array VectorOf(const Vector3& v);
py::array Vectors(const std::vector<Vector3>& vectors);
// Array of shape (n, 3) of 3 n values row after row.
py::array Rows3(const std::vector<Real>& values);

// UTC epochs (MJD) as datetime64[ms]: (t - 40587) 86400e3 milliseconds,
// rounded to the millisecond; on a day that ends with a leap second the
// seconds of its 86401 (time_scales.h), the leap second itself, which
// datetime64 cannot hold, as the last millisecond of the day.
py::array Datetimes(const std::vector<Mjd>& utcEpochs);

// UTC epochs from an array-like of MJD (any real dtype; longdouble kept
// whole), a datetime64 array (its seconds of a day that ends with a leap
// second placed in that day's 86401), or one scalar: a vector of n epochs;
// every epoch must be finite.
std::vector<Mjd> EpochsArgument(py::handle value, const std::string& what);
// n reals (a scalar is repeated n times).
std::vector<Real> RealsArgument(py::handle value, std::size_t n, const std::string& what);
// (n, 3) vectors; a (3,) array when n is 1.
std::vector<Vector3> VectorsArgument(py::handle value, std::size_t n, const std::string& what);
// One vector of 3 values.
Vector3 VectorArgument(py::handle value, const std::string& what);

}  // namespace orbitpy
