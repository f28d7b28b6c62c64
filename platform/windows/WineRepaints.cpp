/*
 * Keeps windows repainting through a timer that, every 16 ms, asks each component peer to carry
 * out its pending repaints at once. The first call to keepRepaintsFlowing creates the one timer,
 * and later calls do nothing. Because it is a DeletedAtShutdown, JUCE deletes it at shutdown.
 */
#include "platform/WineRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class RepaintTimer final : public juce::Timer, private juce::DeletedAtShutdown
{
public:
    RepaintTimer() { startTimer (16); }
    ~RepaintTimer() override { stopTimer(); }

    void timerCallback() override
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->performAnyPendingRepaintsNow();
    }
};
} // namespace

void keepRepaintsFlowing()
{
    static RepaintTimer* timer = nullptr;
    if (timer == nullptr)
        timer = new RepaintTimer(); // deleted by JUCE at shutdown
}
