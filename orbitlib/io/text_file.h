// Checked text files: every open, read, write, close and delete either
// succeeds or throws IoError naming the file (and the line of a read).
// A TextReader reads the lines of a file or of any std::istream (text in
// memory) alike, so that the readers of io give the same values and the
// same messages for both.
#pragma once

#include <cstdio>
#include <istream>
#include <string>
#include <string_view>

namespace orbitlib {

// Longest line that one read returns; a longer line continues in the next read.
inline constexpr std::size_t MaxLineLength = 254;

class TextReader {
public:
    TextReader() = default;
    explicit TextReader(const std::string& path) { Open(path); }
    // Reads the lines of a stream that the caller keeps open for the
    // reader's life; name stands for the file in every message.  The
    // reader never closes the stream.
    TextReader(std::istream& in, const std::string& name);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens the file for reading (OpenInputFile): a name with a NUL
    // character is refused (code 2), as the file that it names cannot be
    // opened, and so is a name that is not a regular file after its links
    // are followed (code 5: a directory, a FIFO, a device).
    void Open(const std::string& path);
    // Reads the lines of a stream, as the constructor of a stream does.
    void Open(std::istream& in, const std::string& name);
    void Close();
    bool IsOpen() const { return file_ != nullptr || stream_ != nullptr; }

    // True when no character is left.
    bool AtEnd();
    // One line, character by character: a carriage return is dropped, a line
    // feed ends the line, and the read also ends after MaxLineLength
    // characters or at the end of the file.  Reading at the end of the file
    // throws IoError (read past end of file).
    std::string ReadLine();
    // Number of the line that the last ReadLine returned (1-based).
    long LineNumber() const { return line_; }
    const std::string& Path() const { return path_; }

    // Throws IoError "invalid numeric format" for the last line read.  The
    // reason also says when that line is part of a line longer than
    // MaxLineLength, and when the file has shown a bare carriage return (a
    // CR not followed by LF: such a file is one long line here); a read past
    // the end says the latter too.
    [[noreturn]] void FailNumber(const std::string& what) const;
    // True when the last ReadLine returned part of a longer line.
    bool LineWasCut() const { return cut_; }
    // The notes that FailNumber adds to its reason ("; the line is longer
    // than 254 characters ...", "; the file ends lines with a bare carriage
    // return ..."), for the readers' own messages; empty when neither holds.
    // For a file that begins as a compressed file does (gzip, compress,
    // bzip2, xz, zstd, zip) the note says that instead: "; the file looks
    // compressed (gzip): uncompress it first, e.g. with gzip -d".
    std::string LineEndNote() const;

private:
    // Closes what is open and starts afresh on path (no line read yet).
    void Reset(const std::string& path);
    // The note of a read past the end: a compressed file, a bare carriage
    // return, or nothing.
    std::string EndOfFileNote() const;
    // One character of the file or stream (EOF at its end), and one put back.
    int Get();
    void Unget(int c);
    // A read error of the file or stream.
    bool Failed() const;

    std::FILE* file_ = nullptr;
    std::istream* stream_ = nullptr;
    std::string pending_;  // characters taken from the stream and put back, last first
    std::string path_;
    std::string compressedNote_;  // empty unless the file looks compressed
    long line_ = 0;
    bool continuation_ = false;  // the last read stopped at MaxLineLength
    bool cut_ = false;           // the last read returned part of a longer line
    bool bareReturn_ = false;    // a CR not followed by LF has been read
};

// ReadWholeFile
// -------------
// The bytes of a file, for a text that is read more than once in memory
// (the settings file: the look for its model line, then the run): opened as
// TextReader::Open opens a file (the same refusals and codes); a failed
// read throws IoError "read error" (code 100).
std::string ReadWholeFile(const std::string& path);

// ReadTextLine: one line of a text file, as TextReader::ReadLine reads it.
inline std::string ReadTextLine(TextReader& file) { return file.ReadLine(); }

// A text file that the run writes under its own name (OpenOwnFile): Create
// puts a new regular file in the place of a link, FIFO or device of that
// name (its target is not touched) and empties an existing file of the
// run's own; Append refuses a name that is not such a file.
class TextWriter {
public:
    enum class Mode { Create, Append };
    TextWriter() = default;
    TextWriter(const std::string& path, Mode mode) { Open(path, mode); }
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void Open(const std::string& path, Mode mode);
    void Write(std::string_view text);
    void WriteLine(std::string_view text = {});
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

// Deletes a file (a link itself, not its target); a file that does not
// exist is an error as any other.
void DeleteFile(const std::string& path);

}  // namespace orbitlib
