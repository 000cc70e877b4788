// The two typed errors of the system, which the programs turn into their
// one-line messages: an orbit or an input outside the domain of the models
// (OrbitDomainError), and a failed file operation or numeric read (IoError,
// with the numeric input/output code of the reports).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace orbitlib {

class OrbitDomainError : public std::runtime_error {
public:
    explicit OrbitDomainError(const std::string& what) : std::runtime_error(what) {}
};

// Numeric input/output error codes of the reports.
enum IoCode : int {
    IoFileNotFound = 2,
    IoPathNotFound = 3,
    IoAccessDenied = 5,
    IoReadPastEnd = 100,
    IoWriteFailed = 101,
    IoFileNotOpen = 103,
    IoInvalidNumber = 106,
};

class IoError : public std::runtime_error {
public:
    // line is the 1-based line number of the file where a read is involved,
    // 0 when no line applies.
    IoError(std::string operation, std::string file, long line, std::string reason, int code)
        : std::runtime_error(operation + " " + file),
          operation_(std::move(operation)),
          file_(std::move(file)),
          line_(line),
          reason_(std::move(reason)),
          code_(code) {}

    const std::string& Operation() const { return operation_; }
    const std::string& File() const { return file_; }
    long Line() const { return line_; }
    const std::string& Reason() const { return reason_; }
    int Code() const { return code_; }

private:
    std::string operation_;
    std::string file_;
    long line_;
    std::string reason_;
    int code_;
};

}  // namespace orbitlib
