#include "orbitlib/io/failure.h"

#include <cerrno>
#include <sys/stat.h>

namespace orbitlib {

std::string DescribeFailure(const std::string& program, const IoError& error) {
    std::string text = program + ": " + error.Operation() + " failed: file '" + error.File() + "'";
    if (error.Line() > 0) text += ", line " + std::to_string(error.Line());
    text += ": " + error.Reason() + " (I/O error " + std::to_string(error.Code()) + ")";
    return text;
}

int OpenErrorCode(int errnum, const std::string& path) {
    switch (errnum) {
        case ENOENT: {
            // A missing directory on the way is "path not found".
            const auto slash = path.find_last_of('/');
            if (slash != std::string::npos && slash > 0) {
                struct stat info {};
                if (stat(path.substr(0, slash).c_str(), &info) != 0) return IoPathNotFound;
            }
            return IoFileNotFound;
        }
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return IoPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return IoAccessDenied;
        default:
            return IoFileNotOpen;
    }
}

std::string CodeReason(int code) {
    switch (code) {
        case IoFileNotFound: return "file not found";
        case IoPathNotFound: return "path not found";
        case IoAccessDenied: return "access denied";
        case IoReadPastEnd: return "read past end of file";
        case IoWriteFailed: return "write failed";
        case IoFileNotOpen: return "file not open";
        case IoInvalidNumber: return "invalid numeric format";
        default: return "input/output error";
    }
}

IoError FileError(const std::string& operation, const std::string& path, int errnum) {
    const int code = OpenErrorCode(errnum, path);
    std::string reason = CodeReason(code);
    if (errnum == ELOOP) reason += " (a loop of symbolic links)";
    if (errnum == ENAMETOOLONG) reason += " (the name is too long)";
    if (errnum == EISDIR) reason += " (a directory, not a file)";
    if (errnum == EROFS) reason += " (a read-only file system)";
    return IoError(operation, path, 0, reason, code);
}

std::string WriteFailureNote(int errnum) {
    if (errnum == ENOSPC) return " (no space left on the device)";
    if (errnum == EFBIG) return " (the limit on the size of files is reached: ulimit -f)";
    return "";
}

}  // namespace orbitlib
