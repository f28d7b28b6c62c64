/*
 * Routes a preset action to the file flow or to a transfer with the instrument, and shows each
 * transfer's outcome in a box. File actions run whatever the link and then call the optional
 * refresh. The single and bulk transfers need a non-null output, and a single one also needs a
 * slot number; without them nothing happens, yet the action still counts as handled. Kinds that
 * are not preset actions return false, so the caller can carry them out itself.
 */
#include "app/PresetActions.h"

#include "app/OutcomeBox.h"
#include "app/PresetFileFlow.h"
#include "platform/Dialogs.h"
#include "presets/PresetFiles.h"
#include "presets/SlotBackup.h"

namespace
{
// The bulk transfers' one question, asked of the user.
bool askTheUser (const juce::String& title, const juce::String& question, bool aboutTheInstrument)
{
    // A question about the instrument gets the warning icon and any other gets the question icon;
    // OK answers true.
    return dialogs().showOkCancel (aboutTheInstrument ? DialogIcon::warning : DialogIcon::question, title, question);
}
} // namespace

bool runPresetAction (const Action& action, MidiOutputPort* instrumentOutput, const std::function<void()>& refresh)
{
    using Kind = Action::Kind;
    // An empty std::function is skipped, since refresh defaults to {}.
    auto refreshed = [&] {
        if (refresh)
            refresh();
    };

    switch (action.kind)
    {
        case Kind::importPresets:
            importPresets();
            refreshed();
            break;
        case Kind::exportPresets:
            exportPresets (action.names);
            refreshed();
            break;
        case Kind::deletePresets:
            deletePresets (action.names);
            refreshed();
            break;
        case Kind::copyPreset:
        case Kind::renamePreset:
            copyOrRenamePreset (action.path, action.kind == Kind::copyPreset);
            refreshed();
            break;
        case Kind::fetchPreset:
            if (instrumentOutput != nullptr && action.number.has_value())
            {
                showOutcome (receivePresetToFile (*instrumentOutput, action.file(), *action.number));
                refreshed();
            }
            break;
        case Kind::sendPreset:
            if (instrumentOutput != nullptr && action.number.has_value())
                showOutcome (sendPresetFromFile (*instrumentOutput, action.file(), *action.number, true));
            break;
        case Kind::backUpSlots:
        case Kind::restoreSlots:
            if (instrumentOutput != nullptr)
            {
                const bool backup = action.kind == Kind::backUpSlots;
                const auto folder = action.file();
                // The same default SlotRange is used for the run and for its summary.
                const SlotRange allSlots;
                const auto result = backup ? backUpSlots (*instrumentOutput, folder, allSlots, askTheUser)
                                           : restoreSlots (*instrumentOutput, folder, allSlots, askTheUser);
                // A run the user declined at its question shows no summary box; any other outcome
                // does, with a warning icon unless every slot succeeded.
                if (result.outcome != SlotRunResult::Outcome::declined)
                    dialogs().showMessage (result.allSucceeded() ? DialogIcon::information : DialogIcon::warning,
                                           backup ? "Back up all slots :" : "Send folder to slots :",
                                           result.summary (backup, folder, allSlots));
            }
            break;
        case Kind::none:
        case Kind::connect:
        case Kind::update:
        case Kind::setting:
        case Kind::backUpSettings:
        case Kind::restoreSettings:
            return false;
    }
    return true;
}
