// Golden-file comparison of whole texts (reports, console output) for the
// tests of the layouts: the golden files live in tests/io/golden/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/files.h"

namespace orbittest {

inline std::string GoldenPath(const std::string& name) {
    return std::string(ORBIT_SOURCE_DIR) + "/tests/io/golden/" + name;
}

// Compares text with the golden file; with ORBIT_WRITE_GOLDEN set the
// golden file is written instead (to be reviewed before it is committed).
inline void ExpectGolden(const std::string& text, const std::string& name) {
    if (std::getenv("ORBIT_WRITE_GOLDEN") != nullptr) std::ofstream(GoldenPath(name), std::ios::binary) << text;
    EXPECT_EQ(text, Text(GoldenPath(name))) << name;
}

}  // namespace orbittest
