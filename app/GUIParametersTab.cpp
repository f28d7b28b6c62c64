/*
 * Lays out the seven setting panels of the configuration tab over a background picture and ties
 * their nine controls to action messages. Each control is stored by its setting in boundControls
 * and reports user choices to settingChosen, which formats a setting action and broadcasts it.
 * Values read from the instrument come back through showSetting. setEditing enables or disables
 * all panels together, and while editing is off, paint draws a notice plate saying why. Keyboard
 * focus follows a fixed reading order that skips controls unable to take it.
 */
#include "app/GUIParametersTab.h"

#include "app/Actions.h"
#include "resources/Artwork.h"

#include <algorithm>
#include <vector>

namespace
{
// The plate over the panel's footer while the controls are disabled: the
// footer says that settings are sent at once, the plate says why they are not.
const juce::Rectangle<int> noticeArea { 24, 358, 744, 26 };

// Draws a dark rounded plate with an amber edge, a warning triangle and one line of text, all
// inside noticeArea.
void drawNotice (juce::Graphics& g, const juce::String& text)
{
    const juce::Colour amber (0xFFE9A23B), ground (0xFF141417);
    // Inset by half a pixel so that the one-pixel outline stays inside noticeArea, the only region
    // setEditing repaints.
    const auto plate = noticeArea.toFloat().reduced (0.5f);
    g.setColour (ground.withAlpha (0.95f));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (amber.withAlpha (0.85f));
    g.drawRoundedRectangle (plate, 4.0f, 1.0f);

    // a warning mark at the left; the text centred on the plate
    const juce::Rectangle<float> mark (plate.getX() + 12.0f, plate.getCentreY() - 7.0f, 16.0f, 14.0f);
    juce::Path triangle;
    triangle.addTriangle (mark.getCentreX(), mark.getY(), mark.getRight(), mark.getBottom(), mark.getX(), mark.getBottom());
    g.setColour (amber);
    g.fillPath (triangle);
    g.setColour (ground);
    // These two ground-coloured rectangles cut the bar and the dot of an exclamation mark out of
    // the triangle.
    g.fillRect (mark.getCentreX() - 0.75f, mark.getY() + 4.5f, 1.5f, 5.0f);
    g.fillRect (mark.getCentreX() - 0.75f, mark.getY() + 10.5f, 1.5f, 1.5f);

    g.setColour (amber);
    g.setFont (juce::Font (11.0f, juce::Font::bold).withExtraKerningFactor (0.12f));
    // Trimming 40 pixels on each side keeps the text clear of the mark. The text is one line only,
    // squeezed to at most 80% of its width before it is shortened.
    g.drawFittedText (text, noticeArea.withTrimmedLeft (40).withTrimmedRight (40), juce::Justification::centred, 1, 0.8f);
}
// Keyboard focus over a fixed list of components, skipping those that are
// hidden or disabled, and going round at either end.
class ReadingOrder : public juce::ComponentTraverser
{
public:
    explicit ReadingOrder (std::vector<juce::Component*> components) : order (std::move (components)) {}

    juce::Component* getDefaultComponent (juce::Component*) override
    {
        const auto usable = getAllComponents (nullptr);
        // When every control is disabled, as while not connected, nothing can take the focus.
        return usable.empty() ? nullptr : usable.front();
    }
    juce::Component* getNextComponent (juce::Component* current) override { return neighbour (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return neighbour (current, -1); }

    std::vector<juce::Component*> getAllComponents (juce::Component*) override
    {
        std::vector<juce::Component*> usable;
        for (auto* c : order)
            if (c->isShowing() && c->isEnabled())
                usable.push_back (c);
        return usable;
    }

private:
    juce::Component* neighbour (juce::Component* current, int direction)
    {
        const auto usable = getAllComponents (nullptr);
        const auto found = std::find (usable.begin(), usable.end(), current);
        // A component outside the usable list, such as one that was just disabled, has no
        // neighbour.
        if (found == usable.end())
            return nullptr;
        const auto count = (int) usable.size();
        // Adding count keeps the index non-negative before the modulo. With 9 usable, index 0 and
        // direction -1 give (0 - 1 + 9) % 9 = 8, and index 8 with +1 gives 0.
        return usable[(size_t) (((int) (found - usable.begin()) + direction + count) % count)];
    }

    std::vector<juce::Component*> order;
};
} // namespace

GUIParametersTab::GUIParametersTab()
{
    // Creation order is stacking order: lfo and velocitySelector lie above
    // keyboard, whose bounds contain theirs, and so receive the clicks there.
    midiChooser.reset (new GUIMIDIChooser());
    addAndMakeVisible (midiChooser.get());
    inputGain.reset (new GUIInputGain());
    addAndMakeVisible (inputGain.get());
    keyboard.reset (new GUIKeyboard());
    addAndMakeVisible (keyboard.get());
    lfo.reset (new GUILFO());
    addAndMakeVisible (lfo.get());
    velocitySelector.reset (new GUIVelocitySelector());
    addAndMakeVisible (velocitySelector.get());
    aftertouchSelector.reset (new GUIAftertouchSelector());
    addAndMakeVisible (aftertouchSelector.get());
    arpHold.reset (new GUIArpHold());
    addAndMakeVisible (arpHold.get());

    for (auto* control : { &midiChooser->getMidiInControl(), &midiChooser->getMidiOutControl(),
                           &inputGain->getControl(), &keyboard->getMKeyControl(), &keyboard->getLKeyControl(),
                           &lfo->getControl(), &velocitySelector->getControl(), &aftertouchSelector->getControl(),
                           &arpHold->getControl() })
    {
        // Indexed by the setting's numeric value, so each control must carry a different setting
        // that fits within boundControls.
        boundControls[(size_t) control->getSetting()] = control;
        control->setListener (this);
    }

    backgroundImage = artwork::parametersPanel();
    setSize (795, 420);
    // Makes JUCE ask this component for its traverser, so Tab moves through the order given in
    // createKeyboardFocusTraverser.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

GUIParametersTab::~GUIParametersTab()
{
    midiChooser = nullptr;
    inputGain = nullptr;
    keyboard = nullptr;
    lfo = nullptr;
    velocitySelector = nullptr;
    aftertouchSelector = nullptr;
    arpHold = nullptr;
    backgroundImage = juce::Image();
}

void GUIParametersTab::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImageWithin (backgroundImage, 0, 0, 795, 420,
                       juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    // The plate is drawn over the background in every state except enabled.
    if (editing != Editing::enabled)
        drawNotice (g, getNoticeText());
}

void GUIParametersTab::resized()
{
    midiChooser->setBounds (80, 220, 288, 120);
    inputGain->setBounds (280, 106, 29, 65);
    keyboard->setBounds (381, 98, 224, 240);
    lfo->setBounds (439, 106, 29, 65);
    velocitySelector->setBounds (533, 225, 29, 65);
    aftertouchSelector->setBounds (644, 225, 29, 65);
    arpHold->setBounds (644, 106, 29, 65);
}

std::unique_ptr<juce::ComponentTraverser> GUIParametersTab::createKeyboardFocusTraverser()
{
    // AUDIO INPUT, MIDI CHANNEL SELECT (left to right), MODULE PARAMETERS, KEYBOARD PARAMETERS
    return std::make_unique<ReadingOrder> (std::vector<juce::Component*> {
        &inputGain->getSwitchButton(), &midiChooser->getMidiOutButton(), &midiChooser->getMidiInButton(),
        &lfo->getSwitchButton(), &keyboard->getLKeyButton(), &arpHold->getSwitchButton(),
        &keyboard->getMKeyButton(), &velocitySelector->getSwitchButton(), &aftertouchSelector->getSwitchButton() });
}

// The seven panels are switched rather than the nine controls; each control is disabled through
// its parent panel.
void GUIParametersTab::setEditing (Editing newEditing)
{
    editing = newEditing;
    const bool enabled = editing == Editing::enabled;
    for (auto* control : std::initializer_list<juce::Component*> { midiChooser.get(), inputGain.get(), keyboard.get(),
                                                                   lfo.get(), velocitySelector.get(),
                                                                   aftertouchSelector.get(), arpHold.get() })
        control->setEnabled (enabled);
    // Only the plate's area changes with the mode, so only that area is repainted.
    repaint (noticeArea);
}

juce::String GUIParametersTab::getNoticeText() const
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // Enabled has no text, since paint draws no plate in that state.
    switch (editing)
    {
        case Editing::notConnected:
            return "NOT CONNECTED" + dot + "EDITING IS DISABLED" + dot + "CLICK THE LAMP TO CONNECT";
        case Editing::readingSettings:
            return "READING THE SETTINGS FROM THE QUARZWELL" + juce::String::fromUTF8 ("\xe2\x80\xa6");
        case Editing::settingsNotRead:
            return "SETTINGS NOT READ" + dot + "EDITING IS DISABLED" + dot + "CLICK THE LAMP TO READ THEM";
        case Editing::enabled:
            break;
    }
    return {};
}

void GUIParametersTab::setActionListener (juce::ActionListener* listener)
{
    addActionListener (listener);
}

void GUIParametersTab::settingChosen (Setting setting, int value)
{
    const auto message = formatAction (Action::settingChange (setting, value));
    // formatAction gives an empty message for a value outside 0-127, because settingChange leaves
    // the number empty; such a choice is dropped here.
    if (message.isNotEmpty())
        sendActionMessage (message);
}

void GUIParametersTab::showSetting (Setting setting, int value)
{
    // On-off settings are folded onto 0 or 1 before display. For key retrigger and hold only
    // exactly 1 counts as on, so 2 or 127 shows off, while for legato any positive value shows on.
    if (setting == Setting::lfoKeyRetrigger || setting == Setting::arpeggiatorHold)
        value = value == 1 ? 1 : 0;
    else if (setting == Setting::legatoMode)
        value = value > 0 ? 1 : 0;
    controlFor (setting).setValue ((std::uint32_t) value);
}
