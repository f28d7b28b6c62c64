#include "Commands.h"

#include "InstrumentLink.h"
#include "MessageText.h"
#include "datafile/DataFile.h"
#include "device/Detection.h"
#include "device/DeviceState.h"
#include "device/PortSearch.h"
#include "firmware/FirmwareUpdate.h"
#include "platform/Console.h"
#include "platform/ConsoleDialogs.h"
#include "platform/MidiPorts.h"
#include "platform/StrictText.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfer.h"
#include "presets/SlotBackup.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <set>
#include <utility>
#include <atomic>

namespace
{
constexpr juce::int64 largestSettingsFile = 64 * 1024;

juce::String versionText (const uint8_t* v)
{
    return HWUpdater::versionText ({ v[0], v[1], v[2], v[3] });
}

// How often the tool looks for the instrument while it restarts.
constexpr int restartPollInterval = 500;

std::vector<const SettingInfo*> allSettings()
{
    std::vector<const SettingInfo*> all;
    for (auto& info : settingsTable)
        all.push_back (&info);
    return all;
}

// The first setting named more than once, or null.
const SettingInfo* namedTwice (const std::vector<const SettingInfo*>& named)
{
    std::set<const SettingInfo*> seen;
    for (auto* info : named)
        if (! seen.insert (info).second)
            return info;
    return nullptr;
}

juce::String namedTwiceError (const SettingInfo& info)
{
    return juce::String (info.name) + " is named twice: name each setting once.";
}

juce::var portJson (int index, const juce::String& name)
{
    auto* port = new juce::DynamicObject();
    port->setProperty ("index", index);
    port->setProperty ("name", name);
    return juce::var (port);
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
ExitCode Commands::choosePorts (const juce::String& nameOrIndex)
{
    chosenPort = nameOrIndex;
    if (nameOrIndex.isEmpty())
    {
        HWDetector::setSearch (HWDetector::searchAllOutputsAtOnce);
        return ExitCode::done;
    }
    if (! HWDetector::findPortPair (nameOrIndex))
        return fail (ExitCode::usage, "There is no MIDI output named or numbered \"" + nameOrIndex
                                          + "\" with an input of the same name; \"quarzwell list\" shows the ports.");
    // Looked up again at every search: an instrument that restarts (into its
    // boot loader and back) may come back at another place in the lists.
    HWDetector::setSearch ([nameOrIndex] {
        deviceState().instrumentFound = false;
        if (auto pair = HWDetector::findPortPair (nameOrIndex))
            HWDetector::askPortPair (pair->input, pair->output);
    });
    return ExitCode::done;
}

ExitCode Commands::listPorts (bool asJson)
{
    auto& ports = midiPorts();
    if (asJson)
    {
        auto* object = new juce::DynamicObject();
        const juce::var json (object);
        for (auto [key, names] : { std::pair { "inputs", ports.getInputNames() },
                                   std::pair { "outputs", ports.getOutputNames() } })
        {
            juce::Array<juce::var> list;
            for (int i = 0; i < names.size(); ++i)
                list.add (portJson (i, names[i]));
            object->setProperty (key, list);
        }
        print (juce::JSON::toString (json));
        return ExitCode::done;
    }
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

ExitCode Commands::detect (bool asJson)
{
    InstrumentLink link;
    uint8_t v[4] {};
    const bool running = link.connect();
    const bool inBootLoader = ! running && link.connect (InstrumentLink::Target::bootLoader);
    if (running)
        HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);

    if (asJson)
    {
        auto* object = new juce::DynamicObject();
        const juce::var json (object);
        object->setProperty ("found", running || inBootLoader);
        if (running || inBootLoader)
        {
            const auto& state = deviceState();
            object->setProperty ("state", running ? "firmware" : "boot-loader");
            object->setProperty ("input", portJson (state.inputDeviceIndex, link.getInputName()));
            object->setProperty ("output", portJson (state.outputDeviceIndex, link.getOutput().getName()));
        }
        if (running)
        {
            object->setProperty ("firmware", versionText (v));
            object->setProperty ("outdated", HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]));
        }
        print (juce::JSON::toString (json));
        return running || inBootLoader ? ExitCode::done : notFound();
    }

    if (running)
    {
        print ("Quarzwell found: " + link.describePorts() + ".");
        print ("Firmware version: " + versionText (v)
               + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3])
                      ? " (outdated: \"quarzwell firmware update\" installs the release)"
                      : " (current)"));
        return ExitCode::done;
    }
    // An update that stopped half way leaves the instrument in its boot loader.
    if (inBootLoader)
    {
        print ("Quarzwell found in its boot loader: " + link.describePorts() + ".");
        print ("It waits for a firmware: run \"quarzwell firmware update\".");
        return ExitCode::done;
    }
    return notFound();
}

ExitCode Commands::notFound()
{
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
    if (auto* twice = namedTwice (which))
        return fail (ExitCode::usage, namedTwiceError (*twice));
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
            object->setProperty (info->name, settingJson (*info, values[(size_t) info->setting]));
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
    std::vector<const SettingInfo*> named;
    for (auto& setting : wanted)
        named.push_back (setting.info);
    if (auto* twice = namedTwice (named))
        return fail (ExitCode::usage, namedTwiceError (*twice));

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    return writeSettings (link, wanted);
}

ExitCode Commands::backupSettings (const std::optional<juce::File>& file)
{
    if (file)
        if (auto code = mayReplace (*file, "Overwrite file", file->getFullPathName() + " exists already. Replace it?");
            code != ExitCode::done)
            return code;

    InstrumentLink link;
    AllSettings values {};
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    if (auto code = readSettings (link, allSettings(), values); code != ExitCode::done)
        return code;
    if (! file)
    {
        std::fputs (backupText (values).toRawUTF8(), results);
        std::fflush (results);
        return ExitCode::done;
    }
    if (auto code = writeWhole (*file, backupText (values)); code != ExitCode::done)
        return code;

    print ("The nine settings are saved in " + file->getFullPathName() + ".");
    return ExitCode::done;
}

ExitCode Commands::restoreSettings (const std::optional<juce::File>& file)
{
    juce::String text;
    const auto read = file ? readSmallFile (*file, "settings backup", text) : readSmallInput ("settings backup", text);
    if (read != ExitCode::done)
        return read;
    AllSettings values {};
    juce::String error;
    if (! parseBackup (text, values, error))
        return fail (ExitCode::fileProblem, (file ? file->getFullPathName() : juce::String ("The standard input"))
                                                + " is not a settings backup: " + error);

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

namespace
{
// A run over the slots on the standard error: a bar redrawn in place on a
// terminal, a line per slot otherwise.
struct ConsoleSlotProgress : SlotProgress
{
    explicit ConsoleSlotProgress (juce::String t) : title (std::move (t)), terminal (console::isTerminal (stderr)) {}
    ~ConsoleSlotProgress() override
    {
        if (terminal && started)
            std::fputs ("\n", stderr);
    }

    void slotStarting (int slot, int done, int total) override
    {
        started = true;
        if (terminal)
        {
            constexpr int width = 40;
            const int filled = total > 0 ? done * width / total : 0;
            std::fprintf (stderr, "\r%s: [%s%s] slot %3d (%d of %d)", title.toRawUTF8(),
                          juce::String::repeatedString ("#", filled).toRawUTF8(),
                          juce::String::repeatedString ("-", width - filled).toRawUTF8(), slot, done + 1, total);
        }
        else
            std::fprintf (stderr, "%s: slot %d (%d of %d)\n", title.toRawUTF8(), slot, done + 1, total);
        std::fflush (stderr);
    }

    bool cancelRequested() override { return false; }

    const juce::String title;
    const bool terminal;
    bool started = false;
};
} // namespace

ExitCode Commands::moveAllSlots (bool backup, const juce::File& folder, const juce::String& slots)
{
    SlotRange range;
    juce::String error;
    if (! SlotRange::parse (slots, range, error))
        return fail (ExitCode::usage, error);

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;

    setSlotProgressPresenter ([] (const juce::String& title) -> std::unique_ptr<SlotProgress> {
        return std::make_unique<ConsoleSlotProgress> (title);
    });
    const auto result = backup ? backUpSlots (link.getOutput(), folder, range)
                               : restoreSlots (link.getOutput(), folder, range);
    setSlotProgressPresenter ({});

    const auto summary = result.summary (backup, folder, range);
    switch (result.outcome)
    {
        case SlotRunResult::Outcome::folderProblem: return fail (ExitCode::fileProblem, summary);
        case SlotRunResult::Outcome::declined: return fail (ExitCode::notConfirmed, summary);
        case SlotRunResult::Outcome::finished:
        case SlotRunResult::Outcome::cancelled:
        case SlotRunResult::Outcome::instrumentLost: break;
    }
    if (! result.allSucceeded())
        return fail (ExitCode::instrumentFailed, summary);
    print (summary);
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
    const bool terminal = console::isTerminal (stderr);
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

ExitCode Commands::updateFirmware (const juce::File& file, int restartWaitSeconds)
{
    std::unique_ptr<DataFile> release;
    if (auto code = openRelease (file, release); code != ExitCode::done)
        return code;

    // Found first, so that a missing instrument is told apart from one that
    // would not go into its boot loader, and the user sees what is replaced.
    juce::String installed;
    {
        InstrumentLink link;
        uint8_t v[4] {};
        if (link.connect())
        {
            HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
            installed = versionText (v);
            print ("Quarzwell found with firmware " + installed
                   + (HWUpdater::isFirmwareOutdated (v[0], v[1], v[2], v[3]) ? " (outdated)." : " (current)."));
        }
        else if (link.connect (InstrumentLink::Target::bootLoader))
        {
            installed = "its boot loader";
            print ("Quarzwell found waiting in its boot loader.");
        }
        else
            return notFound();
    }

    const auto releaseVersion = HWUpdater::releaseVersionOf (file);
    if (! consoleDialogs.showOkCancel (DialogIcon::warning, "Firmware update",
                                       "Update the firmware from " + installed + " to the release "
                                           + (releaseVersion.has_value() ? HWUpdater::versionText (*releaseVersion)
                                                                         : "in " + file.getFileName())
                                           + "? Do not unplug or power off the Quarzwell while it runs."))
        return fail (ExitCode::notConfirmed, "The firmware was left as it was.");

    // The window program's update, with the progress on the console.
    release.reset(); // checked above; the update opens the file again
    // Ctrl-C (SIGTERM, a closing console) while the update runs: it ends at
    // its next step, and the tool says where that leaves the instrument.
    const console::StopWatch stopWatch (&HWUpdater::interruptUpdate);
    HWUpdater::setProgressPresenter ([this] { showUpdateProgress(); });
    const auto outcome = HWUpdater::runFirmwareUpdate (file, false);
    HWUpdater::setProgressPresenter ({});

    if (console::StopWatch::caught() != console::StopWatch::Request::none || outcome == HWUpdater::UpdateOutcome::interrupted)
    {
        switch (outcome)
        {
            case HWUpdater::UpdateOutcome::transferred:
                return interruptedUpdate ("The update was interrupted after the whole firmware had been sent: "
                                          "\"quarzwell detect\" shows whether the Quarzwell runs it.");
            case HWUpdater::UpdateOutcome::notStarted:
                return interruptedUpdate ("The update was interrupted before its transfer began.");
            case HWUpdater::UpdateOutcome::interrupted:
            case HWUpdater::UpdateOutcome::failed:
                break;
        }
        return interruptedUpdate ("The firmware transfer was interrupted: the Quarzwell waits in its boot loader. "
                                  "\"quarzwell firmware update\" finishes the job.");
    }
    if (outcome != HWUpdater::UpdateOutcome::transferred)
        return ExitCode::instrumentFailed; // the reason has been told on the standard error
    return awaitRestart (file, restartWaitSeconds);
}

ExitCode Commands::awaitRestart (const juce::File& file, int restartWaitSeconds)
{
    // A sent image is not yet an update: it counts once the instrument runs it.
    std::fprintf (stderr,
                  "The firmware has been sent. Waiting up to %d s for the Quarzwell to restart with it (if it does not "
                  "restart by itself, switch it off and on again)...\n",
                  restartWaitSeconds);
    std::fflush (stderr);

    HWUpdater::FoundInstrument found;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) restartWaitSeconds * 1000;
    for (;;)
    {
        {
            InstrumentLink link;
            if (link.connect())
            {
                auto& v = found.version;
                HWDetector::getFirmwareVersion (v[0], v[1], v[2], v[3]);
                found.state = HWUpdater::FoundInstrument::State::firmware;
                break;
            }
        }
        found.state = HWUpdater::bootLoaderAnswers() ? HWUpdater::FoundInstrument::State::bootLoader
                                                     : HWUpdater::FoundInstrument::State::absent;
        if (console::StopWatch::caught() != console::StopWatch::Request::none)
            return interruptedUpdate ("The update was interrupted while the Quarzwell restarted: \"quarzwell detect\" "
                                      "shows whether it runs the new firmware.");
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (restartPollInterval);
    }

    const auto problem = HWUpdater::problemAfterUpdate (found, HWUpdater::releaseVersionOf (file));
    if (problem.isNotEmpty())
        return fail (ExitCode::instrumentFailed, problem);
    print ("The Quarzwell now reports firmware " + HWUpdater::versionText (found.version) + ".");
    return ExitCode::done;
}

//=======================================================================}

namespace
{
// Messages handed from the input's thread to the printing one.
class MessageQueue
{
public:
    struct Entry
    {
        double receivedMs;
        juce::MidiMessage message;
    };

    void push (const juce::MidiMessage& message)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            entries.push_back ({ juce::Time::getMillisecondCounterHiRes(), message });
        }
        arrived.signal();
    }

    std::deque<Entry> takeAll (int waitMs)
    {
        arrived.wait (waitMs);
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (entries, {});
    }

private:
    std::mutex mutex;
    std::deque<Entry> entries;
    juce::WaitableEvent arrived;
};
} // namespace

ExitCode Commands::monitor (bool raw)
{
    MessageQueue queue;
    InstrumentLink link ([&queue] (const juce::MidiMessage& m) { queue.push (m); });
    if (! link.connect() && ! link.connect (InstrumentLink::Target::bootLoader))
        return notFound();

    const console::StopWatch stopWatch;

    print ("Listening to the Quarzwell on " + link.describePorts() + ". Ctrl-C stops.");
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    auto line = [&] (double atMs, const char* direction, const juce::String& text) {
        print (juce::String ((atMs - startMs) / 1000.0, 3).paddedLeft (' ', 9) + "  " + direction + "  " + text);
    };

    // Active Sensing comes four times a second: counted, and told when
    // something else comes, every few seconds, and at the end.
    constexpr double sensingReportMs = 5000;
    int sensingCount = 0;
    double sensingSinceMs = startMs;
    auto reportSensing = [&] (double atMs) {
        if (sensingCount > 0)
            line (atMs, "from", (raw ? juce::String ("FE") : juce::String ("Active Sensing")) + " x"
                                    + juce::String (sensingCount) + " in "
                                    + juce::String ((atMs - sensingSinceMs) / 1000.0, 1) + " s");
        sensingCount = 0;
        sensingSinceMs = atMs;
    };

    // One request, so that the exchange is seen from its first message.
    const juce::MidiMessage request (HWDetector::identityRequest, (int) sizeof (HWDetector::identityRequest));
    HWDetector::sendIdentityRequest (link.getOutput());
    line (juce::Time::getMillisecondCounterHiRes(), "to  ", raw ? hexOf (request) : describeMessage (request));

    int received = 0;
    while (console::StopWatch::caught() == console::StopWatch::Request::none)
    {
        for (auto& entry : queue.takeAll (100))
        {
            ++received;
            if (entry.message.isActiveSense())
            {
                ++sensingCount;
                continue;
            }
            reportSensing (entry.receivedMs);
            line (entry.receivedMs, "from", raw ? hexOf (entry.message) : describeMessage (entry.message));
        }
        if (juce::Time::getMillisecondCounterHiRes() - sensingSinceMs >= sensingReportMs)
            reportSensing (juce::Time::getMillisecondCounterHiRes());
    }
    reportSensing (juce::Time::getMillisecondCounterHiRes());

    print ("Stopped: " + juce::String (received) + " messages from the instrument.");
    return ExitCode::done;
}

ExitCode Commands::interruptedUpdate (const juce::String& what)
{
    return fail (console::StopWatch::caught() == console::StopWatch::Request::terminate ? ExitCode::terminated
                                                                                        : ExitCode::interrupted,
                 what);
}
