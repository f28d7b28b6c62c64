#include "Commands.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/InstrumentLink.h"
#include "device/PortSearch.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"

#include <unistd.h>

#include <cerrno>

// What every command group shares: where results and errors go, the choice
// of ports, the connect, and small files.

namespace
{
constexpr juce::int64 largestSettingsFile = 64 * 1024;
} // namespace

Commands::Commands (std::FILE* out, ConsoleDialogs& d) : results (out), consoleDialogs (d) {}

ExitCode Commands::fail (ExitCode code, const juce::String& sentence)
{
    std::fprintf (stderr, "quarzwell: %s\n", sentence.toRawUTF8());
    std::fflush (stderr);
    return code;
}

void Commands::print (const juce::String& line)
{
    std::fprintf (results, "%s\n", line.toRawUTF8());
    std::fflush (results);
}

void Commands::tell (const Outcome& outcome)
{
    if (outcome.hasSentence())
        consoleDialogs.showMessage (outcome ? DialogIcon::information : DialogIcon::warning, outcome.title,
                                    outcome.sentence);
}

//==============================================================================
ExitCode Commands::choosePorts (const juce::String& nameOrIndex)
{
    chosenPort = nameOrIndex;
    if (nameOrIndex.isEmpty())
    {
        HWDetector::setSearch ({}); // the search of every output
        return ExitCode::done;
    }
    if (! HWDetector::findPortPair (nameOrIndex))
    {
        if (const auto problem = unreachableMidiSystem (midiPorts()); problem.isNotEmpty())
            return fail (ExitCode::noMidiSystem, problem);
        return fail (ExitCode::usage, "There is no MIDI output named or numbered \"" + nameOrIndex
                                          + "\" with an input of the same name; \"quarzwell list\" shows the ports.");
    }
    // Looked up again at every search: an instrument that restarts (into its
    // boot loader and back) may come back at another place in the lists.
    HWDetector::setSearch ([nameOrIndex] {
        deviceState().instrumentFound = false;
        if (auto pair = HWDetector::findPortPair (nameOrIndex))
            HWDetector::askPortPair (pair->input, pair->output);
    });
    return ExitCode::done;
}

ExitCode Commands::notFound()
{
    if (const auto problem = unreachableMidiSystem (midiPorts()); problem.isNotEmpty())
        return fail (ExitCode::noMidiSystem, problem);
    return fail (ExitCode::instrumentNotFound, chosenPort.isEmpty()
                                                   ? juce::String ("No Quarzwell answered on any MIDI port.")
                                                   : "No Quarzwell answered on the port \"" + chosenPort + "\".");
}

ExitCode Commands::connect (InstrumentLink& link)
{
    if (link.connect())
        return ExitCode::done;
    // An update that stopped half way leaves it there: say so, not "absent".
    if (link.connect (InstrumentLink::Target::bootLoader))
    {
        link.disconnect();
        return fail (ExitCode::instrumentNotFound,
                     "The Quarzwell waits in its boot loader: \"quarzwell firmware update\" gives it its firmware.");
    }
    return notFound();
}


//==============================================================================
ExitCode Commands::mayReplace (const juce::File& file, const juce::String& title, const juce::String& question)
{
    if (file.isDirectory())
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is a folder, not a file.");
    if (! file.exists())
        return ExitCode::done;
    if (consoleDialogs.showOkCancel (DialogIcon::question, title, question))
        return ExitCode::done;
    return fail (ExitCode::notConfirmed, file.getFullPathName() + " was left as it was.");
}

ExitCode Commands::writeWhole (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().isDirectory())
        return fail (ExitCode::fileProblem, "The folder " + file.getParentDirectory().getFullPathName()
                                                + " does not exist.");
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    return ExitCode::done;
}

ExitCode Commands::readSmallFile (const juce::File& file, const juce::String& kind, juce::String& text)
{
    if (! file.existsAsFile())
        return fail (ExitCode::fileProblem, "There is no file " + file.getFullPathName() + ".");
    if (file.getSize() > largestSettingsFile)
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is too large to be a " + kind + ".");
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return fail (ExitCode::fileProblem, "Unable to read " + file.getFullPathName() + ".");
    return textOf (bytes, file.getFullPathName(), kind, text);
}

ExitCode Commands::readSmallInput (const juce::String& kind, juce::String& text)
{
    // One byte more than a file may hold tells a larger input apart.
    juce::MemoryBlock bytes ((size_t) largestSettingsFile + 1);
    size_t filled = 0;
    while (filled < bytes.getSize())
    {
        const auto n = ::read (STDIN_FILENO, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR)
            return fail (ExitCode::fileProblem, "Unable to read the standard input.");
        filled += n > 0 ? (size_t) n : 0;
    }
    if (filled > (size_t) largestSettingsFile)
        return fail (ExitCode::fileProblem, "The standard input is too large to be a " + kind + ".");
    bytes.setSize (filled);
    return textOf (bytes, "The standard input", kind, text);
}

ExitCode Commands::textOf (const juce::MemoryBlock& bytes, const juce::String& name, const juce::String& kind,
                           juce::String& text)
{
    text = {};
    if (bytes.isEmpty())
        return ExitCode::done; // no text is still text: the caller judges it
    // A text file holds no NUL and nothing but strict UTF-8.
    const auto read = textFromOutside (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (! read)
        return fail (ExitCode::fileProblem, name + " is not a " + kind + ": it is not UTF-8 text.");
    text = *read;
    return ExitCode::done;
}

