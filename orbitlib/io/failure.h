// The failure of a file operation or of a numeric read: what the programs
// report in one line on standard error before they stop.
#pragma once

#include <stdexcept>
#include <string>

namespace orbitlib {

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
    IoError(std::string operation, std::string file, long line, std::string reason, int code);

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

// "kovarin: read failed: file 'kovarin.ini', line 5: invalid numeric format (I/O error 106)"
std::string DescribeFailure(const std::string& program, const IoError& error);

// The I/O code and reason for a failed open of path with the given errno.
// A loop of symbolic links and a name too long are path problems (code 3).
int OpenErrorCode(int errnum, const std::string& path);
std::string CodeReason(int code);

// The IoError of a failed operation on path with the given errno: the code
// of OpenErrorCode, and CodeReason followed by what the errno adds ("path
// not found (a loop of symbolic links)").
IoError FileError(const std::string& operation, const std::string& path, int errnum);

}  // namespace orbitlib
