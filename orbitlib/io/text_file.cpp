/*
 * Reads text one line at a time from a disk file or a stream, and writes text through buffered
 * stdio, turning failures into exceptions. Both ways of opening a reader first reset its state and
 * look at the first ten bytes for signs of compression; ReadLine then takes characters through Get
 * and Unget, which hide where they come from. While reading, it keeps flags on cut lines and stray
 * carriage returns, and these later become the notes added to error messages. A writer must be
 * closed explicitly for a failure to write its last buffered bytes to be reported.
 */
#include "orbitlib/io/text_file.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "orbitlib/io/failure.h"
#include "orbitlib/io/file_access.h"

namespace orbitlib {

namespace {

using namespace std::string_view_literals;

// Said with a failure after a line that was read in parts or after a bare
// carriage return.
const char* const CutLineNote = "; the line is longer than 254 characters, and its rest is read as the next line";
const char* const BareReturnNote =
    "; the file ends lines with a bare carriage return, which does not end a line: use LF or CR LF line ends";

// The first bytes of the compressed files one meets beside SP3 and ERP
// files; no text file begins with them (each holds a control character or,
// for bzip2, the block mark after the level digit).
struct CompressedFormat {
    // A string_view with its own length, because the xz mark ends in a NUL byte that a C string
    // would lose.
    std::string_view magic;
    const char* name;
    const char* command;
};
constexpr CompressedFormat CompressedFormats[] = {
    {"\x1f\x8b"sv, "gzip", "gzip -d"},
    {"\x1f\x9d"sv, "compress (.Z)", "gzip -d or uncompress"},
    {"\xfd" "7zXZ\0"sv, "xz", "xz -d"},
    {"\x28\xb5\x2f\xfd"sv, "zstd", "zstd -d"},
    {"PK\x03\x04"sv, "zip", "unzip"},
};
constexpr std::string_view Bzip2Magic = "BZh"sv;        // then the level digit 1-9
constexpr std::string_view Bzip2BlockMark = "1AY&SY"sv;  // then the first block
// The longest mark sets this: bzip2 needs 3 letters, 1 level digit and 6 block bytes.
constexpr std::size_t MagicBytes = 10;

// The note for a file that begins as a compressed file does, or an empty
// text.
std::string CompressedNote(std::string_view head) {
    for (const auto& format : CompressedFormats) {
        if (head.substr(0, format.magic.size()) == format.magic)
            return std::string("; the file looks compressed (") + format.name + "): uncompress it first, e.g. with " +
                   format.command;
    }
    // The size test comes first because head[3] and substr(4) need a head that long; a shorter
    // file is simply not taken for bzip2.
    if (head.size() == MagicBytes && head.substr(0, 3) == Bzip2Magic && head[3] >= '1' && head[3] <= '9' &&
        head.substr(4) == Bzip2BlockMark)
        return "; the file looks compressed (bzip2): uncompress it first, e.g. with bzip2 -d";
    return {};
}

}  // namespace

TextReader::~TextReader() {
    if (file_ != nullptr) std::fclose(file_);
}

TextReader::TextReader(std::istream& in, const std::string& name) { Open(in, name); }

void TextReader::Reset(const std::string& path) {
    // Done before path_ changes, so a failing close names the old file.
    if (file_ != nullptr) Close();
    stream_ = nullptr;
    pending_.clear();
    path_ = path;
    line_ = 0;
    continuation_ = false;
    cut_ = false;
    bareReturn_ = false;
    compressedNote_.clear();
}

void TextReader::Open(std::istream& in, const std::string& name) {
    Reset(name);
    stream_ = &in;
    // The first bytes tell a compressed file, as for a file on disk.
    char head[MagicBytes] = {};
    in.read(head, sizeof head);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0) compressedNote_ = CompressedNote(std::string_view(head, got));
    // A stream shorter than the head sets eof and fail. Clearing them lets later reads meet the
    // end afresh; a bad stream keeps its state so that Failed still reports it.
    if (in.eof() && !in.bad()) in.clear();
    // Stored in reverse because Get takes from the back: a stream "abc" is kept as "cba" and comes
    // out as a, b, c.
    for (std::size_t i = got; i > 0; --i) pending_.push_back(head[i - 1]);
}

int TextReader::Get() {
    if (!pending_.empty()) {
        // Through unsigned char, so that a byte 0xFF gives 255 and is not mistaken for EOF.
        const int c = static_cast<unsigned char>(pending_.back());
        pending_.pop_back();
        return c;
    }
    if (file_ != nullptr) return std::getc(file_);
    const std::istream::int_type c = stream_->get();
    if (c == std::istream::traits_type::eof()) return EOF;
    return static_cast<unsigned char>(std::istream::traits_type::to_char_type(c));
}

void TextReader::Unget(int c) {
    if (c == EOF) return;
    // Callers put back at most the one character just read, which is all that ungetc guarantees.
    if (file_ != nullptr && pending_.empty()) {
        std::ungetc(c, file_);
        return;
    }
    pending_.push_back(static_cast<char>(c));
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = OpenInputFile(path);
    std::string text;
    char buffer[65536];
    // One read may return fewer bytes than asked for, so only a result of 0 ends the loop; a read
    // interrupted by a signal is repeated.
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            throw IoError("read", path, 0, "read error", IoReadPastEnd);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (close(fd) != 0) throw IoError("close", path, 0, "close failed", IoFileNotOpen);
    return text;
}

// Needs an open reader, since stream_ is used when file_ is null. It asks bad() and not fail(),
// because reaching the end of a stream also sets the fail state.
bool TextReader::Failed() const { return file_ != nullptr ? std::ferror(file_) != 0 : stream_->bad(); }

void TextReader::Open(const std::string& path) {
    Reset(path);
    const int fd = OpenInputFile(path);
    // A compressed file reads as lines of junk with bare carriage returns;
    // its first bytes tell what it is.
    char head[MagicBytes] = {};
    // pread leaves the file position alone, so the stream made below still starts at the first
    // byte. If it fails, there is just no note.
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got > 0) compressedNote_ = CompressedNote(std::string_view(head, static_cast<std::size_t>(got)));
    errno = 0;
    file_ = fdopen(fd, "rb");
    if (file_ == nullptr) {
        // Saved first, as close may change errno.
        const int errnum = errno;
        close(fd);
        throw FileError("open", path, errnum);
    }
}

std::string TextReader::LineEndNote() const {
    // Stands alone: cut lines and bare carriage returns are only symptoms when the data is
    // compressed.
    if (!compressedNote_.empty()) return compressedNote_;
    return std::string(cut_ ? CutLineNote : "") + (bareReturn_ ? BareReturnNote : "");
}

std::string TextReader::EndOfFileNote() const {
    if (!compressedNote_.empty()) return compressedNote_;
    return bareReturn_ ? BareReturnNote : "";
}

void TextReader::Close() {
    if (stream_ != nullptr) {
        stream_ = nullptr;
        pending_.clear();
        return;
    }
    if (file_ == nullptr) throw IoError("close", path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    std::FILE* f = file_;
    // Cleared before fclose, so that the destructor cannot close the file a second time when this
    // throws.
    file_ = nullptr;
    if (std::fclose(f) != 0) throw IoError("close", path_, 0, "close failed", IoFileNotOpen);
}

bool TextReader::AtEnd() {
    if (!IsOpen()) throw IoError("read", path_, line_, CodeReason(IoFileNotOpen), IoFileNotOpen);
    const int c = Get();
    if (c == EOF) {
        // The failure belongs to the line about to be read, hence the number after the last one.
        if (Failed()) throw IoError("read", path_, line_ + 1, "read error", IoReadPastEnd);
        return true;
    }
    Unget(c);
    return false;
}

std::string TextReader::ReadLine() {
    if (AtEnd())
        throw IoError("read", path_, line_ + 1, CodeReason(IoReadPastEnd) + EndOfFileNote(), IoReadPastEnd);
    // The tail of a long line is also a cut line and keeps its number. A line of 300 characters
    // comes as 254 and then 46, both with the same LineNumber and with LineWasCut true.
    cut_ = continuation_;
    if (!continuation_) ++line_;
    continuation_ = false;
    std::string text;
    for (;;) {
        const int c = Get();
        if (c == EOF) {
            if (Failed()) throw IoError("read", path_, line_, "read error", IoReadPastEnd);
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            const int next = Get();
            // In CR CR LF the first return is not counted as bare, because the second is put back
            // and judged in its own turn. A return at the very end of the file does count.
            if (next != '\n' && next != '\r') bareReturn_ = true;
            if (next != EOF) Unget(next);
            continue;
        }
        text.push_back(static_cast<char>(c));
        if (text.size() == MaxLineLength) {
            // The rest of an overlong line comes with the next read.  A line
            // end right here ends this line, whether it is LF or CR LF, so
            // that both kinds of file read alike.
            int next = Get();
            while (next == '\r') next = Get();
            // Without this, a line of exactly 254 characters would be followed by an empty line
            // that the file does not have.
            if (next == '\n') break;
            if (next != EOF) {
                Unget(next);
                continuation_ = true;
                cut_ = true;
            }
            break;
        }
    }
    return text;
}

void TextReader::FailNumber(const std::string& what) const {
    throw IoError("read", path_, line_, CodeReason(IoInvalidNumber) + (what.empty() ? "" : " (" + what + ")") + LineEndNote(),
                  IoInvalidNumber);
}

TextWriter::~TextWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

void TextWriter::Open(const std::string& path, Mode mode) {
    if (file_ != nullptr) Close();
    path_ = path;
    const int fd = OpenOwnFile(path, mode == Mode::Create ? OwnFileMode::Create : OwnFileMode::Append, false);
    errno = 0;
    file_ = fdopen(fd, mode == Mode::Create ? "wb" : "ab");
    if (file_ == nullptr) {
        const int errnum = errno;
        close(fd);
        throw FileError("open", path, errnum);
    }
}

void TextWriter::Write(std::string_view text) {
    if (file_ == nullptr) throw IoError("write", path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    errno = 0;
    // fwrite only fills the stdio buffer as a rule, so a full disk may not show until a later
    // Write or Close.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw IoError("write", path_, 0, CodeReason(IoWriteFailed) + WriteFailureNote(errno), IoWriteFailed);
}

void TextWriter::WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
}

void TextWriter::Close() {
    if (file_ == nullptr) throw IoError("close", path_, 0, CodeReason(IoFileNotOpen), IoFileNotOpen);
    std::FILE* f = file_;
    file_ = nullptr;
    errno = 0;
    // Flushed separately so that its errno is kept before fclose can change it. fclose runs even
    // after a failed flush, to release the file, and the message uses the errno of the step that
    // failed first.
    const bool flushed = std::fflush(f) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(f) == 0;
    if (!flushed || !closed)
        throw IoError("write", path_, 0, CodeReason(IoWriteFailed) + WriteFailureNote(flushed ? errno : flushError),
                      IoWriteFailed);
}

void DeleteFile(const std::string& path) {
    // unlink removes only the name; a reader or writer that still has the file open can go on
    // using it until it closes.
    if (unlink(path.c_str()) != 0) throw FileError("delete", path, errno);
}

}  // namespace orbitlib
