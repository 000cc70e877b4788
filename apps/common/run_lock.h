// The lock of a working directory: one run of kovarin or tessoma at a time
// in a directory, as their scratch files xyz.tmp and der.tmp and their
// reports have fixed names there.
//
// The lock is an flock(2) lock on the file orbit.lock in the working
// directory, which also holds "<program>, process <pid>" of the run that
// holds it.  The kernel releases the lock when the process ends in any way,
// so a file left behind by a killed run (kill -9, a crash) does not stop the
// next run: that run takes the lock of the file and writes its own line.  A
// run removes the file when it ends, complete or failed.
#pragma once

#include <string>

namespace orbitapp {

// The lock file of the working directory, shared by both programs.
inline constexpr const char* RunLockFileName = "orbit.lock";

class WorkingDirectoryLock {
public:
    // Takes the lock for program (its name, for the line in the file).
    // Another run that holds it: IoError "lock", code 5, "access denied (the
    // working directory is in use by another run: tessoma, process 4242):
    // run one program at a time in a directory".  A file system that cannot
    // lock: IoError "lock", code 103.  The file is opened as the run's own
    // (OpenOwnFile): a link of its name is replaced, not followed.
    explicit WorkingDirectoryLock(const std::string& program, const std::string& path = RunLockFileName);
    // Releases the lock and removes the file unless Release did; failures
    // are not reported (the run has already failed).
    ~WorkingDirectoryLock();
    WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
    WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

    // Removes the file and releases the lock, both checked (IoError
    // "delete" or "close").  The file is removed while the lock is held; a
    // run that opened it just before finds it gone once it has the lock,
    // and opens the name again.
    void Release();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace orbitapp
