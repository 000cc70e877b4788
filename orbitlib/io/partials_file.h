// The checked file of fixed-size PartialsRecord records (der.tmp): every
// open, read, positioning, write and close either succeeds or throws IoError
// naming the file.  A record written is handed to the system before the file
// is positioned again, so that a full disk is reported as the failed write
// of that record (code 101).  The file is the run's own (OpenOwnFile):
// created as a regular file in the place of a link of its name, never
// written through one.
#pragma once

#include <cstdio>
#include <string>

#include "orbitlib/fit/partials_record.h"

namespace orbitlib {

class PartialsFile {
public:
    // Create: a new empty file (an existing one is truncated), for appending
    // and rewriting.  Update: an existing file, for reading and rewriting in
    // place.  Read: an existing file, for reading only.
    enum class Mode { Create, Update, Read };

    PartialsFile() = default;
    // unknowns: the m of the records (RecordSizeFor(m) bytes each; 7, the
    // classic model's, by default).
    PartialsFile(const std::string& path, Mode mode, int unknowns = UnknownCount) { Open(path, mode, unknowns); }
    ~PartialsFile();
    PartialsFile(const PartialsFile&) = delete;
    PartialsFile& operator=(const PartialsFile&) = delete;

    void Open(const std::string& path, Mode mode, int unknowns = UnknownCount);
    int Unknowns() const { return unknowns_; }
    std::size_t RecordSize() const { return RecordSizeFor(unknowns_); }
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Reads the record at the read position and moves the position on by
    // one.  False (and nothing read) at the end of the file; a record cut
    // short by the end of the file is an error.
    bool ReadNext(PartialsRecord& record);
    // Index (from 0) of the record that the next ReadNext reads.
    long long ReadPosition() const { return next_; }
    // Moves the read position to the first record.
    void Rewind() { next_ = 0; }

    // Writes the record with index (from 0) in place; index = the number of
    // records appends.  The read position does not change.
    void WriteAt(long long index, const PartialsRecord& record);
    // Writes the record after the last one.
    void Append(const PartialsRecord& record);

    // Number of whole records in the file.
    long long RecordCount();

private:
    void Seek(long long index, const char* operation);
    // Hands the record written last to the system; a failure is a failed
    // write of that record.
    void FlushWrite();

    std::FILE* file_ = nullptr;
    std::string path_;
    bool writable_ = false;
    long long next_ = 0;
    int unknowns_ = UnknownCount;
    long long pending_ = -1;  // index of a record written but maybe not yet handed on, -1: none
};

}  // namespace orbitlib
