// The fault table: every exchange with the instrument against every way the
// instrument can fail it. Each row names what the exchange ends with, what the
// user is told, the time it ends within, and that nothing is stored or
// reported done when it fails. The instrument is the simulated one, put out of
// order by its options; the end state is read from the instrument itself and
// from the files on disk, never from the engine's own word.

#include "PresetTestSupport.h"

#include "device/Settings.h"
#include "firmware/FirmwareUpdate.h"
#include "presets/PresetFiles.h"
#include "sim/FirmwareImage.h"

#include <thread>

using namespace preset_testing;

namespace
{
enum class Exchange
{
    identity,     // a detection run
    get,          // the nine settings read in order, as a connect reads them
    checkedSet,   // a set, then the get that confirms it
    presetDump,   // "DRLT ": a slot into a file
    presetUpload, // "DRSL ": a file into a slot
    firmwareTransfer, // an image into the waiting boot loader
    updateFlow,   // the release file into the running instrument, through its boot loader
};

const char* nameOf (Exchange exchange)
{
    switch (exchange)
    {
        case Exchange::identity:     return "Identity";
        case Exchange::get:          return "Get";
        case Exchange::checkedSet:   return "CheckedSet";
        case Exchange::presetDump:   return "PresetDump";
        case Exchange::presetUpload: return "PresetUpload";
        case Exchange::firmwareTransfer: return "FirmwareTransfer";
        case Exchange::updateFlow:   return "UpdateFlow";
    }
    return "";
}

constexpr int never = -1;

struct FaultRow
{
    Exchange exchange;
    const char* fault;     // a few words, for the test's name
    const char* simulator; // the instrument's options
    bool succeeds;
    const char* told = ""; // what the user is told on failure ("" where the exchange tells nothing itself)
    int endsWithinMs = 10000;
    int lastsAtLeastMs = 0;         // a bound the exchange must have waited for
    int unplugAfterMessages = never; // unplugged once it has received this many messages of the exchange
    int silenceLimitMs = 1000;      // the silence that fails a preset or firmware transfer, for the row
};

void PrintTo (const FaultRow& row, std::ostream* os) { *os << nameOf (row.exchange) << " / " << row.fault << " [" << row.simulator << "]"; }

// A bound long enough that an exchange ending within a fraction of it ended on
// its own account, not because the bound ran out.
constexpr int longSilence = 60000;

const FaultRow faultTable[] = {
    // Identity: found only when the reply is ours and whole.
    { Exchange::identity, "answers", "", true },
    { Exchange::identity, "silent from the start", "no-identity", false, "", 5000, 1000 },
    { Exchange::identity, "another maker", "foreign-maker", false },
    { Exchange::identity, "another first member byte", "member=2.1", false },
    { Exchange::identity, "another second member byte", "member=1.2", false },
    { Exchange::identity, "another device id", "device-id=5", false },
    { Exchange::identity, "garbled: cut short", "truncated-identity", false },
    { Exchange::identity, "foreign SysEx and notes first", "noise", true },
    { Exchange::identity, "oversized SysEx first", "oversize", true },

    // Get: only the reply to its own request, within 25 slices of 20 ms.
    { Exchange::get, "answers", "", true },
    { Exchange::get, "silent from the start", "no-reply", false, "", 5000, 450 },
    { Exchange::get, "silent midway", "answer-limit=4", false, "", 5000, 450 },
    { Exchange::get, "late past the bound", "late-reply=900", false, "", 5000, 450 },
    { Exchange::get, "garbled: another command", "wrong-command", false, "", 5000, 450 },
    { Exchange::get, "foreign SysEx and notes first", "noise", true },
    { Exchange::get, "oversized SysEx first", "oversize", true },
    { Exchange::get, "unplugged midway", "answer-limit=3", false, "", 5000, 0, 3 },

    // A set with the get that confirms it.
    { Exchange::checkedSet, "answers", "", true },
    { Exchange::checkedSet, "silent from the start", "no-reply", false, "", 5000, 450 },
    { Exchange::checkedSet, "garbled: another command", "wrong-command", false, "", 5000, 450 },
    { Exchange::checkedSet, "unplugged before the set", "", false, "", 5000, 0, 0 },

    // Preset dump into a file: only a whole preset is saved.
    { Exchange::presetDump, "answers", "", true },
    { Exchange::presetDump, "silent from the start", "preset-no-answer", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetDump, "silent midway", "preset-silence,preset-fault-at=3", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetDump, "late past the bound", "late-reply=1500", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetDump, "slow but never silent for the bound", "late-reply=300", true, "", 20000, 1500 },
    { Exchange::presetDump, "garbled packet once", "preset-bad-checksum,preset-fault-at=2", true },
    { Exchange::presetDump, "garbled packet for ever", "preset-endless-bad-packet,preset-fault-at=4", false,
      "more than 16 times.", 20000, 0, never, longSilence },
    { Exchange::presetDump, "endless restart", "preset-endless-restart,preset-fault-at=3", false,
      "more than 16 times.", 20000, 0, never, longSilence },
    { Exchange::presetDump, "foreign SysEx and notes first", "noise", true },
    { Exchange::presetDump, "oversized SysEx first", "oversize", true },
    { Exchange::presetDump, "short dump", "preset-dump-size=50", false, "sent 50 of the 87 bytes" },
    { Exchange::presetDump, "an empty last packet after the whole preset", "preset-empty-last", true },
    { Exchange::presetDump, "unplugged midway", "preset-silence,preset-fault-at=2", false, "The instrument stopped answering.", 10000, 1000, 4 },

    // Preset upload into a slot: the store command follows a whole upload only.
    { Exchange::presetUpload, "answers", "", true },
    { Exchange::presetUpload, "silent from the start", "preset-no-answer", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetUpload, "silent midway", "preset-silence,preset-fault-at=5", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetUpload, "late past the bound", "late-reply=1500", false,
      "The instrument stopped answering.", 10000, 1000 },
    { Exchange::presetUpload, "slow but never silent for the bound", "late-reply=300", true, "", 20000, 1500 },
    { Exchange::presetUpload, "refused with FD ends at once", "preset-fd,preset-fault-at=3", false,
      "The instrument refused the preset.", 10000, 0, never, longSilence },
    { Exchange::presetUpload, "16 send-agains to one packet", "preset-send-again=16,preset-fault-at=2", true },
    { Exchange::presetUpload, "endless send-again", "preset-endless-send-again,preset-fault-at=2", false,
      "more than 16 times.", 20000, 0, never, longSilence },
    { Exchange::presetUpload, "an acknowledgement of another number first", "preset-wrong-sequence,preset-fault-at=2", true },
    { Exchange::presetUpload, "acknowledgements without a code", "preset-bare-ack", true },
    { Exchange::presetUpload, "foreign SysEx and notes first", "noise", true },
    { Exchange::presetUpload, "oversized SysEx first", "oversize", true },
    { Exchange::presetUpload, "unplugged midway", "preset-silence,preset-fault-at=3", false, "The instrument stopped answering.", 10000, 1000, 4 },

    // A firmware image into the boot loader: the end message follows a whole
    // image only, and the instrument then runs it.
    { Exchange::firmwareTransfer, "answers", "", true },
    { Exchange::firmwareTransfer, "silent from the start", "bl-stop-after=0", false, "silent", 10000, 1000 },
    { Exchange::firmwareTransfer, "silent midway", "bl-stop-after=4", false, "silent", 10000, 1000 },
    { Exchange::firmwareTransfer, "late past the bound", "late-reply=1500", false, "silent", 10000, 1000 },
    { Exchange::firmwareTransfer, "slow but never silent for the bound", "late-reply=100", true, "", 20000, 1500 },
    { Exchange::firmwareTransfer, "garbled replies", "bl-garbled=5,bl-fault-chunk=2", true },
    { Exchange::firmwareTransfer, "replies of other numbers first", "bl-stray-replies,bl-fault-chunk=3", true },
    { Exchange::firmwareTransfer, "foreign SysEx and clocks between", "noise", true },
    { Exchange::firmwareTransfer, "16 send-agains to one chunk", "bl-send-again=16,bl-fault-chunk=2", true },
    { Exchange::firmwareTransfer, "one send-again to every message", "bl-send-again-each", true },
    { Exchange::firmwareTransfer, "endless send-again", "bl-send-again=100000,bl-fault-chunk=2", false, "refused",
      10000, 0, never, longSilence },
    { Exchange::firmwareTransfer, "unplugged midway", "bl-stop-after=4", false, "silent", 10000, 1000, 5 },

    // The update from the release file, as both front ends run it.
    { Exchange::updateFlow, "answers", "version=1.0.0.7", true },
    { Exchange::updateFlow, "the boot loader never answers", "version=1.0.0.7,boot-late=1000", false,
      "Unable to prepare the quarzwell for update." },
    { Exchange::updateFlow, "silent midway", "version=1.0.0.7,bl-stop-after=4", false,
      "the Quarzwell stopped answering at chunk 4 of", 10000, 1000 },
    { Exchange::updateFlow, "endless send-again", "version=1.0.0.7,bl-send-again=100000,bl-fault-chunk=2", false,
      "the Quarzwell asked for chunk 2 of", 10000, 0, never, longSilence },
};

// What the table checks after each row.
struct RowOutcome
{
    bool succeeded = false;
    juce::String told;         // the message of the box shown, if any
    bool storedOrDone = false; // something changed where the exchange failed, or its result is wrong where it succeeded
    juce::String whatWentWrong;

    RowOutcome& wrong (const juce::String& what)
    {
        storedOrDone = true;
        whatWentWrong = what;
        return *this;
    }
};

class FaultTable : public ::testing::TestWithParam<FaultRow>
{
protected:
    void SetUp() override { savedTiming = linkTiming(); }
    void TearDown() override { linkTiming() = savedTiming; }

    static SimulatorOptions optionsOf (const FaultRow& row)
    {
        SimulatorOptions options;
        juce::String error;
        EXPECT_TRUE (SimulatorOptions::parse (row.simulator, options, error)) << error;
        return options;
    }

    // Unplugs the instrument once it has taken `count` more messages than it had.
    // The rows that unplug it midway also make it fall silent there, as an
    // instrument being unplugged does, so that the exchange is still waiting
    // when the ports vanish, however late this thread gets to run.
    struct Unplugger
    {
        Unplugger (SimulatedInstrument& toUnplug, int count) : instrument (toUnplug)
        {
            if (count == never)
                return;
            const auto target = instrument.receivedMessages().size() + (size_t) count;
            if (count == 0)
            {
                instrument.unplug();
                return;
            }
            watcher = std::thread ([this, target] {
                while (! stop && this->instrument.receivedMessages().size() < target)
                    std::this_thread::yield();
                if (! stop)
                    this->instrument.unplug();
            });
        }
        ~Unplugger()
        {
            stop = true;
            if (watcher.joinable())
                watcher.join();
        }
        SimulatedInstrument& instrument;
        std::atomic<bool> stop { false };
        std::thread watcher;
    };

    RowOutcome runIdentity (const FaultRow& row)
    {
        SimulatedRig rig (optionsOf (row));
        deviceState().instrumentFound = false;
        RowOutcome outcome;
        ::testing::internal::CaptureStdout(); // the run's own diagnostics
        {
            HWDetector::DetectionRun run;
            run.run ([] (double) {});
        }
        ::testing::internal::GetCapturedStdout();
        outcome.succeeded = deviceState().instrumentFound;
        return outcome;
    }

    RowOutcome runGet (const FaultRow& row)
    {
        PresetLink link (row.simulator);
        for (int i = 0; i < (int) settingsTable.size(); ++i)
            link.rig.instrument.storeSetting (i, (uint8_t) (i % 2 == 0 ? 1 : 0));
        Unplugger unplugger (link.rig.instrument, row.unplugAfterMessages);

        RowOutcome outcome;
        outcome.succeeded = true;
        for (int i = 0; i < (int) settingsTable.size() && outcome.succeeded; ++i)
        {
            uint8_t value = 0x55;
            outcome.succeeded = getSetting (*link.output, settingsTable[(size_t) i].setting, value);
            if (outcome.succeeded && value != link.rig.instrument.storedSetting (i))
                outcome.wrong ("a get returned another setting's value");
            if (! outcome.succeeded && value != 0x55)
                outcome.wrong ("a failed get changed the value it was given");
        }
        return outcome;
    }

    RowOutcome runCheckedSet (const FaultRow& row)
    {
        PresetLink link (row.simulator);
        Unplugger unplugger (link.rig.instrument, row.unplugAfterMessages);
        setNotePriority (*link.output, 2);
        uint8_t value = 0x55;
        RowOutcome outcome;
        outcome.succeeded = getNotePriority (*link.output, value) && value == 2;
        if (! outcome.succeeded && value != 0x55)
            outcome.wrong ("a failed get changed the value it was given");
        return outcome;
    }

    RowOutcome runPresetDump (const FaultRow& row)
    {
        ScriptedDesk desk;
        PresetLink link (row.simulator);
        const auto slotBytes = patternPreset (19);
        link.rig.instrument.storePresetInSlot (112, slotBytes);
        // The file exists already: a failed dump leaves it as it was.
        const auto file = desk.root.folder.getChildFile ("dumped.preset");
        Preset old;
        old.getBlock().replaceAll (patternPreset (5).data(), presetSize);
        EXPECT_TRUE (saveToFile (old, file));
        juce::MemoryBlock before;
        file.loadFileAsData (before);
        Unplugger unplugger (link.rig.instrument, row.unplugAfterMessages);

        RowOutcome outcome;
        outcome.told = toldIn (receivePresetToFile (*link.output, file, 112), "Receiving error", outcome);
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        if (outcome.succeeded)
        {
            Preset saved;
            if (! loadFromFile (saved, file) || bytesOf (saved.getBlock()) != bytesOf (slotBytes))
                outcome.wrong ("the file does not hold the slot's preset");
        }
        else if (after != before)
            outcome.wrong ("a failed dump changed the file");
        else if (! namesSlotAndFile (outcome.told, 112, file, "The file was left as it was."))
            outcome.wrong ("the box does not name the slot and the file, or what became of the file");
        return outcome;
    }

    RowOutcome runPresetUpload (const FaultRow& row)
    {
        ScriptedDesk desk;
        PresetLink link (row.simulator);
        const auto file = desk.root.folder.getChildFile ("upload.preset");
        Preset preset;
        preset.getBlock().replaceAll (patternPreset (88).data(), presetSize);
        EXPECT_TRUE (saveToFile (preset, file));
        const auto slotBefore = link.rig.instrument.presetInSlot (100);
        Unplugger unplugger (link.rig.instrument, row.unplugAfterMessages);

        RowOutcome outcome;
        outcome.told = toldIn (sendPresetFromFile (*link.output, file, 100), "Sending error", outcome);
        if (row.unplugAfterMessages == never)
            link.waitForArrivals();
        const bool storeSent = storeCommandsSent (link) > 0;
        const auto slotAfter = link.rig.instrument.presetInSlot (100);
        if (outcome.succeeded && (slotAfter != patternPreset (88) || ! storeSent))
            outcome.wrong ("the slot does not hold the file's preset");
        if (! outcome.succeeded && (storeSent || slotAfter != slotBefore))
            outcome.wrong ("a failed upload was stored");
        else if (! outcome.succeeded && ! namesSlotAndFile (outcome.told, 100, file, "The slot was left as it was."))
            outcome.wrong ("the box does not name the slot and the file, or what became of the slot");
        return outcome;
    }

    // An image of a version the instrument does not run yet, in 20 chunks:
    // more messages than send-agains one message may have.
    static juce::MemoryBlock newImage()
    {
        const uint8_t version[4] = { 1, 0, 3, 0 };
        std::vector<uint8_t> code (20 * LPC23XXUpdater::chunkSize - FirmwareImage::headerSize);
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = (uint8_t) (i * 13 + 7);
        return FirmwareImage::make (version, code.data(), code.size());
    }

    static bool runsVersion (const SimulatedInstrument& instrument, std::array<uint8_t, 4> version)
    {
        return waitUntil ([&] { return ! instrument.isInBootLoader() && instrument.firmwareVersion() == version; }, 2000);
    }

    static const char* failureName (LPC23XXUpdater::Failure failure)
    {
        switch (failure)
        {
            case LPC23XXUpdater::Failure::none:        return "";
            case LPC23XXUpdater::Failure::silent:      return "silent";
            case LPC23XXUpdater::Failure::refused:     return "refused";
            case LPC23XXUpdater::Failure::imageShort:  return "image short";
            case LPC23XXUpdater::Failure::interrupted: return "interrupted";
        }
        return "";
    }

    RowOutcome runFirmwareTransfer (const FaultRow& row)
    {
        auto options = optionsOf (row);
        options.startInBootLoader = true;
        SimulatedRig rig (options);
        const auto versionBefore = rig.instrument.firmwareVersion();
        auto input = midiPorts().openInput (0, &HWUpdater::updaterCallback);
        auto output = midiPorts().openOutput (0);
        EXPECT_TRUE (input != nullptr && output != nullptr);
        input->start();
        const auto image = newImage();
        juce::MemoryInputStream stream (image, false);
        Unplugger unplugger (rig.instrument, row.unplugAfterMessages);

        RowOutcome outcome;
        auto& updater = HWUpdater::firmwareUpdater;
        if (! updater.startUpdate (output.get(), &stream))
            return outcome.wrong ("the transfer did not start");
        if (! waitUntil ([&] { return ! updater.isUpdating(); }, 120000))
            return outcome.wrong ("the transfer never ended");
        input->stop();
        outcome.succeeded = ! updater.hasFailed();
        outcome.told = failureName (updater.getFailure());
        const bool endSent = countCommand (rig.instrument, 0x02) > 0;
        if (outcome.succeeded && ! runsVersion (rig.instrument, { 1, 0, 3, 0 }))
            outcome.wrong ("the instrument does not run the image");
        if (! outcome.succeeded && (endSent || ! rig.instrument.isInBootLoader() || rig.instrument.firmwareVersion() != versionBefore))
            outcome.wrong ("a failed transfer was ended or installed");
        return outcome;
    }

    RowOutcome runUpdateFlow (const FaultRow& row)
    {
        ScriptedDesk desk;
        desk.places.executableFolder().createDirectory();
        EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                         .getSiblingFile (HWUpdater::releaseFileName)
                         .copyFileTo (HWUpdater::releaseFile()));
        linkTiming().detectionSleep = 10;
        linkTiming().connectRetryPause = 10;
        linkTiming().bootLoaderWait = 50;
        SimulatedRig rig (optionsOf (row));
        Unplugger unplugger (rig.instrument, row.unplugAfterMessages);

        RowOutcome outcome;
        const auto updated = HWUpdater::runFirmwareUpdate (HWUpdater::releaseFile());
        const auto result = updated.outcome;
        outcome.told = updated.told.title == "Update error" ? updated.told.sentence : juce::String();
        const bool endSent = countCommand (rig.instrument, 0x02) > 0;
        outcome.succeeded = result == HWUpdater::UpdateOutcome::transferred
                            && runsVersion (rig.instrument, { 1, 0, 2, 1 });
        if (result == HWUpdater::UpdateOutcome::transferred && ! outcome.succeeded)
            outcome.wrong ("a transfer said to be whole left the instrument without the release");
        if (result != HWUpdater::UpdateOutcome::transferred && endSent)
            outcome.wrong ("a failed update sent its end message");
        return outcome;
    }

    static int countCommand (const SimulatedInstrument& instrument, uint8_t command)
    {
        int count = 0;
        for (auto& m : instrument.receivedMessages())
        {
            const auto bytes = bytesOf (m);
            count += bytes.size() >= 10 && bytes[0] == 0xf0 && bytes[8] == command ? 1 : 0;
        }
        return count;
    }

    static int storeCommandsSent (const PresetLink& link)
    {
        int count = 0;
        for (auto& m : link.presetMessagesReceived())
            count += m[8] == 0x1b ? 1 : 0;
        return count;
    }

    static bool namesSlotAndFile (const juce::String& told, int slot, const juce::File& file, const juce::String& afterwards)
    {
        return told.contains ("slot " + juce::String (slot)) && told.contains (file.getFullPathName())
               && told.contains (afterwards);
    }

    // The message of the one box with this title; empty when none was shown.
    // What an exchange's outcome tells under the title, if anything; its success noted.
    static juce::String toldIn (const Outcome& told, const juce::String& title, RowOutcome& outcome)
    {
        outcome.succeeded = (bool) told;
        return told.title == title ? told.sentence : juce::String();
    }

    RowOutcome run (const FaultRow& row)
    {
        switch (row.exchange)
        {
            case Exchange::identity:     return runIdentity (row);
            case Exchange::get:          return runGet (row);
            case Exchange::checkedSet:   return runCheckedSet (row);
            case Exchange::presetDump:   return runPresetDump (row);
            case Exchange::presetUpload: return runPresetUpload (row);
            case Exchange::firmwareTransfer: return runFirmwareTransfer (row);
            case Exchange::updateFlow:   return runUpdateFlow (row);
        }
        return {};
    }

    LinkTiming savedTiming;
};

TEST_P (FaultTable, EndsAsTheRowSaysWithinItsBoundAndStoresNothingWhenItFails)
{
    const auto& row = GetParam();
    linkTiming().presetSilenceLimit = row.silenceLimitMs;
    linkTiming().bootLoaderReplyLimit = row.silenceLimitMs;

    const auto started = juce::Time::getMillisecondCounter();
    const auto outcome = run (row);
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);

    EXPECT_EQ (outcome.succeeded, row.succeeds);
    EXPECT_FALSE (outcome.storedOrDone) << outcome.whatWentWrong;
    if (row.succeeds)
        EXPECT_TRUE (outcome.told.isEmpty()) << outcome.told;
    else
        EXPECT_TRUE (outcome.told.contains (row.told)) << "told: " << outcome.told;
    EXPECT_LE (elapsed, row.endsWithinMs);
    EXPECT_GE (elapsed, row.lastsAtLeastMs);
}

std::string testNameOf (const ::testing::TestParamInfo<FaultRow>& info)
{
    std::string name = nameOf (info.param.exchange);
    name += "_";
    bool upper = true;
    for (const char* c = info.param.fault; *c != 0; ++c)
    {
        if (std::isalnum ((unsigned char) *c))
        {
            name += upper ? (char) std::toupper ((unsigned char) *c) : *c;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P (EveryExchange, FaultTable, ::testing::ValuesIn (faultTable), testNameOf);
} // namespace
