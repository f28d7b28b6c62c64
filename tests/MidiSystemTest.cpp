#include "OtherUser.h"

#include "platform/MidiSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Shared tail of the missing-sequencer sentence; it follows the node's path and closes the
// parenthesis opened before it.
const juce::String missingAdvice = "). Load its kernel module with \"sudo modprobe snd-seq\" (to load it at every "
                                   "start, \"echo snd-seq | sudo tee /etc/modules-load.d/snd-seq.conf\").";
}

// This machine has no sequencer; the QEMU stage checks one that is there.
TEST (MidiSystem, TheSystemsOwnSequencerIsLookedFor)
{
    const auto state = midiSystemState();
    struct stat device {};
    // Without the node only the missing state is possible; with it, reachability just has to agree
    // with access() for reading and writing.
    if (stat ("/dev/snd/seq", &device) != 0)
    {
        EXPECT_EQ (state.reach, MidiSystemState::Reach::missing);
        EXPECT_EQ (state.sentence, "The computer's MIDI system can't be reached: there is no ALSA sequencer (/dev/snd/seq"
                                       + missingAdvice);
    }
    else
        EXPECT_EQ (state.isReachable(), access ("/dev/snd/seq", R_OK | W_OK) == 0) << state.sentence;
}

// Stand-ins for the device node, each failing as the node fails.
TEST (MidiSystem, EachReasonItCantBeReachedIsToldWithWhatToDo)
{
    // The process id in the name keeps parallel runs from sharing a folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("midi-system-" + juce::String ((int) getpid()));
    ASSERT_TRUE (folder.createDirectory());
    chmod (folder.getFullPathName().toRawUTF8(), 0755);
    const auto open = folder.getChildFile ("open");
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (open.replaceWithText ({}) && locked.replaceWithText ({}));
    chmod (open.getFullPathName().toRawUTF8(), 0666);
    // Mode 0 makes the locked file refuse nobody, which gives the notPermitted case.
    chmod (locked.getFullPathName().toRawUTF8(), 0);
    const auto cannot = juce::String ("The computer's MIDI system can't be reached: ");

    const struct
    {
        juce::File device;
        MidiSystemState::Reach reach;
        juce::String sentence;
    } cases[] = {
        { open, MidiSystemState::Reach::reachable, {} },
        { folder.getChildFile ("absent"), MidiSystemState::Reach::missing,
          cannot + "there is no ALSA sequencer (" + folder.getChildFile ("absent").getFullPathName() + missingAdvice },
        { locked, MidiSystemState::Reach::notPermitted,
          cannot + "you have no permission to open the ALSA sequencer (" + locked.getFullPathName()
              + "). It belongs to the group audio: add yourself to it with \"sudo adduser $USER audio\", then log out "
                "and in again." },
        { folder, MidiSystemState::Reach::failed,
          cannot + "the ALSA sequencer (" + folder.getFullPathName() + ") would not open: Is a directory." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device.getFullPathName());
        // As root, permission bits stop nothing: the node is opened as nobody.
        std::optional<other_user::ScopedFileAccess> nobody;
        if (other_user::available())
            nobody.emplace();
        const auto state = midiSystemStateAt (c.device.getFullPathName());
        // The file-system ids are restored right after the probe, so the checks, the next case and
        // the final deletion run with the test's own access.
        nobody.reset();
        EXPECT_EQ (state.reach, c.reach);
        EXPECT_EQ (state.sentence, c.sentence);
    }
    folder.deleteRecursively();
}
