/*
 * Runs a JUCE application whose only work is one light-grey document window with a native title
 * bar, made in initialise and destroyed in shutdown.
 */
#include <juce_gui_basics/juce_gui_basics.h>

// The smallest JUCE window program: the yardstick for the program's start-up
// time, idle CPU and memory.
class MinimalWindowApplication : public juce::JUCEApplication
{
public:
    // Also the window's title, which the program benchmark's window search matches whole, so the
    // two must stay alike.
    const juce::String getApplicationName() override { return "Minimal JUCE Window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::lightgrey,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (793, 433);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (MinimalWindowApplication)
