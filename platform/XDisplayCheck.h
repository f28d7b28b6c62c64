#pragma once

#include <string>

// Window programs on Linux need an X11 display; without one, JUCE's window
// code crashes. Each window program asks here first, before JUCE opens
// anything, and says why it cannot run instead of crashing. Windows always
// has its desktop: nothing to say there.
namespace x_display
{
// Empty when the display that DISPLAY names can be opened; otherwise the one
// sentence to print on the standard error, naming `programName`.
#ifdef _WIN32
inline std::string missingDisplaySentence (const std::string&) { return {}; }
#else
std::string missingDisplaySentence (const std::string& programName);
#endif
} // namespace x_display
