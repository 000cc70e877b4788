#include "orbitlib/io/file_access.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "orbitlib/io/failure.h"

namespace orbitlib {

namespace {

// A name with a NUL character would open the file named by the characters
// before it, not the file that the messages name.
void CheckName(const std::string& path) {
    if (path.find('\0') != std::string::npos)
        throw IoError("open", path, 0, CodeReason(IoFileNotFound) + " (the name holds a NUL character)",
                      IoFileNotFound);
}

[[noreturn]] void ThrowNotRegular(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        throw IoError("open", path, 0, CodeReason(IoAccessDenied) + " (a directory, not a file)", IoAccessDenied);
    throw IoError("open", path, 0, CodeReason(IoAccessDenied) + " (" + FileKind(info.st_mode) + ", not a regular file)",
                  IoAccessDenied);
}

// The descriptor in blocking mode again (it was opened without blocking, so
// that a FIFO put under the name at the last moment cannot hold the open).
void ClearNonBlocking(int fd, const std::string& path) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int errnum = errno;
        close(fd);
        throw FileError("open", path, errnum);
    }
}

// A file of the run's own: a regular file with no other name.
bool IsOwnFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink <= 1; }

std::string ForeignKind(const struct stat& info) {
    return S_ISREG(info.st_mode) ? "a file with other hard links" : FileKind(info.st_mode);
}

// How often OpenOwnFile looks at the name again when it changes between the
// look and the open (another process at work in the directory).
constexpr int OwnFileAttempts = 8;

// The directory part of a name ("." for a bare name) and its file name.
std::pair<std::string, std::string> SplitName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes path when it is a regular file; a missing name is no error.
void RemoveRegularFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw FileError("open", path, errno);
    }
    if (!S_ISREG(info.st_mode)) return;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError("delete", path, errno);
}

// True for "." + fileName + "." + digits + ".part".
bool IsTemporaryOf(const std::string& entry, const std::string& fileName) {
    const std::string head = "." + fileName + ".";
    const std::string tail = ".part";
    if (entry.size() <= head.size() + tail.size() || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t k = head.size(); k < entry.size() - tail.size(); ++k)
        if (entry[k] < '0' || entry[k] > '9') return false;
    return true;
}

}  // namespace

std::string OutputTemporaryName(const std::string& path, long processId) {
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + fileName + "." + std::to_string(processId) + ".part";
}

void RemovePreviousOutputs(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        CheckName(path);
        RemoveRegularFile(path);
        const auto [directory, fileName] = SplitName(path);
        DIR* listing = opendir(directory.c_str());
        if (listing == nullptr) throw FileError("open", directory, errno);
        std::vector<std::string> temporaries;
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(listing);
            if (entry == nullptr) break;
            if (IsTemporaryOf(entry->d_name, fileName))
                temporaries.push_back(directory == "." ? std::string(entry->d_name)
                                                      : directory + (directory == "/" ? "" : "/") + entry->d_name);
        }
        const int errnum = errno;
        closedir(listing);
        if (errnum != 0) throw FileError("read", directory, errnum);
        for (const std::string& temporary : temporaries) RemoveRegularFile(temporary);
    }
}

std::string FileKind(unsigned mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a directory";
    return "a regular file";
}

int OpenInputFile(const std::string& path) {
    CheckName(path);
    // Looked at before the open: the open of a FIFO or a device is never
    // attempted.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw FileError("open", path, errno);
    if (!S_ISREG(info.st_mode)) ThrowNotRegular(path, info);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FileError("open", path, errno);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int errnum = errno;
        close(fd);
        if (!S_ISREG(info.st_mode)) ThrowNotRegular(path, info);
        throw FileError("open", path, errnum);
    }
    ClearNonBlocking(fd, path);
    return fd;
}

int OpenOwnFile(const std::string& path, OwnFileMode mode, bool readable) {
    CheckName(path);
    const bool replaces = mode == OwnFileMode::Create || mode == OwnFileMode::Keep;
    int flags = (readable ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (mode != OwnFileMode::Update) flags |= O_CREAT;
    if (mode == OwnFileMode::Append) flags |= O_APPEND;
    for (int attempt = 0; attempt < OwnFileAttempts; ++attempt) {
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) ThrowNotRegular(path, info);
            if (!IsOwnFile(info)) {
                if (!replaces)
                    throw IoError("open", path, 0,
                                  CodeReason(IoAccessDenied) + " (" + ForeignKind(info) +
                                      " stands in the place of the run's own file)",
                                  IoAccessDenied);
                // The name, not what it leads to, is removed.
                if (unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError("delete", path, errno);
            }
        } else if (errno != ENOENT) {
            throw FileError("open", path, errno);
        }
        const int fd = open(path.c_str(), flags, 0666);
        if (fd < 0) {
            // ELOOP: a link put under the name since the look (O_NOFOLLOW);
            // ENXIO: a FIFO without a reader.  Look again.
            if (errno == ELOOP || errno == ENXIO) continue;
            throw FileError("open", path, errno);
        }
        if (fstat(fd, &info) != 0) {
            const int errnum = errno;
            close(fd);
            throw FileError("open", path, errnum);
        }
        if (!IsOwnFile(info)) {
            close(fd);
            continue;
        }
        ClearNonBlocking(fd, path);
        if (mode == OwnFileMode::Create && ftruncate(fd, 0) != 0) {
            const int errnum = errno;
            close(fd);
            throw FileError("open", path, errnum);
        }
        return fd;
    }
    throw IoError("open", path, 0,
                  CodeReason(IoAccessDenied) + " (the name keeps changing: another process is at work on it)",
                  IoAccessDenied);
}

}  // namespace orbitlib
