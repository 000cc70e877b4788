// Opening files at the level of the operating system, before a stream is
// put on them: what a name may be for a run to read it, and how a run
// writes its own files in the working directory.
//
// An input (the settings file, the file with elements, the SP3 and ERP
// files, the scratch files read back) must be a regular file after the
// links are followed: a FIFO would wait for a writer for ever, and a device
// such as /dev/zero would give bytes without end.  Such a name is refused
// without reading, and a FIFO is never waited for.
//
// The files a run writes under their fixed names (the report, xyz.tmp,
// der.tmp, the lock file) are its own: a symbolic link, a FIFO, a device or
// a file with other hard links that stands under such a name is removed and
// a regular file is created in its place when the run creates the file, so
// that a run writes only inside its working directory and never through a
// name into another file.  A file that the run only appends to or rewrites
// in place must already be such a file of its own.
//
// The files for other tools (kovarin.json, tessoma.sp3, ...) are each either
// the complete file of the run that wrote it or absent: a run removes those
// of the run before it once it holds the lock of the directory, and writes
// each under a temporary name beside it (OutputTemporaryName), which it
// renames into place when the file is complete.
#pragma once

#include <string>
#include <vector>

namespace orbitlib {

// OpenInputFile
// -------------
// Opens a file for reading.
//
// Given:
//   path  the name (relative to the working directory or absolute)
// Returned:
//   an open descriptor, read-only, close-on-exec, in blocking mode
// Throws IoError (operation "open"):
//   code 2 for a name with a NUL character, the code of the errno of a failed
//   look-up or open (2, 3, 5, ...: FileError), code 5 "access denied (a
//   directory, not a file)" and "access denied (a FIFO, not a regular file)"
//   (likewise a character device, a block device, a socket).
int OpenInputFile(const std::string& path);

// How OpenOwnFile opens a file of the run.
enum class OwnFileMode {
    Create,  // created anew, an existing one of the run's own emptied
    Keep,    // created when missing, an existing one of the run's own kept as it is
    Append,  // writes go to the end; created when missing
    Update,  // an existing file, for rewriting in place
};

// OpenOwnFile
// -----------
// Opens a file that the run writes under its fixed name in the working
// directory.  With Create and Keep, whatever else stands under the name (a
// symbolic link, a FIFO, a device, a socket, a regular file with other hard
// links) is removed first, and its target is not touched; with Append and
// Update such a name is refused.
//
// Given:
//   path      the name
//   mode      as above
//   readable  true: opened for reading and writing; false: writing only
// Returned:
//   an open descriptor, close-on-exec, in blocking mode
// Throws IoError:
//   "open" with the code of the errno (FileError), code 5 "access denied (a
//   directory, not a file)", code 5 for a name of another kind with Append
//   and Update; "delete" when the other file cannot be removed
int OpenOwnFile(const std::string& path, OwnFileMode mode, bool readable);

// OutputTemporaryName
// -------------------
// The name under which an output file is written until it is complete: in
// the directory of path, "." + its file name + "." + the process id +
// ".part" (kovarin.json -> .kovarin.json.4242.part).  Hidden, and ending in
// neither the output's name nor its extension, so that a temporary left by
// a killed run is taken for no output.
std::string OutputTemporaryName(const std::string& path, long processId);

// RemovePreviousOutputs
// ---------------------
// Removes the files a previous run left under the given output names, and
// the temporaries of those names (OutputTemporaryName, any process id) that
// a killed run left, from the directory of each name.  Only regular files
// are removed; a link, FIFO or directory under such a name is left to the
// writer of the file (OpenOwnFile).  A name that does not exist is no error.
// The caller holds the lock of the directory: no other run writes there.
//
// Given:
//   paths  the output names, each in the working directory or with its
//          directory
// Throws IoError:
//   "delete" with the code of the errno of a failed removal (FileError);
//   "open" with the code of a failed look at a name or at the directory
void RemovePreviousOutputs(const std::vector<std::string>& paths);

// FileKind
// --------
// What a file of the given st_mode is, for messages: "a symbolic link", "a
// FIFO", "a character device", "a block device", "a socket", "a directory",
// "a regular file".
std::string FileKind(unsigned mode);

}  // namespace orbitlib
