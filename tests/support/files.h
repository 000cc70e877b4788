// Test helpers for files: a scratch directory removed at the end of a test,
// one that is also the working directory for its lifetime, and a file's
// bytes and lines written and read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/check.h"

namespace orbittest {

// A fresh scratch directory (ScratchDirectory), removed again at the end of
// the test.
class Scratch {
public:
    explicit Scratch(const std::string& name) : dir_(ScratchDirectory(name)) {}
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Makes a fresh scratch directory the working directory for the lifetime of
// the object and goes back afterwards; the directory is made writable again
// before it is removed (a test may have taken the rights away).
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& name)
        : previous_(std::filesystem::current_path()), dir_(ScratchDirectory(name)) {
        std::filesystem::current_path(dir_);
    }
    ~WorkingDirectory() {
        namespace fs = std::filesystem;
        fs::current_path(previous_);
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// Makes an existing directory the working directory for the lifetime of
// the object and goes back afterwards (the readers take names relative to
// the working directory, as in a run).
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Writes the lines with the given line end after each.
inline void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       const std::string& end = "\n") {
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << end;
}

// The bytes of a file (empty when it cannot be read).
inline std::string Text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a text split at line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The bundled example of the source tree, and its files copied into dir
// (files of the same names there are replaced).
inline std::filesystem::path ExampleDir() { return std::filesystem::path(ORBIT_SOURCE_DIR) / "examples"; }
inline void CopyExample(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(ExampleDir()))
        std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// The lines of a file written with bare line feeds.
inline std::vector<std::string> FileLines(const std::filesystem::path& path) { return Lines(Text(path)); }

}  // namespace orbittest
