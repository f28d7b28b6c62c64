#include "Commands.h"

#include "InstrumentLink.h"
#include "datafile/DataFile.h"
#include "device/Detection.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"

#include <juce_events/juce_events.h>

#include <unistd.h>


namespace
{
constexpr juce::int64 largestSettingsFile = 64 * 1024;

juce::String versionText (const uint8_t* v)
{
    return juce::String (v[0]) + "." + juce::String (v[1]) + "." + juce::String (v[2]) + "." + juce::String (v[3]);
}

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
        print ("Firmware version: " + versionText (v)
               + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3])
                      ? " (outdated: \"quarzwell firmware update\" installs the release)"
                      : " (current)"));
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
    // An update that stopped half way leaves it there: say so, not "absent".
    if (link.connect (InstrumentLink::Target::bootLoader))
    {
        link.disconnect();
        return fail (ExitCode::instrumentNotFound,
                     "The Quarzwell waits in its boot loader: \"quarzwell firmware update\" gives it its firmware.");
    }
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
    text = {};
    if (! file.loadFileAsData (bytes))
        return fail (ExitCode::fileProblem, "Unable to read " + file.getFullPathName() + ".");
    if (bytes.isEmpty())
        return ExitCode::done; // no text is still text: the caller judges it
    // A text file holds no NUL and nothing but strict UTF-8.
    const auto read = textFromOutside (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (! read)
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a " + kind + ": it is not UTF-8 text.");
    text = *read;
    return ExitCode::done;
}

//==============================================================================
ExitCode Commands::loadPreset (const juce::File& file, Preset& preset)
{
    if (! file.existsAsFile())
        return fail (ExitCode::fileProblem, "There is no file " + file.getFullPathName() + ".");
    // A file too large or of another kind has been told by the data file.
    if (! loadFromFile (preset, file))
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a valid preset file.");
    return ExitCode::done;
}

ExitCode Commands::checkPreset (const juce::File& file)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;
    print (file.getFullPathName() + " is a valid preset file.");
    return ExitCode::done;
}

ExitCode Commands::showPreset (const juce::File& file)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;

    const auto& block = preset.getBlock();
    print (file.getFullPathName() + ": a preset of " + juce::String ((int) block.getSize()) + " bytes");
    for (size_t offset = 0; offset < block.getSize(); offset += 16)
    {
        const auto count = juce::jmin<size_t> (16, block.getSize() - offset);
        print ("  " + juce::String::toHexString ((int) offset).paddedLeft ('0', 4) + "  "
               + juce::String::toHexString (static_cast<const uint8_t*> (block.getData()) + offset, (int) count)
                     .toUpperCase());
    }
    return ExitCode::done;
}

ExitCode Commands::pullPreset (int slot, const juce::File& file)
{
    // Everything about the file is settled before the instrument is asked.
    if (file.isDirectory())
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is a folder, not a file.");
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return fail (ExitCode::fileProblem, "The folder " + folder.getFullPathName() + " does not exist.");
    if (! folder.hasWriteAccess() || (file.exists() && ! file.hasWriteAccess()))
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    if (file.exists())
    {
        Preset existing;
        if (auto code = loadPreset (file, existing); code != ExitCode::done)
            return fail (code, file.getFullPathName() + " was left as it was.");
        if (consoleDialogs.showYesNoCancel (DialogIcon::question, "Overwrite preset :",
                                            "Are you sure to overwrite the previous preset ?")
            != Dialogs::yes)
            return fail (ExitCode::notConfirmed, file.getFullPathName() + " was left as it was.");
    }

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    // A failed reception has been told, with the file left as it was.
    if (! receivePresetToFile (link.getOutput(), file, (uint8_t) slot))
        return ExitCode::instrumentFailed;

    Preset written;
    if (! loadFromFile (written, file))
        return fail (ExitCode::fileProblem, "Unable to write " + file.getFullPathName() + ".");
    print ("The preset of slot " + juce::String (slot) + " is saved in " + file.getFullPathName() + ".");
    return ExitCode::done;
}

ExitCode Commands::pushPreset (const juce::File& file, int slot, bool verify)
{
    Preset preset;
    if (auto code = loadPreset (file, preset); code != ExitCode::done)
        return code;

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    // A failed upload has been told; no store command went out.
    if (! sendPresetFromFile (link.getOutput(), file, (uint8_t) slot))
        return ExitCode::instrumentFailed;

    if (verify)
    {
        // The store command is never answered: read the slot back.
        setDumpSlot (link.getOutput(), (uint8_t) slot);
        Preset stored;
        if (! stored.receiveFromInstrument (link.getOutput()))
            return fail (ExitCode::instrumentFailed,
                         "The instrument did not send slot " + juce::String (slot) + " back for the check.");
        if (stored.getBlock() != preset.getBlock())
            return fail (ExitCode::instrumentFailed, "Slot " + juce::String (slot) + " does not hold the preset of "
                                                         + file.getFullPathName() + " after the upload.");
        print ("Slot " + juce::String (slot) + " was read back: it holds the preset of the file.");
    }
    print ("The preset of " + file.getFullPathName() + " is stored in slot " + juce::String (slot) + ".");
    return ExitCode::done;
}

//==============================================================================
ExitCode Commands::openRelease (const juce::File& file, std::unique_ptr<DataFile>& release)
{
    // The data file would create a missing file: it is looked for first.
    if (! file.existsAsFile())
        return fail (ExitCode::fileProblem, "There is no firmware release file " + file.getFullPathName() + ".");

    // The bound keeps the image within the instrument's flash; a larger file
    // is refused, and told, before it is read.
    release = std::make_unique<DataFile> (file, firmwareKey, largestReleaseFile);
    if (release->getInputStream() == nullptr)
        return fail (ExitCode::fileProblem, file.getFullPathName() + " is not a firmware release file.");
    if (release->getSize() == 0)
        return fail (ExitCode::fileProblem, file.getFullPathName() + " holds no firmware image.");
    return ExitCode::done;
}

ExitCode Commands::checkFirmware (const juce::File& file)
{
    std::unique_ptr<DataFile> release;
    if (auto code = openRelease (file, release); code != ExitCode::done)
        return code;
    const int size = release->getSize();
    const int chunks = (size + LPC23XXUpdater::chunkSize - 1) / LPC23XXUpdater::chunkSize;
    print (file.getFullPathName() + " is a firmware release file with an image of " + juce::String (size)
           + " bytes (" + juce::String (chunks) + " chunks of " + juce::String (LPC23XXUpdater::chunkSize) + ").");
    return ExitCode::done;
}

void Commands::showUpdateProgress()
{
    // A bar redrawn in place on a terminal; a line per tenth otherwise.
    const bool terminal = isatty (STDERR_FILENO) == 1;
    int shown = -1;
    auto show = [&] (double progress) {
        const int percent = juce::jlimit (0, 100, (int) (progress * 100.0));
        if (terminal)
        {
            if (percent == shown)
                return;
            constexpr int width = 40;
            const int filled = percent * width / 100;
            std::fprintf (stderr, "\rFirmware update: [%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                          juce::String::repeatedString ("-", width - filled).toRawUTF8(), percent);
        }
        else
        {
            // Every tenth passed gets its line, however far one poll jumps.
            for (int tenth = shown < 0 ? 0 : shown / 10 + 1; tenth <= percent / 10; ++tenth)
                std::fprintf (stderr, "Firmware update: %d%%\n", tenth * 10);
        }
        std::fflush (stderr);
        shown = percent;
    };

    auto& updater = HWUpdater::firmwareUpdater;
    while (updater.isUpdating())
    {
        show (updater.getProgress());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    if (! updater.hasFailed())
        show (1.0);
    if (terminal)
        std::fputs ("\n", stderr);
}

ExitCode Commands::updateFirmware (const juce::File& file)
{
    std::unique_ptr<DataFile> release;
    if (auto code = openRelease (file, release); code != ExitCode::done)
        return code;

    // Found first, so that a missing instrument is told apart from one that
    // would not go into its boot loader, and the user sees what is replaced.
    {
        InstrumentLink link;
        uint8_t v[4] {};
        if (link.connect())
        {
            HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
            print ("Quarzwell found with firmware " + versionText (v)
                   + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]) ? " (outdated)." : " (current)."));
        }
        else if (link.connect (InstrumentLink::Target::bootLoader))
            print ("Quarzwell found waiting in its boot loader.");
        else
            return fail (ExitCode::instrumentNotFound, "No Quarzwell answered on any MIDI port.");
    }

    if (! consoleDialogs.showOkCancel (DialogIcon::warning, "Firmware update",
                                       "Send the firmware of " + file.getFileName()
                                           + " to the Quarzwell? Do not unplug or power off the Quarzwell while it runs."))
        return fail (ExitCode::notConfirmed, "The firmware was left as it was.");

    // The window program's update, with the progress on the console.
    release.reset(); // checked above; the update opens the file again
    HWUpdater::setProgressPresenter ([this] { showUpdateProgress(); });
    const bool updated = HWUpdater::runFirmwareUpdate (file);
    HWUpdater::setProgressPresenter ({});
    if (! updated)
        return ExitCode::instrumentFailed; // the reason has been told on the standard error

    InstrumentLink link;
    uint8_t v[4] {};
    if (link.connect())
    {
        HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
        print ("The Quarzwell now reports firmware " + versionText (v) + ".");
    }
    else
        print ("Once the Quarzwell has restarted, \"quarzwell detect\" shows its firmware version.");
    return ExitCode::done;
}
