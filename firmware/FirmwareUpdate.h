#pragma once

#include "LPC23XXUpdater.h"
#include "platform/MidiPorts.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

// The firmware update from end to end: release file, instrument into its boot
// loader, transfer behind a progress window, the outcome told to the user.
// Runs on the message thread while the application's own link is closed.
namespace HWUpdater
{
inline constexpr const char* releaseFileName = "Quarzwell_Firmware_Release_V1.0.2.1.qzf";

// The release file that ships beside the program's executable.
juce::File releaseFile();

// Firmware below 1.0.1 (the fourth number plays no part) needs the update.
bool isFirmwareOutdated (uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);

// True after a completed transfer. Every failure has been shown to the user.
bool runFirmwareUpdate (const juce::File& firmwareFile);

// How the transfer's progress is shown; it returns once the transfer has
// ended. The window program shows its progress window, the command-line tool
// prints the progress on the console. Without a presenter the message loop
// runs until the transfer has ended and nothing is shown.
using ProgressPresenter = std::function<void()>;
void setProgressPresenter (ProgressPresenter presenter);

// Finds the instrument, sends it into its boot loader and finds that (or finds
// the boot loader directly); true with updaterInput and updaterOutput open on it.
bool prepareForUpdate();

// The ports the update opens on the instrument; null outside an update.
extern std::unique_ptr<MidiInputPort> updaterInput;
extern std::unique_ptr<MidiOutputPort> updaterOutput;
} // namespace HWUpdater
