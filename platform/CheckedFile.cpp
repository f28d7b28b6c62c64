#include "CheckedFile.h"

juce::String describeFileProblem (FileProblem problem, const juce::File& file, const FileKind& kind,
                                  const juce::String& what)
{
    const auto path = file.getFullPathName();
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
    return {};
}

bool copyCheckedFile (const juce::File& source, const FileKind& kind, const juce::File& destination,
                      juce::String& error)
{
    const auto checked = readCheckedFile (source, kind);
    if (! checked.wasRead())
    {
        error = checked.sentence;
        return false;
    }
    return writeWholeFile (destination, checked.bytes, error);
}
