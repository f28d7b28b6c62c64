/*
 * Builds the firmware tab from two button panels and a version caption and label over a background
 * picture. The update panel turns its button click into the update action message and broadcasts
 * it to the listener that setActionListener registers on it. The web panel opens the product page
 * through the platform layer and, when no browser starts, shows the address in a dialog. The
 * version label keeps its initial text until setFirmwareVersion writes four numbers into it.
 */
#include "app/GUIFirmwareTab.h"

#include "app/Actions.h"
#include "platform/Dialogs.h"
#include "platform/Places.h"
#include "resources/Artwork.h"

namespace quarzwell
{
// The one fixed address of the product's web page.
const char* const productWebAddress = "https://quarzwell.example.org/connection";
}

namespace
{
// Shared styling for both labels; only the text colour differs between them.
void setUpLabel (juce::Label& label, juce::Colour textColour)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}
} // namespace

//==============================================================================
GUIUpdater::GUIUpdater()
    : updateButton (new juce::ImageButton (juce::String()))
{
    addAndMakeVisible (updateButton.get());
    updateButton->addListener (this);
    const juce::Colour transparent (0x00000000);
    updateButton->setImages (false, true, true,
                             artwork::updateNormal(), 1.0f, transparent,
                             artwork::updateOver(), 1.0f, transparent,
                             artwork::updateDown(), 1.0f, transparent,
                             0.0f);
    // This matches the bounds that GUIFirmwareTab::resized gives the panel.
    setSize (70, 55);
}

GUIUpdater::~GUIUpdater()
{
    updateButton = nullptr;
}

void GUIUpdater::resized()
{
    // The image button covers the whole panel, so any click on the panel reaches buttonClicked.
    updateButton->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}

void GUIUpdater::buttonClicked (juce::Button* button)
{
    // The update message is the code field alone, since formatAction adds an empty path.
    if (button == updateButton.get())
        sendActionMessage (formatAction (Action::plain (Action::Kind::update)));
}

//==============================================================================
GUIWebLink::GUIWebLink()
    : linkButton (new juce::ImageButton (juce::String()))
{
    addAndMakeVisible (linkButton.get());
    linkButton->addListener (this);
    linkButton->setImages (false, true, true,
                           artwork::webLinkNormal(), 1.0f, juce::Colour (0x00000000),
                           artwork::webLinkOver(), 1.0f, juce::Colour (0x00FFFFFF),
                           artwork::webLinkDown(), 1.0f, juce::Colour (0x00000000),
                           0.0f);
    setSize (70, 55);
}

GUIWebLink::~GUIWebLink()
{
    linkButton = nullptr;
}

void GUIWebLink::resized()
{
    linkButton->setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
}

void GUIWebLink::buttonClicked (juce::Button* button)
{
    // The callback is what the platform layer runs when no browser starts; it shows the same
    // address so that it can be copied.
    if (button == linkButton.get())
        places().openInBrowser (quarzwell::productWebAddress, [] {
            dialogs().showAddress (DialogIcon::warning, "Web page",
                                   "No web browser could be started. The product's web page is at this address:",
                                   quarzwell::productWebAddress);
        });
}

//==============================================================================
GUIFirmwareTab::GUIFirmwareTab()
{
    updater.reset (new GUIUpdater());
    addAndMakeVisible (updater.get());

    versionCaption.reset (new juce::Label ("new label", "Firmware Version:"));
    addAndMakeVisible (versionCaption.get());
    versionLabel.reset (new juce::Label ("new label", "Unknown"));
    addAndMakeVisible (versionLabel.get());
    setUpLabel (*versionCaption, juce::Colour (0xFFFFFFFF));
    setUpLabel (*versionLabel, juce::Colour (0xFFFFFEFE));

    webLink.reset (new GUIWebLink());
    addAndMakeVisible (webLink.get());

    backgroundImage = artwork::firmwarePanel();
    setSize (795, 420);
}

GUIFirmwareTab::~GUIFirmwareTab()
{
    updater = nullptr;
    versionCaption = nullptr;
    versionLabel = nullptr;
    webLink = nullptr;
    // Releases the background picture along with the child panels.
    backgroundImage = juce::Image();
}

void GUIFirmwareTab::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImageWithin (backgroundImage, 0, 0, 795, 420, juce::RectanglePlacement::centred, false);
}

void GUIFirmwareTab::resized()
{
    // The two panels share a row at y 228 and a size of 70 by 55, the same size each panel sets
    // for itself.
    updater->setBounds (581, 228, 70, 55);
    versionCaption->setBounds (122, 238, 128, 24);
    versionLabel->setBounds (260, 238, 60, 26);
    webLink->setBounds (421, 228, 70, 55);
}

void GUIFirmwareTab::setActionListener (juce::ActionListener* listener)
{
    // Only the update panel is wired to the listener; the web link sends no action messages.
    updater->addActionListener (listener);
}

void GUIFirmwareTab::setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    versionLabel->setText (juce::String ((int) a) + "." + juce::String ((int) b) + "." + juce::String ((int) c) + "." + juce::String ((int) d),
                           juce::dontSendNotification);
}
