/*
 * Keeps a list of listeners and passes each tab change that the base TabbedComponent reports on to
 * every one of them, in the order they were added.
 */
#include "app/TabbedComponentWarp.h"

TabbedComponentWarp::TabbedComponentWarp (juce::TabbedButtonBar::Orientation orientation)
    : juce::TabbedComponent (orientation)
{
}

TabbedComponentWarp::~TabbedComponentWarp() = default;

void TabbedComponentWarp::addListener (TabbedComponentListener* listener)
{
    listeners.add (listener);
}

void TabbedComponentWarp::currentTabChanged (int newTabIndex, const juce::String& newTabName)
{
    for (auto* listener : listeners)
        listener->tabChanged (this, newTabIndex, newTabName);
}
