#include "apps/common/run_lock.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orbitlib/io/failure.h"
#include "orbitlib/io/file_access.h"

namespace orbitapp {

namespace {

using orbitlib::CodeReason;
using orbitlib::IoError;

// How often the lock is tried again when the file was removed by the run
// that held it between the open and the lock.
constexpr int LockAttempts = 8;
// The longest line of the holder that a refusal shows.
constexpr std::size_t HolderTextLength = 80;

// The holder's line of the lock file: its first line, printable characters
// only; empty when there is none.
std::string HolderText(int fd) {
    char buffer[HolderTextLength] = {};
    const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
    std::string text;
    for (ssize_t i = 0; i < got; ++i) {
        const char c = buffer[i];
        if (c == '\n') break;
        if (c >= ' ' && c <= '~') text.push_back(c);
    }
    return text;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes the line at the start of the emptied file, a short write continued;
// the errno of the failure, or 0 when the line is written.
int WriteHolderLine(int fd, const std::string& line) {
    if (ftruncate(fd, 0) != 0) return errno;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t put = pwrite(fd, line.data() + done, line.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// True while the name still stands for the open file (a file removed by
// hand, and perhaps made anew by another run, is not removed again).
bool StillNamed(int fd, const std::string& path) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

}  // namespace

WorkingDirectoryLock::WorkingDirectoryLock(const std::string& program, const std::string& path) : path_(path) {
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        const int fd = orbitlib::OpenOwnFile(path, orbitlib::OwnFileMode::Keep, true);
        int locked = 0;
        do {
            locked = flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int errnum = errno;
            if (errnum == EWOULDBLOCK) {
                const std::string holder = HolderText(fd);
                close(fd);
                throw IoError("lock", path, 0,
                              CodeReason(orbitlib::IoAccessDenied) +
                                  " (the working directory is in use by another run" +
                                  (holder.empty() ? "" : ": " + holder) +
                                  "): run one program at a time in a directory, or give each run its own",
                              orbitlib::IoAccessDenied);
            }
            close(fd);
            throw IoError("lock", path, 0,
                          CodeReason(orbitlib::IoFileNotOpen) + " (the file system of the working directory does not lock files: " +
                              std::strerror(errnum) + ")",
                          orbitlib::IoFileNotOpen);
        }
        // The run that holds the lock removes the file before it lets the
        // lock go, so a lock on a file that the name does not lead to
        // locks nothing: take the lock again on the file of that name.
        if (!StillNamed(fd, path)) {
            close(fd);
            continue;
        }
        const std::string line = program + ", process " + std::to_string(getpid()) + "\n";
        if (const int errnum = WriteHolderLine(fd, line); errnum != 0) {
            // The run fails before it begins, and leaves no lock file.
            if (StillNamed(fd, path)) unlink(path.c_str());
            close(fd);
            throw IoError("write", path, 0, CodeReason(orbitlib::IoWriteFailed) + orbitlib::WriteFailureNote(errnum),
                          orbitlib::IoWriteFailed);
        }
        fd_ = fd;
        return;
    }
    throw IoError("lock", path, 0,
                  CodeReason(orbitlib::IoAccessDenied) +
                      " (the lock file keeps being removed: other runs are starting and ending in the working directory)",
                  orbitlib::IoAccessDenied);
}

WorkingDirectoryLock::~WorkingDirectoryLock() {
    if (fd_ < 0) return;
    if (StillNamed(fd_, path_)) unlink(path_.c_str());
    close(fd_);
}

void WorkingDirectoryLock::Release() {
    if (fd_ < 0) throw IoError("close", path_, 0, CodeReason(orbitlib::IoFileNotOpen), orbitlib::IoFileNotOpen);
    const int fd = fd_;
    fd_ = -1;
    if (StillNamed(fd, path_) && unlink(path_.c_str()) != 0) {
        const int errnum = errno;
        close(fd);
        throw orbitlib::FileError("delete", path_, errnum);
    }
    if (close(fd) != 0) throw IoError("close", path_, 0, CodeReason(orbitlib::IoWriteFailed), orbitlib::IoWriteFailed);
}

}  // namespace orbitapp
