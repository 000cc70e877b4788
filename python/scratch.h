// A private scratch directory for the readers that write the programs'
// scratch files (xyz.tmp) or read names as the settings files give them
// (cut to 20 characters): the files of the caller are reached through short
// links in it, and a failure names the caller's file again.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "orbitlib/io/output.h"
#include "orbitlib/io/text_file.h"

namespace orbitpy {

class ScratchDirectory {
public:
    // A new directory /tmp/oXXXXXX (short, so that its links keep within
    // the 20 characters of a settings name), with a report file that takes
    // the readers' report lines; console lines are dropped.
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // path inside the directory
    std::string File(const std::string& name) const { return directory_ + "/" + name; }
    // A link named tag to the caller's file (made absolute), as a name of
    // at most 20 characters; an empty name stays empty.  With open, the
    // caller's file is opened (and closed) first, so that a file that cannot
    // be opened fails under its own name with the code of its own path.
    std::string Link(const std::string& callerPath, const std::string& tag, bool open = true);
    // Runs work; an IoError that names a link names the caller's file.
    void Run(const std::function<void()>& work) const;

    const orbitlib::OutputContext& Out() const { return out_; }

private:
    std::string directory_;
    std::map<std::string, std::string> callerNames_;
    std::ostream console_;
    orbitlib::TextWriter report_;
    orbitlib::OutputContext out_{console_, report_};
};

}  // namespace orbitpy
