/*
 * Turns one raw MIDI message into a line of text. describeMessage sorts it by its bytes into
 * Active Sensing, other non-SysEx, identity request or reply, a frame with the manufacturer id, or
 * plain SysEx, and hands the identity reply and the frame to helpers. ourFrame looks a command up
 * in the settings table before its fixed list of preset and firmware commands, and replyCode
 * unpacks one status byte.
 */
#include "MessageText.h"

#include "device/SettingsText.h"
#include "device/SysEx.h"

#include <cstring>

namespace
{
// Each byte becomes two uppercase digits, so {0x0a, 0xF7} gives "0A F7"; a count of zero gives an
// empty string.
juce::String hexBytes (const uint8_t* bytes, int count)
{
    juce::StringArray parts;
    for (int i = 0; i < count; ++i)
        parts.add (juce::String::toHexString (bytes[i]).paddedLeft ('0', 2).toUpperCase());
    return parts.joinIntoString (" ");
}

juce::String identityReply (const uint8_t* d, int size)
{
    // Bytes up to index 15 are read for the version, so a shorter reply is described by its length
    // instead.
    if (size < 17)
        return "Identity Reply, cut short (" + juce::String (size) + " bytes)";
    const auto version = juce::String (d[12]) + "." + juce::String (d[13]) + "." + juce::String (d[14]) + "."
                         + juce::String (d[15]);
    // The manufacturer id sits at bytes 5 to 7, then family and member; byte 11 tells the firmware
    // (01) from the boot loader (03), the same member codes the link connects with.
    const bool ours = std::memcmp (d + 5, manufacturerId, 3) == 0 && d[8] == 0x04 && d[9] == 0x00 && d[10] == 0x01;
    if (ours && d[11] == 0x01)
        return "Identity Reply: Quarzwell, firmware " + version + ", device id " + juce::String (d[2]);
    if (ours && d[11] == 0x03)
        return "Identity Reply: Quarzwell boot loader, version " + version + ", device id " + juce::String (d[2]);
    return "Identity Reply of another device: maker " + hexBytes (d + 5, 3) + ", family " + hexBytes (d + 8, 2)
           + ", member " + hexBytes (d + 10, 2) + ", version " + version;
}

// The one code byte of an acknowledgement or a boot-loader reply, packed at byte 9.
juce::String replyCode (const SysExBuffer& frame, int n, bool bootLoader)
{
    if (n == 0)
        return bootLoader ? "without a status (accepted)" : "without a code";
    // n is checked against the buffer before unpackAt writes into it, and a -1 from unpackAt
    // counts as undecodable; only the first unpacked byte is named.
    uint8_t code[maxPackedPayload] {};
    if (n > maxPackedPayload || frame.unpackAt (code, n, 9, frame.size() - 11) == -1)
        return "that cannot be decoded";
    const auto hex = hexBytes (code, 1);
    switch (code[0])
    {
        // The same code reads differently by sender: 0xfd from the boot loader means accepted, in
        // a preset acknowledgement it ends the transfer.
        case 0x00: return hex + (bootLoader ? " (accepted)" : " (taken)");
        case 0xff: return hex + " (send it again)";
        case 0xfe: return hex + " (send it again)";
        case 0xfd: return hex + (bootLoader ? " (accepted)" : " (no data: the transfer ends)");
        default: return hex + " (not a known code)";
    }
}

juce::String ourFrame (const uint8_t* d, int size)
{
    SysExBuffer frame;
    frame.assign (d, size);
    const int sequence = d[6], n = d[7], command = d[8];
    const auto prefix = "[seq " + juce::String (sequence) + "] ";
    // The first payload byte, or -1 when there is none: n = 1 with size 11 gives d[9], while size
    // 10 gives -1.
    const int value = n >= 1 && size > 10 ? d[9] : -1;

    // Settings are matched first, so a command code in the table wins over the same code in the
    // switch below.
    for (auto& info : settingsTable)
    {
        if (command == info.setCommand)
            return prefix + (value >= 0 ? describeSetting (info, value) : juce::String (info.name) + " without a value");
        if (command == info.getCommand)
            return prefix + "get " + info.name;
    }
    const auto bytes = juce::String (n) + (n == 1 ? " byte" : " bytes");
    switch (command)
    {
        case 0x00: return prefix + "enter the boot loader";
        case 0x01: return prefix + "firmware transfer: start";
        case 0x02: return prefix + "firmware transfer: end";
        case 0x03: return prefix + "firmware chunk of " + bytes;
        case 0x04: return prefix + "boot-loader reply " + replyCode (frame, n, true);
        case 0x15: return prefix + "preset transfer: start";
        case 0x16: return prefix + "preset packet of " + bytes;
        case 0x17: return prefix + "last preset packet of " + bytes;
        case 0x18: return prefix + "preset acknowledgement " + replyCode (frame, n, false);
        case 0x19: return prefix + "preset dump request";
        case 0x1a: return prefix + "dump slot " + (value >= 0 ? juce::String (value) : juce::String ("?"));
        case 0x1b: return prefix + "store in slot " + (value >= 0 ? juce::String (value) : juce::String ("?"));
        default: return prefix + "Quarzwell message, command " + hexBytes (d + 8, 1) + ", " + bytes;
    }
}
} // namespace

juce::String describeMessage (const juce::MidiMessage& message)
{
    const auto* d = message.getRawData();
    const int size = message.getRawDataSize();
    if (message.isActiveSense())
        return "Active Sensing";
    if (! message.isSysEx())
        return message.getDescription();
    if (size >= 6 && d[1] == 0x7e && d[3] == 0x06 && d[4] == 0x01)
        return "Identity Request";
    if (size >= 6 && d[1] == 0x7e && d[3] == 0x06 && d[4] == 0x02)
        return identityReply (d, size);
    // At least 10 bytes keep ourFrame's fixed reads up to byte 9 inside the message, and the
    // capacity bound lets it be copied into a SysExBuffer.
    if (size >= 10 && std::memcmp (d + 1, manufacturerId, 3) == 0 && d[4] == 0x04 && size <= sysExBufferCapacity)
        return ourFrame (d, size);
    return "SysEx of " + juce::String (size) + " bytes";
}

juce::String hexOf (const juce::MidiMessage& message)
{
    return hexBytes (message.getRawData(), message.getRawDataSize());
}
