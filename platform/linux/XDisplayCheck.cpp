#include "platform/XDisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace x_display
{
std::string missingDisplaySentence (const std::string& programName)
{
    // Kept open for the life of the program: a bare X server resets when its
    // last client goes, which would happen just as JUCE connects.
    static Display* display = nullptr;

    const char* name = std::getenv ("DISPLAY");
    std::string reason;
    if (name == nullptr || *name == 0)
        reason = "DISPLAY is not set";
    else if (display != nullptr || (display = XOpenDisplay (nullptr)) != nullptr)
        return {};
    else
        reason = "the display that DISPLAY names cannot be opened";
    return programName + " needs an X11 display and " + reason + "; the command-line tool quarzwell needs none.";
}
} // namespace x_display
