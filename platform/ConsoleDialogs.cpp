/*
 * Shows the dialogs interface as lines of text on two C streams. Each box becomes a heading built
 * by heading() and is written to the output and flushed. Questions go through ask(), which takes
 * one of three paths: the --yes answer, a reply read by readLine(), or a refusal. The two
 * constructor flags pick the path: assumeYes answers questions at once, interactive alone allows
 * reading input, and with neither, refuse() prints the reason and sets refusedQuestion for the
 * caller to check. File choosers and the name prompt resolve typed text against
 * chooserStartFolder().
 */
#include "ConsoleDialogs.h"

#include <unistd.h>

namespace
{
// A box's message on one line: its line breaks become spaces.
juce::String oneLine (const juce::String& text)
{
    // Example: "Delete\n  two presets?\n\n" splits into lines, each is trimmed, the blank ones are
    // removed, and the rest are joined as "Delete two presets?".
    juce::StringArray lines;
    lines.addLines (text);
    lines.trim();
    lines.removeEmptyStrings();
    return lines.joinIntoString (" ");
}

juce::String heading (const juce::String& title, const juce::String& message)
{
    // Titles such as "Delete presets :" end in their own colon.
    auto cleanTitle = title.trim().trimCharactersAtEnd (" :");
    // An empty title after cleaning leaves only the message; otherwise the result is "Title:
    // message", e.g. "Delete presets: Delete two presets?".
    return cleanTitle.isEmpty() ? oneLine (message) : cleanTitle + ": " + oneLine (message);
}
} // namespace

ConsoleDialogs::ConsoleDialogs (bool answerYes, bool canAsk, std::FILE* in, std::FILE* out)
    : assumeYes (answerYes), interactive (canAsk), input (in), output (out)
{
}

bool ConsoleDialogs::standardInputIsTerminal()
{
    // isatty returns 1 only for a terminal, so a pipe or a file counts as not interactive.
    return isatty (STDIN_FILENO) == 1;
}

void ConsoleDialogs::write (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), output);
    // Flushed at once so that a prompt without a line end appears before readLine() blocks for the
    // answer.
    std::fflush (output);
}

bool ConsoleDialogs::readLine (juce::String& line)
{
    // Bytes are gathered raw and decoded as UTF-8 only once the line is complete, so a character
    // spread over several bytes stays whole.
    juce::MemoryOutputStream bytes;
    int c = 0;
    while ((c = std::fgetc (input)) != EOF && c != '\n')
        bytes.writeByte ((char) c);
    // A last line without a line feed still counts. Only end of input with nothing read gives
    // false, so ending the input at an empty prompt cancels.
    if (c == EOF && bytes.getDataSize() == 0)
        return false;
    // trimEnd also drops a carriage return left by a CRLF line end.
    line = bytes.toUTF8().trimEnd();
    return true;
}

void ConsoleDialogs::refuse()
{
    // Set before writing so that hasRefusedQuestion() lets the caller tell a refusal apart from a
    // user's cancel.
    refusedQuestion = true;
    write ("Not answered: the input is not a terminal; give --yes to agree beforehand.\n");
}

ConsoleDialogs::Reply ConsoleDialogs::ask (const juce::String& title, const juce::String& message, const char* choices,
                                           bool withNo)
{
    const auto question = heading (title, message);
    // --yes takes precedence even when a terminal is present; the question is echoed with its
    // answer so the output records what was agreed.
    if (assumeYes)
    {
        write (question + " yes (--yes)\n");
        return Reply::yes;
    }
    if (! interactive)
    {
        write (question + "\n");
        refuse();
        return Reply::cancel;
    }

    // Repeats until an accepted answer arrives; an unknown reply prompts again rather than
    // counting as cancel.
    for (;;)
    {
        write (question + " " + choices + " ");
        juce::String line;
        // End of input during a question cancels; the line feed ends the prompt line that was
        // never completed.
        if (! readLine (line))
        {
            write ("\n");
            return Reply::cancel;
        }
        const auto answer = line.trim().toLowerCase();
        if (answer == "y" || answer == "yes")
            return Reply::yes;
        if (withNo && (answer == "n" || answer == "no"))
            return Reply::no;
        // An empty reply gives the default, cancel, matching the capital letter in "[y/N]" and
        // "[y/n/C]". Without a No choice, "n" also means cancel.
        if (answer.isEmpty() || answer == "c" || answer == "cancel" || (! withNo && (answer == "n" || answer == "no")))
            return Reply::cancel;
        write ("Please answer " + juce::String (withNo ? "y, n or c" : "y or n") + ".\n");
    }
}

void ConsoleDialogs::showMessage (DialogIcon, const juce::String& title, const juce::String& message)
{
    write (heading (title, message) + "\n");
}

bool ConsoleDialogs::showOkCancel (DialogIcon, const juce::String& title, const juce::String& message)
{
    return ask (title, message, "[y/N]", false) == Reply::yes;
}

Dialogs::Answer ConsoleDialogs::showYesNoCancel (DialogIcon, const juce::String& title, const juce::String& message)
{
    // Reply maps onto the numbering of Answer; cancel breaks out to the return below.
    switch (ask (title, message, "[y/n/C]", true))
    {
        case Reply::yes: return yes;
        case Reply::no: return no;
        case Reply::cancel: break;
    }
    return cancel;
}

juce::Array<juce::File> ConsoleDialogs::chooseFilesToOpen (const juce::String& title, ChooserKind,
                                                           const juce::String& patterns)
{
    // Agreeing beforehand chooses nothing: files are named, not agreed to.
    if (! interactive)
    {
        write (heading (title, "choose files (" + patterns + ")") + "\n");
        // With --yes the empty result is not counted as a refusal.
        if (! assumeYes)
            refuse();
        return {};
    }

    const auto initialFolder = chooserStartFolder();
    write (heading (title, "files (" + patterns + "), separated by spaces, relative to "
                               + initialFolder.getFullPathName()) + ": ");
    juce::String line;
    if (! readLine (line))
        return {};
    juce::StringArray names;
    // A quoted name with spaces stays one token and unquoted() strips the quotes, e.g. "\"My
    // Preset.syx\" b.syx" gives two files.
    names.addTokens (line, " ", "\"'");
    names.removeEmptyStrings();
    juce::Array<juce::File> files;
    for (auto name : names)
        files.add (initialFolder.getChildFile (name.unquoted()));
    return files;
}

juce::File ConsoleDialogs::chooseFolder (const juce::String& title, ChooserKind)
{
    if (! interactive)
    {
        write (heading (title, "choose a folder") + "\n");
        if (! assumeYes)
            refuse();
        return {};
    }

    const auto initialFolder = chooserStartFolder();
    write (heading (title, "folder, relative to " + initialFolder.getFullPathName()) + ": ");
    juce::String line;
    // A blank line returns the default File, since a folder has no proposal to fall back on.
    if (! readLine (line) || line.trim().isEmpty())
        return {};
    return initialFolder.getChildFile (line.trim().unquoted());
}

juce::File ConsoleDialogs::chooseFileToSave (const juce::String& title, ChooserKind, const juce::String& proposedName,
                                             const juce::String& patterns)
{
    if (! interactive)
    {
        write (heading (title, "choose a file to write (" + patterns + ")") + "\n");
        if (! assumeYes)
            refuse();
        return {};
    }

    const auto folder = chooserStartFolder();
    const auto proposal = folder.getChildFile (proposedName);
    write (heading (title, "file (" + patterns + "), relative to " + folder.getFullPathName()) + " ["
           + proposal.getFileName() + "]: ");
    juce::String line;
    if (! readLine (line))
        return {};
    // A blank reply takes the proposal shown in brackets, inside the start folder.
    return line.trim().isEmpty() ? proposal : folder.getChildFile (line.trim().unquoted());
}

bool ConsoleDialogs::askForName (const juce::String& title, const juce::String& message, juce::String& name)
{
    // With no message the prompt reads "name", e.g. "Rename: name [Bass 1]: ".
    const auto question = heading (title, message.isEmpty() ? juce::String ("name") : message);
    if (! interactive)
    {
        if (assumeYes)
        {
            // The name as proposed, as OK in the window would take it.
            write (question + " " + name + " (--yes)\n");
            return true;
        }
        write (question + "\n");
        refuse();
        return false;
    }

    write (question + " [" + name + "]: ");
    juce::String line;
    if (! readLine (line))
        return false;
    // A blank reply keeps the proposed name and still returns true, like OK pressed on an
    // unchanged field.
    if (line.trim().isNotEmpty())
        name = line.trim();
    return true;
}
