#include "Commands.h"

#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/InstrumentLink.h"
#include "device/PortSearch.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiPorts.h"



// What every command group shares: where results and errors go, the choice
// of ports, the connect, and the files written.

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
