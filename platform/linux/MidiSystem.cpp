/*
 * Quietens the ALSA library's error printing and probes the sequencer device by opening it. A
 * failed open's errno is turned into a reach state with a sentence the user can act on.
 * midiSystemState probes the standard device path; midiSystemStateAt takes any path.
 */
#include "platform/MidiSystem.h"

#include "platform/StrictText.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// This swallows every message; snd_lib_error_set_handler makes it the handler for the whole
// process.
void ignoreAlsaError (const char*, int, const char*, int, const char*, ...) {}
} // namespace

void quietenMidiSystemErrors()
{
    snd_lib_error_set_handler (ignoreAlsaError);
}

MidiSystemState midiSystemState()
{
    return midiSystemStateAt ("/dev/snd/seq");
}

MidiSystemState midiSystemStateAt (const juce::String& sequencerDevice)
{
    // Opened and closed at once, as JUCE's ALSA layer would open it; without
    // blocking, in case another program holds it.
    const int fd = open (sequencerDevice.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0)
    {
        close (fd);
        // When the device opens, the state is default-constructed; no reach or sentence is set
        // here.
        return {};
    }
    // errno is saved at once, because building the strings below may call functions that change
    // it.
    const int error = errno;
    const juce::String cannot = "The computer's MIDI system can't be reached: ";
    MidiSystemState state;
    switch (error)
    {
        // These errors mean there is no device node or no driver behind it.
        case ENOENT:
        case ENODEV:
        case ENXIO:
            state.reach = MidiSystemState::Reach::missing;
            state.sentence = cannot + "there is no ALSA sequencer (" + sequencerDevice
                             + "). Load its kernel module with \"sudo modprobe snd-seq\" (to load it at every start, "
                               "\"echo snd-seq | sudo tee /etc/modules-load.d/snd-seq.conf\").";
            break;
        // These mean the node exists but the user may not open it.
        case EACCES:
        case EPERM:
            state.reach = MidiSystemState::Reach::notPermitted;
            state.sentence = cannot + "you have no permission to open the ALSA sequencer (" + sequencerDevice
                             + "). It belongs to the group audio: add yourself to it with \"sudo adduser $USER "
                               "audio\", then log out and in again.";
            break;
        // Any other errno gives the system's own words for it, passed through systemErrorText.
        default:
            state.reach = MidiSystemState::Reach::failed;
            state.sentence = cannot + "the ALSA sequencer (" + sequencerDevice
                             + ") would not open: " + systemErrorText (error) + ".";
            break;
    }
    return state;
}
