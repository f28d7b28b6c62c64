/*
 * Builds the editor from three tab pages, the connect lamp and the connection label, and stands
 * between the application and those pages. Listener wiring is passed down to the pages. Link and
 * settings state come in through setConnected and setSettingsState, and updateEditing turns those
 * two into the parameters tab's editing mode. The pages are owned by the tabbed component; the
 * window keeps only typed pointers to them, fetched after they are added.
 */
#include "app/GUIEditorWindow.h"

#include "app/Actions.h"
#include "app/GUIFirmwareTab.h"
#include "app/GUIParametersTab.h"
#include "app/GUIPresetsTab.h"
#include "controls/SwitchButton.h"
#include "resources/Artwork.h"

GUIEditorWindow::GUIEditorWindow()
{
    tabs.reset (new TabbedComponentWarp (juce::TabbedButtonBar::TabsAtTop));
    addAndMakeVisible (tabs.get());
    tabs->setTabBarDepth (30);
    tabs->addTab ("Configuration", juce::Colour (0xFF000000), new GUIParametersTab(), true);
    tabs->addTab ("Firmware Update", juce::Colours::black, new GUIFirmwareTab(), true);
    tabs->addTab ("Presets", juce::Colours::black, new GUIPresetsTab(), true);
    tabs->setCurrentTabIndex (0, true);

    connectButton.reset (new SwitchButton (juce::String()));
    addAndMakeVisible (connectButton.get());
    connectButton->setButtonText ("CONNECT");
    connectButton->addListener (this);
    connectButton->setImages (false, true, true,
                              artwork::lampOff(), 1.0f, juce::Colour (0x9C85796B),
                              artwork::lampOff(), 1.0f, juce::Colour (0x54C9D22D),
                              artwork::lampOn(), 1.0f, juce::Colour (0x00378F0B),
                              0.0f);

    connectionLabel.reset (new juce::Label ("new label", "NOT Connected"));
    addAndMakeVisible (connectionLabel.get());
    connectionLabel->setFont (juce::Font (15.0f, juce::Font::plain));
    connectionLabel->setJustificationType (juce::Justification::centredRight);
    connectionLabel->setEditable (false, false, false);
    connectionLabel->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFCFC));
    connectionLabel->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    connectionLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    connectionLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    tabs->addListener (this);
    setSize (795, 435);

    // The pages are looked up by index, so these three indices must follow the addTab order above.
    parametersTab = dynamic_cast<GUIParametersTab*> (tabs->getTabContentComponent (0));
    firmwareTab = dynamic_cast<GUIFirmwareTab*> (tabs->getTabContentComponent (1));
    presetsTab = dynamic_cast<GUIPresetsTab*> (tabs->getTabContentComponent (2));
    jassert (parametersTab != nullptr && firmwareTab != nullptr && presetsTab != nullptr);
    // This runs last because it needs parametersTab. With nothing connected yet, the controls
    // start disabled.
    updateEditing();
}

GUIEditorWindow::~GUIEditorWindow()
{
    // The page pointers are cleared first, as the pages are destroyed together with tabs a few
    // lines below.
    parametersTab = nullptr;
    firmwareTab = nullptr;
    presetsTab = nullptr;
    tabs = nullptr;
    connectButton = nullptr;
    connectionLabel = nullptr;
}

void GUIEditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void GUIEditorWindow::resized()
{
    tabs->setBounds (0, 0, 795, 435);
    connectButton->setBounds (768, 0, 24, 30);
    connectionLabel->setBounds (640, 2, 120, 24);
}

void GUIEditorWindow::tabChanged (TabbedComponentWarp*, int newTabIndex, const juce::String&)
{
    // Files may have come or gone behind the program's back.
    if (presetsTab != nullptr && tabs->getTabContentComponent (newTabIndex) == presetsTab)
        presetsTab->refresh();
}

void GUIEditorWindow::buttonClicked (juce::Button* button)
{
    // The lamp only asks for a connect; whether it lights is decided later by setConnected.
    if (button == connectButton.get())
        sendActionMessage (formatAction (Action::plain (Action::Kind::connect)));
}

// Each page wires the listener to its own controls through setActionListener. The parameters and
// firmware pages are also registered directly as broadcasters to it.
void GUIEditorWindow::setActionListener (juce::ActionListener* listener)
{
    parametersTab->setActionListener (listener);
    firmwareTab->setActionListener (listener);
    presetsTab->setActionListener (listener);
    parametersTab->addActionListener (listener);
    firmwareTab->addActionListener (listener);
}

void GUIEditorWindow::refresh()
{
    presetsTab->refresh();
}

void GUIEditorWindow::setConnected (bool connected)
{
    connectButton->setToggleState (connected, juce::dontSendNotification);
    connectionLabel->setText (connected ? "Connected" : "NOT Connected", juce::dontSendNotification);
    if (connected != connectedShown)
        settingsState = SettingsState::notRead; // nothing has been read on a new link yet
    connectedShown = connected;
    // The presets tab is told the link state on every call, even when it has not changed.
    presetsTab->setConnected (connected);
    updateEditing();
}

void GUIEditorWindow::setSettingsState (SettingsState state)
{
    settingsState = state;
    updateEditing();
}

void GUIEditorWindow::updateEditing()
{
    using Editing = GUIParametersTab::Editing;
    // Not connected overrides any settings state. When connected, settings being read show the
    // reading notice and settings not yet read show the not-read notice; only read settings enable
    // editing.
    if (! connectedShown)
        parametersTab->setEditing (Editing::notConnected);
    else if (settingsState == SettingsState::read)
        parametersTab->setEditing (Editing::enabled);
    else
        parametersTab->setEditing (settingsState == SettingsState::reading ? Editing::readingSettings
                                                                            : Editing::settingsNotRead);
}

void GUIEditorWindow::setFirmwareVersion (std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    firmwareTab->setFirmwareVersion (a, b, c, d);
}

void GUIEditorWindow::showSetting (Setting setting, int value) { parametersTab->showSetting (setting, value); }
