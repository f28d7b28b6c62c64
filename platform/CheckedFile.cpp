/*
 * Builds the sentences that name a file problem, reads the standard input as a file of a given
 * kind within its bound, and imports a file by reading it checked and writing it whole. The
 * standard input and `describeFileProblem` share one sentence builder, so a problem reads the same
 * for a path as for "The standard input"; `what` fills the sentence only for a thing that is not a
 * file and for an unreadable one.
 */
#include "CheckedFile.h"

#include "StrictText.h"

#include <cerrno>
#include <cstdio>

namespace
{
// `path` names the file, or is "The standard input".
juce::String describeProblemOf (FileProblem problem, const juce::String& path, const FileKind& kind,
                                const juce::String& what)
{
    switch (problem)
    {
        case FileProblem::none: return {};
        case FileProblem::missing: return "There is no file " + path + ".";
        case FileProblem::notPermitted: return "You have no permission to read " + path + ".";
        case FileProblem::symlinkLoop: return path + " can't be read: its symbolic links go round in a loop.";
        case FileProblem::notAFile: return path + " is " + what + ", not a " + kind.name + ".";
        case FileProblem::tooLarge:
            return path + " is too large for a " + kind.name + ": a " + kind.name + " holds at most "
                   + juce::String ((juce::int64) kind.maxBytes) + " bytes.";
        case FileProblem::unreadable: return path + " can't be read: " + what + ".";
    }
    // Reached only for a value outside the enumeration; gives an empty sentence.
    return {};
}
} // namespace

juce::String describeFileProblem (FileProblem problem, const juce::File& file, const FileKind& kind,
                                  const juce::String& what)
{
    return describeProblemOf (problem, file.getFullPathName(), kind, what);
}

CheckedFile readCheckedStandardInput (const FileKind& kind)
{
    CheckedFile result;
    // Drops any bytes already read, so a refused result never carries part of the input.
    auto refuse = [&] (FileProblem problem, const juce::String& what) {
        result.problem = problem;
        result.sentence = describeProblemOf (problem, "The standard input", kind, what);
        result.bytes.reset();
        return result;
    };
    // One byte past the bound tells a larger input apart.
    result.bytes.setSize (kind.maxBytes + 1);
    size_t got = 0;
    // Ends when the buffer is full or the input ends; with maxBytes 87 the buffer holds 88, and 88
    // bytes read means too large.
    while (got < result.bytes.getSize())
    {
        const auto n = std::fread (static_cast<char*> (result.bytes.getData()) + got, 1, result.bytes.getSize() - got, stdin);
        got += n;
        if (n == 0 && std::ferror (stdin))
        {
            if (errno == EINTR)
            {
                // Without clearing, the error flag would stay set and the retried read could not
                // be told apart from a new failure.
                std::clearerr (stdin);
                continue;
            }
            return refuse (FileProblem::unreadable, systemErrorText (errno));
        }
        if (n == 0)
            break;
    }
    if (got > kind.maxBytes)
        return refuse (FileProblem::tooLarge, {});
    result.bytes.setSize (got);
    return result;
}

bool copyCheckedFile (const juce::File& source, const FileKind& kind, const juce::File& destination,
                      juce::String& error)
{
    // On a failed read nothing is written, and the error is the read's own sentence.
    const auto checked = readCheckedFile (source, kind);
    if (! checked.wasRead())
    {
        error = checked.sentence;
        return false;
    }
    return writeWholeFile (destination, checked.bytes, error);
}
