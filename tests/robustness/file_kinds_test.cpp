// Names that stand for something other than a plain file of the run, given
// to the two openers of orbitlib/io/file_access.h directly: what an input
// may be (a regular file after its links are followed), and how a file of
// the run's own is opened under a name that is a link, a FIFO, a second
// name of another file or a directory.  Every row opens the name "f" in a
// fresh directory; "keep/target" is a file of the user that must keep its
// bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "orbitlib/io/file_access.h"
#include "tests/robustness/fixtures.h"

namespace {

namespace fs = robust::fs;
using orbitlib::OwnFileMode;
using robust::Expected;
using robust::Io;

const std::string Target = "keep/target";
const std::string TargetBytes = "the user's file\n";

void RegularFile() { robust::WriteBytes("f", "old bytes of the run\n"); }
void LinkToTarget() { fs::create_symlink(Target, "f"); }
void LinkToNothing() { fs::create_symlink("keep/none", "f"); }
void Fifo() { ASSERT_EQ(::mkfifo("f", 0644), 0); }
void SecondNameOfTarget() { fs::create_hard_link(Target, "f"); }
void Directory() { fs::create_directory("f"); }
void LinkLoop() {
    fs::create_symlink("g", "f");
    fs::create_symlink("f", "g");
}

struct Row {
    std::string name;
    std::function<void()> prepare;  // what stands under "f" (nothing when empty)
    std::function<int()> open;      // the call, returning the descriptor
    Expected expected;
    std::string bytes;              // the bytes of "f" after the call when it succeeds (and writes nothing)
};

int Own(OwnFileMode mode) { return orbitlib::OpenOwnFile("f", mode, true); }
int Input() { return orbitlib::OpenInputFile("f"); }

TEST(FileKinds, OpenersOnNamesOfEveryKind) {
    const std::string other = "access denied (";
    const std::vector<Row> rows = {
        // Inputs.
        {"input: a regular file", RegularFile, Input, robust::Done(), "old bytes of the run\n"},
        {"input: a link to a regular file is followed", LinkToTarget, Input, robust::Done(), TargetBytes},
        {"input: missing", {}, Input, Io(2, "f", 0, "file not found"), ""},
        {"input: a dangling link", LinkToNothing, Input, Io(2, "f", 0, "file not found"), ""},
        {"input: a FIFO", Fifo, Input, Io(5, "f", 0, "access denied (a FIFO, not a regular file)"), ""},
        {"input: a link to /dev/null", [] { fs::create_symlink("/dev/null", "f"); }, Input,
         Io(5, "f", 0, "access denied (a character device, not a regular file)"), ""},
        {"input: a directory", Directory, Input, Io(5, "f", 0, "access denied (a directory, not a file)"), ""},
        {"input: a loop of links", LinkLoop, Input, Io(3, "f", 0, "path not found (a loop of symbolic links)"), ""},
        // Files of the run created anew: whatever stands under the name is
        // replaced, nothing is written through it.
        {"create: missing", {}, [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: its own file is emptied", RegularFile, [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: a link is replaced", LinkToTarget, [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: a dangling link is replaced, its target not made", LinkToNothing,
         [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: a FIFO is replaced", Fifo, [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: a second name of another file is replaced", SecondNameOfTarget,
         [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"create: a directory is refused", Directory, [] { return Own(OwnFileMode::Create); },
         Io(5, "f", 0, "access denied (a directory, not a file)"), ""},
        {"create: a loop of links is replaced", LinkLoop, [] { return Own(OwnFileMode::Create); }, robust::Done(), ""},
        {"keep: its own file keeps its bytes", RegularFile, [] { return Own(OwnFileMode::Keep); }, robust::Done(),
         "old bytes of the run\n"},
        {"keep: a link is replaced by an empty file", LinkToTarget, [] { return Own(OwnFileMode::Keep); },
         robust::Done(), ""},
        // Files the run appends to or rewrites: only its own.
        {"append: its own file", RegularFile, [] { return Own(OwnFileMode::Append); }, robust::Done(),
         "old bytes of the run\n"},
        {"append: a link is refused", LinkToTarget, [] { return Own(OwnFileMode::Append); },
         Io(5, "f", 0, other + "a symbolic link stands in the place of the run's own file)"), ""},
        {"update: missing", {}, [] { return Own(OwnFileMode::Update); }, Io(2, "f", 0, "file not found"), ""},
        {"update: a FIFO is refused", Fifo, [] { return Own(OwnFileMode::Update); },
         Io(5, "f", 0, other + "a FIFO stands in the place of the run's own file)"), ""},
        {"update: a second name of another file is refused", SecondNameOfTarget,
         [] { return Own(OwnFileMode::Update); },
         Io(5, "f", 0, other + "a file with other hard links stands in the place of the run's own file)"), ""},
        {"a name with a NUL character", {}, [] { return orbitlib::OpenOwnFile(std::string("f\0x", 3), OwnFileMode::Create, false); },
         Io(2, std::string("f\0x", 3), 0, "the name holds a NUL character"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const robust::WorkingDirectory dir("kinds");
        fs::create_directory("keep");
        robust::WriteBytes(Target, TargetBytes);
        if (row.prepare) row.prepare();
        int fd = -1;
        const robust::Outcome outcome = robust::Capture([&] { fd = row.open(); });
        EXPECT_TRUE(robust::Matches(outcome, row.expected));
        if (fd >= 0) {
            struct stat info {};
            ASSERT_EQ(::fstat(fd, &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ((::fcntl(fd, F_GETFL) & O_NONBLOCK), 0) << "in blocking mode";
            ::close(fd);
            EXPECT_EQ(robust::Text("f"), row.bytes);
        }
        EXPECT_EQ(robust::Text(Target), TargetBytes) << "nothing written through the name";
        EXPECT_FALSE(robust::Exists("keep/none")) << "no file made at the end of a link";
    }
}

}  // namespace
