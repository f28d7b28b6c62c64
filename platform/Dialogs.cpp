/*
 * Keeps the installed Dialogs in an atomic pointer it does not own; with none, dialogs() falls
 * back to a static console that never asks and writes to standard error.
 */
#include "Dialogs.h"

#include "ConsoleDialogs.h"
#include "Places.h"

#include <atomic>

namespace
{
std::atomic<Dialogs*> installedDialogs { nullptr };
} // namespace

Dialogs& dialogs()
{
    if (auto* d = installedDialogs.load())
        return *d;
    static ConsoleDialogs standardError (false, false);
    return standardError;
}

void setDialogs (Dialogs* replacement)
{
    installedDialogs = replacement;
}

juce::File chooserStartFolder()
{
    const auto documents = places().documentsFolder();
    return documents.isDirectory() ? documents : places().homeFolder();
}
