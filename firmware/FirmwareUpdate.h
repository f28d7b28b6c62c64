#pragma once

#include "LPC23XXUpdater.h"
#include "platform/MidiPorts.h"
#include "platform/Outcome.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The firmware update from end to end: release file, instrument into its boot
// loader, transfer behind a progress window, and what happened, in the
// sentence the caller tells the user.
// Runs on the message thread while the application's own link is closed.
namespace HWUpdater
{
inline constexpr const char* releaseFileName = "Quarzwell_Firmware_Release_V1.0.2.1.qzf";

// The release file that ships beside the program's executable.
juce::File releaseFile();

// Firmware below 1.0.1 (the fourth number plays no part) needs the update.
bool isFirmwareOutdated (uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);

using FirmwareVersion = std::array<uint8_t, 4>;

// "1.0.2.1"
juce::String versionText (const FirmwareVersion& version);

// The version that a release file's name carries
// ("Quarzwell_Firmware_Release_V1.0.2.1.qzf"); nothing for any other name.
std::optional<FirmwareVersion> releaseVersionOf (const juce::File& releaseFile);

enum class UpdateOutcome
{
    notStarted,  // the release file or the preparation failed
    interrupted, // interruptUpdate() ended it (nothing to tell); the instrument waits in its boot loader
    failed,      // the transfer ended early; the instrument waits in its boot loader
    transferred  // the whole image went out; whether the instrument took it shows once it runs again
};

struct UpdateResult
{
    UpdateOutcome outcome = UpdateOutcome::notStarted;
    // What to tell the user ("Update error", or after a whole transfer
    // "Firmware update: complete", which says the firmware was sent and asks
    // for the instrument's reboot, claiming no success: the window shows it,
    // the tool waits for the instrument instead).
    Outcome told;
};

// The update of one release file.
UpdateResult runFirmwareUpdate (const juce::File& firmwareFile);

// Ends a running update at its next step: the transfer within one of its wait
// slices, an update still preparing before its transfer starts. Only sets
// flags, so a signal handler may call it.
void interruptUpdate();

// What answers after an update: the instrument running a firmware, its boot
// loader, or nothing at all.
struct FoundInstrument
{
    enum class State { absent, bootLoader, firmware } state = State::absent;
    FirmwareVersion version {}; // when running a firmware
};

// Whether only the boot loader answers: one detection run looking for it
// (no port stays open). The identity looked for afterwards is the firmware's again.
bool bootLoaderAnswers();

// Empty when the instrument found after an update runs the release (or, for a
// release whose file name carries no version, any firmware at all); otherwise
// the sentence that says what it reports and that the update can be run again.
juce::String problemAfterUpdate (const FoundInstrument& found, const std::optional<FirmwareVersion>& release);

// What the window tells once the instrument has been found again after a
// whole transfer: "Update error" with the problem, or the success, which names
// the version it runs. This is the only place that calls an update a success.
// (Of a release whose file name carries no version only the version found is told.)
Outcome outcomeAfterUpdate (const FoundInstrument& found, const std::optional<FirmwareVersion>& release);

// A step of the update that takes a while: the wait for the instrument to
// restart into its boot loader, and the transfer. Its two questions may be
// asked from any thread.
struct UpdateStep
{
    enum class Kind { bootLoaderWait, transfer };
    Kind kind;
    std::function<double()> progress; // 0 to 1
    std::function<bool()> finished;
};

// How a step is shown; it returns once the step has finished. The window
// program shows its progress window, the command-line tool prints the
// transfer's progress on the console. However the presenter returns (and
// without one), the message loop runs until the step has finished.
using ProgressPresenter = std::function<void (const UpdateStep&)>;
void setProgressPresenter (ProgressPresenter presenter);

// Finds the instrument, sends it into its boot loader and finds that (or finds
// the boot loader directly); true with updaterInput and updaterOutput open on it.
bool prepareForUpdate();

// The ports the update opens on the instrument; null outside an update.
extern std::unique_ptr<MidiInputPort> updaterInput;
extern std::unique_ptr<MidiOutputPort> updaterOutput;
} // namespace HWUpdater
