/*
 * Picks the dialog icon from the outcome's truth: information if true, otherwise warning.
 */
#include "app/OutcomeBox.h"

#include "platform/Dialogs.h"

void showOutcome (const Outcome& outcome)
{
    if (outcome.hasSentence())
        dialogs().showMessage (outcome ? DialogIcon::information : DialogIcon::warning, outcome.title, outcome.sentence);
}
