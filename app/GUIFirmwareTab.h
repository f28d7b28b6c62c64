#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

// The product's web page, opened by the web link of the firmware tab.
namespace quarzwell
{
extern const char* const productWebAddress;
}

// The update button panel: a click sends "FIRM ".
class GUIUpdater : public juce::Component,
                   public juce::ActionBroadcaster,
                   public juce::Button::Listener
{
public:
    GUIUpdater();
    ~GUIUpdater() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::ImageButton& getUpdateButton() noexcept { return *updateButton; }

private:
    std::unique_ptr<juce::ImageButton> updateButton;

    JUCE_DECLARE_NON_COPYABLE (GUIUpdater)
};

// The web link panel: a click opens the product's web page through the
// platform layer's browser call, and when no browser starts a box gives the
// address to copy; it sends no action message.
class GUIWebLink : public juce::Component,
                   public juce::ActionBroadcaster,
                   public juce::Button::Listener
{
public:
    GUIWebLink();
    ~GUIWebLink() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::ImageButton& getLinkButton() noexcept { return *linkButton; }

private:
    std::unique_ptr<juce::ImageButton> linkButton;

    JUCE_DECLARE_NON_COPYABLE (GUIWebLink)
};

// The content of the editor's "Firmware Update" tab.
class GUIFirmwareTab : public juce::Component,
                       public juce::ActionBroadcaster
{
public:
    GUIFirmwareTab();
    ~GUIFirmwareTab() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setActionListener (juce::ActionListener* listener);
    void setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

    GUIUpdater& getUpdater() noexcept { return *updater; }
    GUIWebLink& getWebLink() noexcept { return *webLink; }
    juce::Label& getVersionCaption() noexcept { return *versionCaption; }
    juce::Label& getVersionLabel() noexcept { return *versionLabel; }

private:
    std::unique_ptr<GUIUpdater> updater;
    std::unique_ptr<juce::Label> versionCaption;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<GUIWebLink> webLink;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE (GUIFirmwareTab)
};
