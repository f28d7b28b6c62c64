#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
// JUCE's windows on Windows send their queued repaints when the display's
// vertical blank comes, waited for through DXGI. Wine has no such wait (the
// call fails at once), so under Wine a window would keep its first picture
// for ever. A timer on the message thread sends them every 16 ms instead;
// on Windows itself that only sends them a little earlier. Call once, on the
// message thread, after JUCE has started.
void keepRepaintsFlowing();
#endif
