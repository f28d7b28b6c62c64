#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reading a file the program was given (a preset file, a settings backup, a
// release file) without trusting it: only a regular file is read, checked
// without blocking before a byte is read, and read with the bound of its kind,
// counting the bytes read rather than the size the file system reports (which
// is 0 for a pipe or a device, and may grow while the file is read).

// What a file is taken for, and the most bytes a file of that kind holds.
struct FileKind
{
    const char* name; // "preset file"
    size_t maxBytes;
};

enum class FileProblem
{
    none,
    missing,      // no such file (or a folder on its path is missing)
    notPermitted, // the user may not read it
    symlinkLoop,  // its symbolic links lead round in a circle
    notAFile,     // a folder, a named pipe, a device or a socket
    tooLarge,     // more bytes than its kind holds
    unreadable    // any other error of the operating system
};

struct CheckedFile
{
    FileProblem problem = FileProblem::none;
    juce::String sentence; // names the file and says why; empty when it was read
    juce::MemoryBlock bytes;

    bool wasRead() const { return problem == FileProblem::none; }
};

// Reads the whole file, or says why not. Never blocks on a pipe or a device,
// and never holds more than `kind.maxBytes` + 1 bytes of it.
CheckedFile readCheckedFile (const juce::File& file, const FileKind& kind);

// The standard input read whole as a file of `kind`, within its bound, as
// the command-line tool's "-" takes it (a pipe, a terminal, a redirected file).
CheckedFile readCheckedStandardInput (const FileKind& kind);

// Puts `bytes` into `destination` through a temporary file beside it, renamed
// into place: the destination is either replaced whole or left as it was, and
// no temporary file stays behind. False with the sentence that says why.
bool writeWholeFile (const juce::File& destination, const juce::MemoryBlock& bytes, juce::String& error);

// The sentence of a problem with `file`, the same on every system. `what`
// names a thing that is not a file ("a folder"), or the system's own words
// for an error it could not read past.
juce::String describeFileProblem (FileProblem problem, const juce::File& file, const FileKind& kind,
                                  const juce::String& what = {});

// Import: a checked file copied to `destination` as above. False, with the
// sentence of readCheckedFile or writeWholeFile, when nothing was copied.
bool copyCheckedFile (const juce::File& source, const FileKind& kind, const juce::File& destination,
                      juce::String& error);
