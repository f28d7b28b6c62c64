/*
 * A TabbedComponent subclass that forwards its tab changes to the listeners added to it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A TabbedComponent that tells its listeners when the current tab changes.
class TabbedComponentWarp : public juce::TabbedComponent
{
public:
    class TabbedComponentListener
    {
    public:
        virtual ~TabbedComponentListener() = default;
        // Passes the component itself, so one listener can tell several tab sets apart.
        virtual void tabChanged (TabbedComponentWarp* source, int newTabIndex, const juce::String& newTabName) = 0;
    };

    explicit TabbedComponentWarp (juce::TabbedButtonBar::Orientation orientation);
    ~TabbedComponentWarp() override;

    void addListener (TabbedComponentListener* listener);
    void currentTabChanged (int newTabIndex, const juce::String& newTabName) override;

private:
    // Not owned: each listener added must stay alive for as long as tabs can still change.
    juce::Array<TabbedComponentListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedComponentWarp)
};
