/*
 * fail prints one sentence to the standard error after "quarzwell:" and returns its code, so a
 * command reports and exits in one statement. choosePorts installs the search that HWDetector runs
 * at each later connect and keeps the port for notFound, so it must come before connect. The file
 * helpers check the folder, ask before replacing, and write through a temporary file.
 */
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
    // Flushed per line so a reader of a pipe sees each line when it is printed, as monitor's
    // running output needs.
    std::fflush (results);
}

void Commands::tell (const Outcome& outcome)
{
    // An outcome without a sentence shows nothing; otherwise success is shown as information and
    // failure as a warning.
    if (outcome.hasSentence())
        consoleDialogs.showMessage (outcome ? DialogIcon::information : DialogIcon::warning, outcome.title,
                                    outcome.sentence);
}

//==============================================================================
ExitCode Commands::choosePorts (const juce::String& port)
{
    chosenPort = port;
    if (port.isEmpty())
    {
        HWDetector::setSearch ({}); // the search of every output
        return ExitCode::done;
    }
    const auto lookup = HWDetector::findPortPair (port);
    // Ambiguity is checked before the pair, so a part matching several outputs is refused rather
    // than settled on one.
    if (! lookup.ambiguous.isEmpty())
        return fail (ExitCode::usage, "\"" + port + "\" is part of the names of several MIDI outputs: "
                                          + lookup.ambiguous.joinIntoString (", ")
                                          + "; give more of the name, or the number.");
    if (! lookup.pair)
    {
        // Only after no pair matched: an unreachable MIDI system gets its own exit code instead of
        // a usage error.
        if (const auto problem = unreachableMidiSystem (midiPorts()); problem.isNotEmpty())
            return fail (ExitCode::noMidiSystem, problem);
        return fail (ExitCode::usage, "There is no MIDI output named, numbered or at the address \"" + port
                                          + "\" with an input of the same name; \"quarzwell list\" shows the ports.");
    }
    // Looked up again at every search: an instrument that restarts (into its
    // boot loader and back) may come back at another place in the lists.
    HWDetector::setSearch ([port] {
        // Cleared first, so when the port no longer resolves the search ends with no instrument.
        deviceState().instrumentFound = false;
        if (auto pair = HWDetector::findPortPair (port).pair)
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
        // The boot-loader connection only tells why the firmware didn't answer, so it is closed
        // before failing.
        link.disconnect();
        return fail (ExitCode::instrumentNotFound,
                     "The Quarzwell waits in its boot loader: \"quarzwell firmware update\" gives it its firmware.");
    }
    return notFound();
}


//==============================================================================
ExitCode Commands::notOfItsKind (const juce::File& file, const Outcome& loaded, const juce::String& kind)
{
    const auto path = file.getFullPathName();
    // A reader's sentence that already holds the full path is passed on alone, so the path is not
    // said twice.
    if (loaded.sentence.contains (path))
        return fail (ExitCode::fileProblem, loaded.sentence);
    // The reader's check of the file's key found another kind of file.
    if (loaded.title == "Checking error")
        return fail (ExitCode::fileProblem, path + " is not a " + kind + ".");
    return fail (ExitCode::fileProblem, path + ": " + loaded.sentence);
}

ExitCode Commands::folderExistsFor (const juce::File& file)
{
    if (file.getParentDirectory().isDirectory())
        return ExitCode::done;
    return fail (ExitCode::fileProblem, "The folder " + file.getParentDirectory().getFullPathName() + " does not exist.");
}

ExitCode Commands::mayReplace (const juce::File& file, const juce::String& title, const juce::String& question)
{
    // Checked before exists(), which is true for a folder too, so a folder is never offered for
    // replacement.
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
    if (auto code = folderExistsFor (file); code != ExitCode::done)
        return code;
    // The temporary file sits beside the target; if the write or the move fails, its destructor
    // removes it and the target stays as it was.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    return ExitCode::done;
}
