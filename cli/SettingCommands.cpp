/*
 * Get, set, backup and restore of the settings in settingsTable. Names and assignments are parsed
 * and checked for repeats before any connection is made. readSettings fills an AllSettings array
 * indexed by each setting's enum value, and writeSettings sends every write first, then reads each
 * one back and compares it. Backup turns all the read values into text for a file or the results
 * stream, and restore writes every table entry back from such text through the same write path.
 */
#include "Commands.h"

#include "device/InstrumentLink.h"

#include <set>

// The nine settings: get, set, backup, restore.

namespace
{
// Table order, so all-settings output and backups list the settings in the order of settingsTable.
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
    // Pointers are compared, so two names count as a repeat when they lead to the same table
    // entry; insert's second is false on the repeat.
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
} // namespace

ExitCode Commands::readSettings (InstrumentLink& link, const std::vector<const SettingInfo*>& which,
                                 AllSettings& values)
{
    // The first unanswered read ends the run; nothing is printed for the values read before it.
    for (auto* info : which)
        if (! link.read (info->setting, values[(size_t) info->setting]))
            return fail (ExitCode::instrumentFailed,
                         juce::String ("The instrument did not answer the request for ") + info->name + ".");
    return ExitCode::done;
}

ExitCode Commands::writeSettings (InstrumentLink& link, const std::vector<SettingValue>& wanted)
{
    // Every write goes out before any read-back, so each read reports the value after all the
    // writes.
    for (auto& setting : wanted)
        link.write (setting.info->setting, setting.value);

    for (auto& setting : wanted)
    {
        uint8_t now = 0;
        if (! link.read (setting.info->setting, now))
            return fail (ExitCode::instrumentFailed,
                         juce::String ("The instrument did not answer the request for ") + setting.info->name + ".");
        // A mismatch stops the check; the settings printed before it were confirmed, those after
        // it are not checked.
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
    // A repeat is refused before the empty list is widened, and no names at all means every
    // setting.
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
        // Once wrapped in json the object is owned by the var; the raw pointer only adds
        // properties, in the order of which.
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
    // Everything about the file is settled before the instrument is asked.
    if (file)
    {
        if (auto code = folderExistsFor (*file); code != ExitCode::done)
            return code;
        // An existing file is replaced only when mayReplace allows it, and this happens before any
        // connection.
        if (auto code = mayReplace (*file, "Overwrite file", file->getFullPathName() + " exists already. Replace it?");
            code != ExitCode::done)
            return code;
    }

    InstrumentLink link;
    AllSettings values {};
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    if (auto code = readSettings (link, allSettings(), values); code != ExitCode::done)
        return code;
    if (! file)
    {
        // Without a file, only the backup text goes to results, with no closing message.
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
    AllSettings values {};
    juce::String error;
    // Without a file, the backup comes from readBackupInput; either reader fills values or gives
    // its error.
    if (! (file ? readBackupFile (*file, values, error) : readBackupInput (values, error)))
        return fail (ExitCode::fileProblem, error);

    std::vector<SettingValue> wanted;
    // One entry per table row, with values[i] paired to settingsTable[i], so a restore writes
    // every setting in table order.
    for (size_t i = 0; i < settingsTable.size(); ++i)
        wanted.push_back ({ &settingsTable[i], values[i] });

    InstrumentLink link;
    if (auto code = connect (link); code != ExitCode::done)
        return code;
    return writeSettings (link, wanted);
}

