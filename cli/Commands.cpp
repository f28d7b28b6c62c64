#include "Commands.h"

#include "InstrumentLink.h"
#include "device/Detection.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiPorts.h"

#include <cstring>

namespace
{
constexpr juce::int64 largestSettingsFile = 64 * 1024;

std::vector<const SettingInfo*> allSettings()
{
    std::vector<const SettingInfo*> all;
    for (auto& info : settingsTable)
        all.push_back (&info);
    return all;
}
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

//==============================================================================
ExitCode Commands::listPorts()
{
    auto& ports = midiPorts();
    for (auto [heading, names] : { std::pair { "MIDI inputs:", ports.getInputNames() },
                                   std::pair { "MIDI outputs:", ports.getOutputNames() } })
    {
        print (heading);
        if (names.isEmpty())
            print ("  (none)");
        for (int i = 0; i < names.size(); ++i)
            print ("  " + juce::String (i) + ": " + names[i]);
    }
    return ExitCode::done;
}

ExitCode Commands::detect()
{
    InstrumentLink link;
    uint8_t v[4] {};
    if (link.connect())
    {
        HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
        print ("Quarzwell found: " + link.describePorts() + ".");
        print ("Firmware version: " + juce::String (v[0]) + "." + juce::String (v[1]) + "." + juce::String (v[2]) + "."
               + juce::String (v[3]));
        return ExitCode::done;
    }
    // An update that stopped half way leaves the instrument in its boot loader.
    if (link.connect (InstrumentLink::Target::bootLoader))
    {
        print ("Quarzwell found in its boot loader: " + link.describePorts() + ".");
        print ("It waits for a firmware: run \"quarzwell firmware update\".");
        return ExitCode::done;
    }
    return fail (ExitCode::instrumentNotFound, "No Quarzwell answered on any MIDI port.");
}

ExitCode Commands::connect (InstrumentLink& link)
{
    if (link.connect())
        return ExitCode::done;
    return fail (ExitCode::instrumentNotFound, "No Quarzwell answered on any MIDI port.");
}

ExitCode Commands::readSettings (InstrumentLink& link, const std::vector<const SettingInfo*>& which,
                                 AllSettings& values)
{
    for (auto* info : which)
        if (! getSetting (link.getOutput(), info->setting, values[(size_t) info->setting]))
            return fail (ExitCode::instrumentFailed,
                         juce::String ("The instrument did not answer the request for ") + info->name + ".");
    return ExitCode::done;
}

ExitCode Commands::writeSettings (InstrumentLink& link, const std::vector<SettingValue>& wanted)
{
    for (auto& setting : wanted)
        setSetting (link.getOutput(), setting.info->setting, setting.value);

    for (auto& setting : wanted)
    {
        uint8_t now = 0;
        if (! getSetting (link.getOutput(), setting.info->setting, now))
            return fail (ExitCode::instrumentFailed,
                         juce::String ("The instrument did not answer the request for ") + setting.info->name + ".");
        if (now != setting.value)
            return fail (ExitCode::instrumentFailed, "The instrument did not take "
                                                         + describeSetting (*setting.info, setting.value)
                                                         + ": it reports " + describeSetting (*setting.info, now) + ".");
        print (describeSetting (*setting.info, now));
    }
    return ExitCode::done;
}

//==============================================================================
ExitCode Commands::getSettings (const std::vector<std::string>& names, bool asJson)
{
    std::vector<const SettingInfo*> which;
    for (auto& name : names)
    {
        const auto* info = findSetting (name);
        if (info == nullptr)
            return fail (ExitCode::usage, unknownSettingError (name));
        which.push_back (info);
    }
    if (which.empty())
        which = allSettings();

    InstrumentLink link;
    AllSettings values {};
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    if (auto code = readSettings (link, which, values); code != ExitCode::done)
        return code;

    if (asJson)
    {
        auto* object = new juce::DynamicObject();
        const juce::var json (object);
        for (auto* info : which)
        {
            const int value = values[(size_t) info->setting];
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("value", value);
            entry->setProperty ("meaning", meaningOf (*info, value));
            object->setProperty (info->name, juce::var (entry));
        }
        print (juce::JSON::toString (json));
        return ExitCode::done;
    }

    for (auto* info : which)
        print (describeSetting (*info, values[(size_t) info->setting]));
    return ExitCode::done;
}

ExitCode Commands::setSettings (const std::vector<std::string>& assignments)
{
    std::vector<SettingValue> wanted;
    for (auto& text : assignments)
    {
        juce::String error;
        const auto parsed = parseAssignment (text, error);
        if (! parsed)
            return fail (ExitCode::usage, error);
        wanted.push_back (*parsed);
    }

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    return writeSettings (link, wanted);
}

ExitCode Commands::backupSettings (const juce::File& file)
{
    if (auto code = mayReplace (file, "Overwrite file", file.getFullPathName() + " exists already. Replace it?");
        code != ExitCode::done)
        return code;

    InstrumentLink link;
    AllSettings values {};
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    if (auto code = readSettings (link, allSettings(), values); code != ExitCode::done)
        return code;
    if (auto code = writeWhole (file, backupText (values)); code != ExitCode::done)
        return code;

    print ("The nine settings are saved in " + file.getFullPathName() + ".");
    return ExitCode::done;
}

ExitCode Commands::restoreSettings (const juce::File& file)
{
    juce::String text;
    if (auto code = readSmallFile (file, "settings backup", text); code != ExitCode::done)
        return code;
    AllSettings values {};
    juce::String error;
    if (! parseBackup (text, values, error))
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a settings backup: " + error);

    std::vector<SettingValue> wanted;
    for (size_t i = 0; i < settingsTable.size(); ++i)
        wanted.push_back ({ &settingsTable[i], values[i] });

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    return writeSettings (link, wanted);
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
    auto* start = static_cast<const char*> (bytes.getData());
    // Valid UTF-8 up to a NUL is not enough: a text file holds none.
    if (std::memchr (start, 0, bytes.getSize()) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (start, (int) bytes.getSize()))
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a " + kind + ": it is not text.");
    text = juce::String::fromUTF8 (start, (int) bytes.getSize());
    return ExitCode::done;
}
