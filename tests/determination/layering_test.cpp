// What the sources may reach: the Python module binds the library alone
// (nothing of apps/, no scratch files or links of its own), the library
// includes nothing of the programs or the module, and the text of xyz.tmp
// is parsed in one place (the scratch-file reader of io).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Source {
    fs::path path;
    std::string text;
};

std::vector<Source> SourcesUnder(const std::string& folder) {
    std::vector<Source> sources;
    const fs::path root = fs::path(ORBIT_SOURCE_DIR) / folder;
    if (!fs::exists(root)) return sources;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(entry.path());
        sources.push_back({entry.path(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    return sources;
}

TEST(Layering, TheModuleBindsTheLibraryAlone) {
    const std::vector<Source> module = SourcesUnder("python");
    if (module.empty()) GTEST_SKIP() << "no sources of the module";
    for (const Source& s : module) {
        EXPECT_EQ(s.text.find("#include \"apps/"), std::string::npos) << s.path << " includes the programs' code";
        for (const char* call : {"mkdtemp", "symlink(", "TextWriter", "PositionsFileName", "LoadSp3Positions"})
            EXPECT_EQ(s.text.find(call), std::string::npos) << s.path << " holds " << call;
    }
}

TEST(Layering, TheLibraryIncludesNothingOfTheProgramsAndParsesXyzTmpOnce) {
    const std::vector<Source> library = SourcesUnder("orbitlib");
    if (library.empty()) GTEST_SKIP() << "no sources of the library";
    std::vector<std::string> parsers;
    for (const Source& s : library) {
        EXPECT_EQ(s.text.find("#include \"apps/"), std::string::npos) << s.path;
        EXPECT_EQ(s.text.find("#include \"python/"), std::string::npos) << s.path;
        if (s.path.filename() != "number_lines.cpp" && s.path.filename() != "number_lines.h" &&
            s.text.find("ParseLineReals(") != std::string::npos)
            parsers.push_back(s.path.filename().string());
    }
    for (const Source& s : SourcesUnder("apps"))
        if (s.text.find("ParseLineReals(") != std::string::npos) parsers.push_back(s.path.filename().string());
    EXPECT_EQ(parsers, std::vector<std::string>{"fit_files.cpp"}) << "xyz.tmp is read back in one place only";
}

}  // namespace
