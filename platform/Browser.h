#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens an address in the user's web browser.
// Linux: the first launcher found on PATH (xdg-open, then the Debian
// alternatives, then two common browsers) is started directly, the address
// its one argument (no shell reads it). A worker thread waits for each
// launcher, so nothing it starts is left a zombie. A launcher that ends with
// an error within a few seconds has not started a browser, and the next one
// is tried.
// Windows: the shell opens it with the default browser.
namespace browser
{
#if ! JUCE_WINDOWS
// The launchers in the order they are tried, as found on PATH now.
juce::StringArray findLaunchers();
#endif

// Returns at once. `whenNoneStarted` runs on the message thread when no
// browser could be started.
void open (const juce::String& address, std::function<void()> whenNoneStarted);
} // namespace browser
