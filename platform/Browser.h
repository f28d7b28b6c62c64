#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens an address in the user's web browser: the first launcher found on PATH
// (xdg-open, then the Debian alternatives, then two common browsers) is
// started directly, the address its one argument (no shell reads it). A worker
// thread waits for each launcher, so nothing it starts is left a zombie. A
// launcher that ends with an error within a few seconds has not started a
// browser, and the next one is tried.
namespace browser
{
// The launchers in the order they are tried, as found on PATH now.
juce::StringArray findLaunchers();

// Returns at once. `whenNoneStarted` runs on the message thread when no
// launcher was found or every one ended with an error.
void open (const juce::String& address, std::function<void()> whenNoneStarted);
} // namespace browser
