// Test helpers: compare a value with its reference and a stated tolerance
// (printing both with %.21Lg when they differ), scratch directories, and the
// location of the shared real data.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "orbitlib/core/errors.h"
#include "orbitlib/core/vectors.h"

namespace orbittest {

using orbitlib::Real;

inline std::string Show(Real x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg", x);
    return buffer;
}

// |value - reference| <= tolerance, with a readable failure.
inline ::testing::AssertionResult Near(Real value, Real reference, Real tolerance) {
    const Real diff = std::fabs(value - reference);
    if (diff <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value " << Show(value) << " reference " << Show(reference)
                                         << " differ by " << Show(diff) << " > " << Show(tolerance);
}
#define EXPECT_VVD(value, reference, tolerance, why) \
    EXPECT_TRUE(::orbittest::Near((value), (reference), (tolerance))) << (why)

// A fresh empty directory under the system's temporary directory.
inline std::filesystem::path ScratchDirectory(const std::string& name) {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tag = name;
    if (info != nullptr) tag += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : tag)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("orbit_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The read-only real data beside the project, or an empty path when absent.
inline std::filesystem::path SharedData() {
#ifdef ORBIT_SHARED_DATA
    std::filesystem::path p = ORBIT_SHARED_DATA;
    if (std::filesystem::exists(p / "tum17124.sp3")) return p;
#endif
    return {};
}

// The IoError that action throws; a test failure (and an empty error) when
// it throws none.
inline orbitlib::IoError CaughtIoError(const std::function<void()>& action) {
    try {
        action();
    } catch (const orbitlib::IoError& error) {
        return error;
    }
    ADD_FAILURE() << "no IoError";
    return orbitlib::IoError("", "", 0, "", 0);
}

}  // namespace orbittest
