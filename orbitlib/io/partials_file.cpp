#include "orbitlib/io/partials_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include "orbitlib/io/failure.h"
#include "orbitlib/io/file_access.h"

namespace orbitlib {

namespace {

std::string RecordText(long long index) { return "record " + std::to_string(index + 1); }

}  // namespace

PartialsFile::~PartialsFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void PartialsFile::Open(const std::string& path, Mode mode, int unknowns) {
    if (file_ != nullptr) Close();
    path_ = path;
    unknowns_ = std::clamp(unknowns, 1, MaxUnknownCount);
    next_ = 0;
    pending_ = -1;
    writable_ = mode != Mode::Read;
    const int fd = mode == Mode::Read ? OpenInputFile(path)
                                      : OpenOwnFile(path, mode == Mode::Create ? OwnFileMode::Create : OwnFileMode::Update,
                                                    true);
    errno = 0;
    file_ = fdopen(fd, mode == Mode::Read ? "rb" : "r+b");
    if (file_ == nullptr) {
        const int errnum = errno;
        close(fd);
        throw FileError("open", path, errnum);
    }
}

void PartialsFile::Close() {
    if (file_ == nullptr) throw IoError("close", path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    std::FILE* f = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(f) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(f) == 0;
    if (!flushed || !closed) {
        const std::string where = pending_ >= 0 ? " at " + RecordText(pending_) : "";
        throw IoError("write", path_, 0,
                      CodeReason(IoWriteFailed) + where + WriteFailureNote(flushed ? errno : flushError),
                      IoWriteFailed);
    }
}

void PartialsFile::FlushWrite() {
    if (pending_ < 0) return;
    const long long index = pending_;
    pending_ = -1;
    errno = 0;
    if (std::fflush(file_) != 0)
        throw IoError("write", path_, 0, CodeReason(IoWriteFailed) + " at " + RecordText(index) + WriteFailureNote(errno),
                      IoWriteFailed);
}

void PartialsFile::Seek(long long index, const char* operation) {
    if (file_ == nullptr) throw IoError(operation, path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    // A record still in the buffer is written before the file is
    // positioned: its failure is a failed write, not a failed seek.
    FlushWrite();
    const auto offset = static_cast<off_t>(index) * static_cast<off_t>(RecordSize());
    if (index < 0 || fseeko(file_, offset, SEEK_SET) != 0)
        throw IoError("seek", path_, 0, "cannot position at " + RecordText(index), IoReadPastEnd);
}

bool PartialsFile::ReadNext(PartialsRecord& record) {
    Seek(next_, "read");
    std::array<std::uint8_t, LargestRecordSize> bytes{};
    const std::size_t size = RecordSize();
    const std::size_t got = std::fread(bytes.data(), 1, size, file_);
    if (got == 0 && std::feof(file_)) return false;
    if (got != size) {
        if (std::ferror(file_))
            throw IoError("read", path_, 0, "read error at " + RecordText(next_), IoReadPastEnd);
        throw IoError("read", path_, 0, RecordText(next_) + " is cut short by the end of the file",
                      IoReadPastEnd);
    }
    record = DecodeRecord(bytes.data(), unknowns_);
    ++next_;
    return true;
}

void PartialsFile::WriteAt(long long index, const PartialsRecord& record) {
    if (file_ != nullptr && !writable_)
        throw IoError("write", path_, 0, "file opened for reading only", IoAccessDenied);
    Seek(index, "write");
    std::array<std::uint8_t, LargestRecordSize> bytes{};
    EncodeRecord(record, unknowns_, bytes.data());
    const std::size_t size = RecordSize();
    pending_ = index;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size, file_) != size)
        throw IoError("write", path_, 0, CodeReason(IoWriteFailed) + " at " + RecordText(index) + WriteFailureNote(errno),
                      IoWriteFailed);
}

void PartialsFile::Append(const PartialsRecord& record) { WriteAt(RecordCount(), record); }

long long PartialsFile::RecordCount() {
    if (file_ == nullptr) throw IoError("seek", path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    FlushWrite();
    if (fseeko(file_, 0, SEEK_END) != 0) throw IoError("seek", path_, 0, "cannot find the end", IoReadPastEnd);
    const off_t size = ftello(file_);
    if (size < 0) throw IoError("seek", path_, 0, "cannot find the end", IoReadPastEnd);
    return static_cast<long long>(size / static_cast<off_t>(RecordSize()));
}

}  // namespace orbitlib
