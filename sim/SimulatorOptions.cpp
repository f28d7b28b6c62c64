/*
 * Turns the simulator's option text, comma-separated items that are each a bare flag or
 * name=value, into a fresh SimulatorOptions. OptionItem splits each item once, and each item is
 * checked against its own range or form. The first bad one stops parsing with a sentence in error.
 * Names that the preset faults or boot loader options claim go to their parsers, which split the
 * whole item again.
 */
#include "SimulatorOptions.h"

namespace
{
// Digits only, so no sign, spaces or hex, and at most six of them, so getIntValue cannot overflow.
// Example: "0600" with range 0 to 60000 gives 600; "-5" and "1e3" fail.
bool parseNumber (const juce::String& text, int low, int high, int& out)
{
    if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
        return false;
    out = text.getIntValue();
    return out >= low && out <= high;
}

bool parseDotted (const juce::String& text, uint8_t* bytes, int count)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        int value = 0;
        if (! parseNumber (parts[i], 0, 127, value))
            return false;
        bytes[i] = (uint8_t) value;
    }
    return true;
}
} // namespace

// With no '=', name is the whole item and value is empty. The error string is held by reference,
// so the const checks below can fill it in.
OptionItem::OptionItem (const juce::String& item, juce::String& errorText)
    : name (item.upToFirstOccurrenceOf ("=", false, false)),
      value (item.fromFirstOccurrenceOf ("=", false, false)),
      text (item),
      error (errorText)
{
}

// Always false, so a caller can return it directly.
bool OptionItem::bad (const juce::String& expected) const
{
    error = "The simulator option \"" + text + "\" needs " + expected + ".";
    return false;
}

// Any '=' is refused, even an empty value as in "noise=".
bool OptionItem::flag (bool& target) const
{
    if (text.containsChar ('='))
        return bad ("no value");
    target = true;
    return true;
}

// A bare name without '=' fails here, its value being empty.
bool OptionItem::number (int& target, int low, int high) const
{
    return parseNumber (value, low, high, target)
           || bad ("a number " + juce::String (low) + " to " + juce::String (high));
}

// Options are reset first, so after a false return they hold whatever the items before the bad one
// set. Empty text or "1" means the defaults.
bool SimulatorOptions::parse (const juce::String& text, SimulatorOptions& options, juce::String& error)
{
    options = {};
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed == "1")
        return true;

    juce::StringArray items;
    items.addTokens (trimmed, ",", {});
    for (auto item : items)
    {
        item = item.trim();
        const OptionItem option (item, error);
        const auto& name = option.name;
        const auto& value = option.value;
        int number = 0;
        auto bad = [&] (const juce::String& expected) { return option.bad (expected); };
        auto flag = [&] (bool& target) { return option.flag (target); };

        if (name == "version")
        {
            if (! parseDotted (value, options.version, 4))
                return bad ("a version of four numbers 0 to 127, like 1.0.2.1");
        }
        else if (name == "trace")
        {
            if (value.isEmpty() || ! juce::File::isAbsolutePath (value))
                return bad ("an absolute file path");
            options.trace = juce::File (value);
        }
        else if (name == "device-id")
        {
            if (! option.number (number, 0, 127))
                return false;
            options.deviceId = (uint8_t) number;
        }
        else if (name == "member")
        {
            if (! parseDotted (value, options.member, 2))
                return bad ("two numbers, like 1.2");
        }
        else if (name == "late-reply")
        {
            if (! option.number (number, 0, 60000))
                return false;
            options.replyDelayMs = number;
        }
        else if (name == "answer-limit")
        {
            if (! option.number (number, 0, 60000))
                return false;
            options.answerLimit = number;
        }
        else if (name == "sensing-interval")
        {
            if (! option.number (number, 10, 60000))
                return false;
            options.activeSensingIntervalMs = number;
        }
        else if (name == "sensing-jitter")
        {
            if (! option.number (number, 0, 60000))
                return false;
            options.activeSensingJitterMs = number;
        }
        else if (name == "through-ports")
        {
            if (! option.number (number, 0, 16))
                return false;
            options.throughPorts = number;
        }
        else if (name == "plug-in-after" || name == "unplug-after")
        {
            if (! option.number (number, 1, 600000))
                return false;
            (name == "plug-in-after" ? options.plugInAfterMs : options.unplugAfterMs) = number;
        }
        else if (name == "bootloader") { if (! flag (options.startInBootLoader)) return false; }
        else if (name == "no-identity") { if (! flag (options.noIdentity)) return false; }
        else if (name == "no-reply") { if (! flag (options.noReply)) return false; }
        else if (name == "wrong-command") { if (! flag (options.wrongCommand)) return false; }
        else if (name == "foreign-maker") { if (! flag (options.foreignMaker)) return false; }
        else if (name == "no-active-sensing") { if (! flag (options.noActiveSensing)) return false; }
        else if (name == "noise") { if (! flag (options.noise)) return false; }
        else if (name == "oversize") { if (! flag (options.oversize)) return false; }
        else if (name == "truncated-identity") { if (! flag (options.truncatedIdentity)) return false; }
        else if (PresetFaults::handles (name)) { if (! PresetFaults::parse (item, options.presetFaults, error)) return false; }
        else if (BootLoaderOptions::handles (name)) { if (! BootLoaderOptions::parse (item, options.bootLoader, error)) return false; }
        else
        {
            error = "Unknown simulator option \"" + name + "\" (known: " + describe().joinIntoString (", ") + ").";
            return false;
        }
    }
    return true;
}

juce::StringArray SimulatorOptions::describe()
{
    juce::StringArray names { "version=A.B.C.D",  "bootloader",   "trace=PATH",   "no-identity", "no-reply",
                              "answer-limit=N",   "late-reply=MS", "wrong-command", "device-id=N", "foreign-maker",
                              "member=A.B",       "no-active-sensing", "sensing-interval=MS", "sensing-jitter=MS",
                              "noise",            "oversize",     "truncated-identity", "through-ports=N",
                              "plug-in-after=MS", "unplug-after=MS" };
    // The unknown-option message then lists the boot loader and preset names too.
    names.addArray (BootLoaderOptions::describe());
    names.addArray (PresetFaults::describe());
    return names;
}
