/*
 * Link puts short symbolic links to the caller's files in a temporary directory and records each
 * in callerNames_. Run looks up the file of an IoError there and rethrows it under the caller's
 * path, so links are made before the work that reads them. The destructor removes the links, not
 * their targets.
 */
#include "python/scratch.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/failure.h"

namespace orbitpy {

ScratchDirectory::ScratchDirectory() : console_(nullptr) {
    char pattern[] = "/tmp/oXXXXXX";
    if (mkdtemp(pattern) == nullptr) throw orbitlib::FileError("create", "/tmp/oXXXXXX", errno);
    directory_ = pattern;
    report_.Open(File("r"), orbitlib::TextWriter::Mode::Create);
}

ScratchDirectory::~ScratchDirectory() {
    try {
        if (report_.IsOpen()) report_.Close();
    } catch (...) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string ScratchDirectory::Link(const std::string& callerPath, const std::string& tag, bool open) {
    if (callerPath.find_first_not_of(' ') == std::string::npos) return callerPath;
    if (open) {
        orbitlib::TextReader probe(callerPath);
        probe.Close();
    }
    std::error_code error;
    // A relative target would be resolved from the link's own directory, not the working
    // directory.
    const std::filesystem::path target = std::filesystem::absolute(callerPath, error);
    const std::string link = File(tag);
    // A tag already used in this directory fails here, as an existing link is not replaced.
    std::filesystem::create_symlink(error ? std::filesystem::path(callerPath) : target, link, error);
    if (error) throw orbitlib::FileError("link", callerPath, error.value());
    callerNames_[link] = callerPath;
    return link;
}

void ScratchDirectory::Run(const std::function<void()>& work) const {
    try {
        work();
    } catch (const orbitlib::IoError& e) {
        const auto caller = callerNames_.find(e.File());
        if (caller == callerNames_.end()) throw;
        throw orbitlib::IoError(e.Operation(), caller->second, e.Line(), e.Reason(), e.Code());
    }
}

}  // namespace orbitpy
