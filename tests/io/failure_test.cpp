// The codes and reasons of failed file operations from their errno
// (FileError), and what the errno of a failed write adds to its reason
// (WriteFailureNote): each row is the line a user reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "orbitlib/io/failure.h"

namespace {

struct ErrnoCase {
    int errnum;
    int code;
    std::string reason;
};

TEST(FileError, CodeAndReasonOfEachErrno) {
    const ErrnoCase cases[] = {
        {ENOENT, orbitlib::IoFileNotFound, "file not found"},
        {ENOTDIR, orbitlib::IoPathNotFound, "path not found"},
        {ELOOP, orbitlib::IoPathNotFound, "path not found (a loop of symbolic links)"},
        {ENAMETOOLONG, orbitlib::IoPathNotFound, "path not found (the name is too long)"},
        {EACCES, orbitlib::IoAccessDenied, "access denied"},
        {EPERM, orbitlib::IoAccessDenied, "access denied"},
        {EISDIR, orbitlib::IoAccessDenied, "access denied (a directory, not a file)"},
        // Permissions would not help: the file system is mounted read-only.
        {EROFS, orbitlib::IoAccessDenied, "access denied (a read-only file system)"},
        {EIO, orbitlib::IoFileNotOpen, "file not open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const orbitlib::IoError error = orbitlib::FileError("open", "x", c.errnum);
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Reason(), c.reason);
        EXPECT_EQ(orbitlib::DescribeFailure("kovarin", error),
                  "kovarin: open failed: file 'x': " + c.reason + " (I/O error " + std::to_string(c.code) + ")");
    }
}

TEST(WriteFailureNote, WhatTheErrnoOfAFailedWriteAdds) {
    EXPECT_EQ(orbitlib::WriteFailureNote(EFBIG), " (the limit on the size of files is reached: ulimit -f)");
    EXPECT_EQ(orbitlib::WriteFailureNote(ENOSPC), " (no space left on the device)");
    EXPECT_EQ(orbitlib::WriteFailureNote(EIO), "");
    EXPECT_EQ(orbitlib::WriteFailureNote(0), "");
}

}  // namespace
