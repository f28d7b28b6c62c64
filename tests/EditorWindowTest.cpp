// The parameters tab, the firmware tab and the main
// window with its editor, as real windows on the X display.

#include "GuiTestSupport.h"

#include "app/GUIEditorWindow.h"
#include "app/GUIFirmwareTab.h"
#include "app/GUIParametersTab.h"
#include "app/GUIPresetsTab.h"
#include "app/MainAppWindow.h"
#include "controls/SettingButton.h"
#include "controls/SwitchButton.h"
#include "platform/Places.h"
#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <set>

using namespace gui_testing;

//==============================================================================
// Parameters tab
TEST (ParametersTab, SizeAndTheBoundsOfPart14)
{
    // The tab is built alone, with no parent and not on the desktop, so these are the bounds its
    // own constructor gives it and its panels; panel bounds are in tab coordinates.
    GUIParametersTab tab;
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 0, 795, 420));
    EXPECT_EQ (tab.getMidiChooser().getBounds(), juce::Rectangle<int> (80, 220, 288, 120));
    EXPECT_EQ (tab.getInputGain().getBounds(), juce::Rectangle<int> (280, 106, 29, 65));
    EXPECT_EQ (tab.getKeyboard().getBounds(), juce::Rectangle<int> (381, 98, 224, 240));
    // Lfo's box (x 439 to 468, y 106 to 171) lies wholly inside the keyboard's (x 381 to 605, y 98
    // to 338); the stacking and click tests below depend on that overlap.
    EXPECT_EQ (tab.getLfo().getBounds(), juce::Rectangle<int> (439, 106, 29, 65));
    EXPECT_EQ (tab.getVelocitySelector().getBounds(), juce::Rectangle<int> (533, 225, 29, 65));
    EXPECT_EQ (tab.getAftertouchSelector().getBounds(), juce::Rectangle<int> (644, 225, 29, 65));
    EXPECT_EQ (tab.getArpHold().getBounds(), juce::Rectangle<int> (644, 106, 29, 65));

    // the children of the panels
    EXPECT_EQ (tab.getKeyboard().getMKeyButton().getBounds(), juce::Rectangle<int> (58, 129, 29, 65));
    // Bounds of a panel's children are relative to the panel, so the L key sits at (381 + 152, 98
    // + 9) = (533, 107) in the tab.
    EXPECT_EQ (tab.getKeyboard().getLKeyButton().getBounds(), juce::Rectangle<int> (152, 9, 29, 65));
    EXPECT_EQ (tab.getMidiChooser().getMidiOutButton().getBounds(), juce::Rectangle<int> (42, 17, 66, 65));
    EXPECT_EQ (tab.getMidiChooser().getMidiInButton().getBounds(), juce::Rectangle<int> (168, 16, 66, 65));
    // The casts give the initializer list one element type; each single-switch panel keeps its
    // switch as child 0, filling the whole 29×65 area the tab gives the panel.
    for (juce::Component* single : { (juce::Component*) &tab.getInputGain(), (juce::Component*) &tab.getLfo(),
                                     (juce::Component*) &tab.getVelocitySelector(),
                                     (juce::Component*) &tab.getAftertouchSelector(), (juce::Component*) &tab.getArpHold() })
        EXPECT_EQ (single->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 29, 65));

    // the panels' own sizes before the tab places them
    EXPECT_EQ (GUIVelocitySelector().getBounds(), juce::Rectangle<int> (0, 0, 34, 76));
    EXPECT_EQ (GUIAftertouchSelector().getBounds(), juce::Rectangle<int> (0, 0, 34, 76));
    EXPECT_EQ (GUIArpHold().getBounds(), juce::Rectangle<int> (0, 0, 34, 76));
    EXPECT_EQ (GUILFO().getBounds(), juce::Rectangle<int> (0, 0, 29, 65));
    EXPECT_EQ (GUIInputGain().getBounds(), juce::Rectangle<int> (0, 0, 29, 65));
    EXPECT_EQ (GUIKeyboard().getBounds(), juce::Rectangle<int> (0, 0, 224, 240));
    EXPECT_EQ (GUIMIDIChooser().getBounds(), juce::Rectangle<int> (0, 0, 288, 120));
}

TEST (ParametersTab, StackingOrderAndHitTesting)
{
    GUIParametersTab tab;
    // getComponentAt finds nothing in an invisible component, so the tab is made visible; hit
    // testing needs no window on the desktop.
    tab.setVisible (true);
    // children in creation order
    ASSERT_EQ (tab.getNumChildComponents(), 7);
    EXPECT_EQ (tab.getChildComponent (0), &tab.getMidiChooser());
    EXPECT_EQ (tab.getChildComponent (1), &tab.getInputGain());
    EXPECT_EQ (tab.getChildComponent (2), &tab.getKeyboard());
    EXPECT_EQ (tab.getChildComponent (3), &tab.getLfo());
    EXPECT_EQ (tab.getChildComponent (4), &tab.getVelocitySelector());
    EXPECT_EQ (tab.getChildComponent (5), &tab.getAftertouchSelector());
    EXPECT_EQ (tab.getChildComponent (6), &tab.getArpHold());

    // a point inside lfo's bounds, which keyboard's bounds also contain, reaches lfo
    for (auto p : { juce::Point<int> (440, 107), juce::Point<int> (453, 138), juce::Point<int> (467, 170) })
    {
        // The points are just inside lfo's top-left corner (439 + 1, 106 + 1), near its centre and
        // just inside its bottom-right corner (468 - 1, 171 - 1); the assertion confirms each one
        // lies in the keyboard's bounds too.
        ASSERT_TRUE (tab.getKeyboard().getBounds().contains (p));
        // getComponentAt tries the children from the last added to the first, so lfo, added after
        // keyboard, takes the overlapping area.
        auto* hit = tab.getComponentAt (p);
        // The hit is the switch inside lfo, not lfo itself, because the switch fills lfo's whole
        // area.
        EXPECT_EQ (hit, &tab.getLfo().getSwitchButton()) << p.toString();
        EXPECT_FALSE (tab.getKeyboard().isParentOf (hit)) << p.toString();
    }
    // and the velocity switch likewise
    auto* hit = tab.getComponentAt (juce::Point<int> (547, 257));
    // (547, 257) is about the velocity switch's centre (533 + 14, 225 + 32), and it also lies in
    // the keyboard's bounds; velocity is added after keyboard, so it wins.
    EXPECT_EQ (hit, &tab.getVelocitySelector().getSwitchButton());
    // the keyboard's own switches where they are
    EXPECT_EQ (tab.getComponentAt (juce::Point<int> (381 + 58 + 14, 98 + 129 + 32)), &tab.getKeyboard().getMKeyButton());
    // Each point adds the keyboard's origin (381, 98), the key's origin inside it and about half a
    // 29×65 switch (14, 32); for the L key that gives (547, 139).
    EXPECT_EQ (tab.getComponentAt (juce::Point<int> (381 + 152 + 14, 98 + 9 + 32)), &tab.getKeyboard().getLKeyButton());
    // transparent corners of a switch still take the mouse (alpha threshold 0)
    EXPECT_EQ (tab.getComponentAt (juce::Point<int> (644, 106)), &tab.getArpHold().getSwitchButton());
}

TEST (ParametersTab, AClickInsideLfoReachesLfoNotKeyboard)
{
    GUIParametersTab tab;
    DesktopHost host (tab);
    MessageLog log;
    tab.setActionListener (&log);
    // (453, 120) lies inside lfo and inside the keyboard, so one message from lfo, and no change
    // on either keyboard key, shows the click went to the top control only.
    Mouse::clickAt (tab, { 453, 120 });
    Mouse::leave (tab);
    // A message is a tag padded to four characters, a space, then the new value; one click takes
    // lfo from 0 to 1.
    EXPECT_EQ (log.messages, juce::StringArray ("LFO  1"));
    EXPECT_EQ (tab.getLfo().getValue(), 1);
    // Both keyboard switches still read 0, so the click did not fall through to the keyboard
    // beneath.
    EXPECT_EQ (tab.getKeyboard().getMKeyValue(), 0);
    EXPECT_EQ (tab.getKeyboard().getLKeyValue(), 0);
}

TEST (ParametersTab, LegatoZeroShowsOffOneAndMoreShowOn)
{
    GUIParametersTab tab;
    auto& legato = tab.getKeyboard();
    for (int v : { 1, 0, 2, 0, 127, -3 })
    {
        // showSetting only sets what is shown; the test after this one checks that it sends
        // nothing.
        tab.showSetting (Setting::legatoMode, v);
        // Any positive value counts as on, so 1, 2 and 127 show on while 0 and -3 show off; the
        // values alternate, so each step flips the picture.
        const bool on = v > 0;
        EXPECT_EQ (legato.getLKeyValue(), on ? 1 : 0) << v;
        // juce::Image's == is true only when both refer to the same image object, so this checks
        // that the switch uses the cached top or bottom picture itself.
        EXPECT_TRUE (legato.getLKeyButton().getNormalImage() == (on ? artwork::switchTop() : artwork::switchBottom())) << v;
    }
}

TEST (ParametersTab, ShowSettersReachTheirControlsAndSendNothing)
{
    GUIParametersTab tab;
    MessageLog log;
    // The log is registered both as the tab's listener and as a broadcaster listener, so a message
    // sent on either path would show up.
    tab.setActionListener (&log);
    tab.addActionListener (&log);
    tab.showSetting (Setting::receiveChannel, 16);
    tab.showSetting (Setting::transmitChannel, 9);
    tab.showSetting (Setting::audioGateThreshold, 1);
    tab.showSetting (Setting::lfoKeyRetrigger, true);
    tab.showSetting (Setting::arpeggiatorHold, true);
    tab.showSetting (Setting::notePriority, 2);
    tab.showSetting (Setting::legatoMode, 1);
    tab.showSetting (Setting::velocityResponse, 1);
    tab.showSetting (Setting::aftertouchResponse, 0);
    // MIDI channel values come back unsigned, hence 16u; a received 16 is kept as 16.
    EXPECT_EQ (tab.getMidiChooser().getMidiInValue(), 16u);
    EXPECT_EQ (tab.getMidiChooser().getMidiOutValue(), 9u);
    EXPECT_EQ (tab.getInputGain().getValue(), 1);
    EXPECT_EQ (tab.getLfo().getValue(), 1);
    EXPECT_EQ (tab.getArpHold().getValue(), 1);
    // Note priority is shown on the keyboard's M key and legato on its L key.
    EXPECT_EQ (tab.getKeyboard().getMKeyValue(), 2);
    EXPECT_EQ (tab.getKeyboard().getLKeyValue(), 1);
    EXPECT_EQ (tab.getVelocitySelector().getValue(), 1);
    EXPECT_EQ (tab.getAftertouchSelector().getValue(), 0);
    // JUCE action messages are delivered through the message loop, so the loop runs before the log
    // is checked; without this a message sent by a show call could still be waiting.
    pump (60);
    EXPECT_TRUE (log.messages.isEmpty());
}

TEST (ParametersTab, TheListenerHearsEveryControl)
{
    GUIParametersTab tab;
    DesktopHost host (tab);
    MessageLog log;
    tab.setActionListener (&log);
    // Each click steps its control once from 0, so every message ends in 1 and the log keeps the
    // order of the clicks.
    Mouse::click (tab.getMidiChooser().getMidiInButton());
    Mouse::click (tab.getMidiChooser().getMidiOutButton());
    Mouse::click (tab.getInputGain().getSwitchButton());
    Mouse::click (tab.getKeyboard().getMKeyButton());
    Mouse::click (tab.getKeyboard().getLKeyButton());
    Mouse::click (tab.getLfo().getSwitchButton());
    Mouse::click (tab.getArpHold().getSwitchButton());
    Mouse::click (tab.getVelocitySelector().getSwitchButton());
    Mouse::click (tab.getAftertouchSelector().getSwitchButton());
    Mouse::leave (tab);
    EXPECT_EQ (log.messages, juce::StringArray ({ "MIN  1", "MOUT 1", "INGN 1", "MKEY 1", "LKEY 1", "LFO  1", "ARP  1",
                                                  "VELO 1", "AFTE 1" }));
}

TEST (ParametersTab, PaintsThePanelPicture)
{
    // The panel picture has exactly the tab's 795×420 size, so painting it at the origin covers
    // the whole tab.
    auto picture = artwork::parametersPanel();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 795);
    EXPECT_EQ (picture.getHeight(), 420);
    GUIParametersTab tab;
    // the tab's own painting only (no controls): exactly the picture
    auto painted = paintOnly (tab);
    // A difference of up to 2 per pixel is allowed for rounding in drawing; anything larger means
    // the tab painted something other than the picture.
    EXPECT_LE (maxPixelDifference (painted, picture), 2);
    // the image cache hands out one decoded picture
    EXPECT_TRUE (artwork::parametersPanel() == picture);
    EXPECT_TRUE (artwork::knob (5) == artwork::knob (5));
    EXPECT_TRUE (artwork::switchMiddle() == artwork::switchMiddle());
    EXPECT_FALSE (artwork::knob (5) == artwork::knob (6));
}

//==============================================================================
// Firmware tab
TEST (FirmwareTab, BoundsLabelsAndPicture)
{
    GUIFirmwareTab tab;
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 0, 795, 420));
    EXPECT_EQ (tab.getUpdater().getBounds(), juce::Rectangle<int> (581, 228, 70, 55));
    EXPECT_EQ (tab.getVersionCaption().getBounds(), juce::Rectangle<int> (122, 238, 128, 24));
    EXPECT_EQ (tab.getVersionLabel().getBounds(), juce::Rectangle<int> (260, 238, 60, 26));
    EXPECT_EQ (tab.getWebLink().getBounds(), juce::Rectangle<int> (421, 228, 70, 55));
    EXPECT_EQ (tab.getUpdater().getUpdateButton().getBounds(), juce::Rectangle<int> (0, 0, 70, 55));
    EXPECT_EQ (tab.getWebLink().getLinkButton().getBounds(), juce::Rectangle<int> (0, 0, 70, 55));
    // Before any version arrives the label reads "Unknown".
    EXPECT_EQ (tab.getVersionCaption().getText(), juce::String ("Firmware Version:"));
    EXPECT_EQ (tab.getVersionLabel().getText(), juce::String ("Unknown"));
    EXPECT_EQ (tab.getVersionCaption().findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (tab.getVersionLabel().findColour (juce::Label::textColourId), juce::Colour (0xFFFFFEFE));
    // Neither a single nor a double click can turn the version label into an editor.
    EXPECT_FALSE (tab.getVersionLabel().isEditableOnSingleClick() || tab.getVersionLabel().isEditableOnDoubleClick());
    EXPECT_TRUE (tab.getUpdater().getUpdateButton().getNormalImage() == artwork::updateNormal());
    EXPECT_TRUE (tab.getUpdater().getUpdateButton().getOverImage() == artwork::updateOver());
    EXPECT_TRUE (tab.getUpdater().getUpdateButton().getDownImage() == artwork::updateDown());
    EXPECT_TRUE (tab.getWebLink().getLinkButton().getNormalImage() == artwork::webLinkNormal());
    EXPECT_TRUE (tab.getWebLink().getLinkButton().getOverImage() == artwork::webLinkOver());
    EXPECT_TRUE (tab.getWebLink().getLinkButton().getDownImage() == artwork::webLinkDown());
    // As with the parameters tab, the tab's own painting must match its panel picture to within 2.
    EXPECT_LE (maxPixelDifference (paintOnly (tab), artwork::firmwarePanel()), 2);
}

TEST (FirmwareTab, VersionBytesShowInDecimalJoinedByDots)
{
    GUIFirmwareTab tab;
    MessageLog log;
    tab.setActionListener (&log);
    tab.addActionListener (&log);
    // Each of the four numbers is printed in decimal without padding, so 10 shows as "10", and the
    // parts are joined by dots.
    tab.setFirmwareVersion (1, 0, 10, 0);
    EXPECT_EQ (tab.getVersionLabel().getText(), juce::String ("1.0.10.0"));
    tab.setFirmwareVersion (1, 0, 2, 1);
    EXPECT_EQ (tab.getVersionLabel().getText(), juce::String ("1.0.2.1"));
    // 255 is the largest value a byte holds and still prints in full.
    tab.setFirmwareVersion (255, 0, 7, 100);
    EXPECT_EQ (tab.getVersionLabel().getText(), juce::String ("255.0.7.100"));
    // Setting the version must send nothing, even after queued messages have had the chance to
    // arrive.
    pump();
    EXPECT_TRUE (log.messages.isEmpty());
}

TEST (FirmwareTab, UpdateButtonSendsExactlyOneFirm)
{
    GUIFirmwareTab tab;
    DesktopHost host (tab);
    MessageLog log;
    // With both registrations in place a message sent on both paths would be logged twice; exactly
    // one is expected.
    tab.setActionListener (&log);
    tab.addActionListener (&log);
    Mouse::click (tab.getUpdater().getUpdateButton());
    Mouse::leave (tab);
    pump (60);
    // The firmware request is the tag "FIRM " with no value after the space.
    EXPECT_EQ (log.messages, juce::StringArray ("FIRM "));
}

TEST (FirmwareTab, WebLinkOpensTheBrowserOnceAndSendsNothing)
{
    // The places are rooted in a temporary path; FolderPlaces records opened addresses, and
    // openedAddresses() reads them back further down.
    auto root = juce::File::createTempFile ("quarzwell-places");
    FolderPlaces folderPlaces (root);
    // setPlaces swaps the process-wide places; the inner block ends the tab's life before the
    // places are removed again, and the temporary folder is deleted last.
    setPlaces (&folderPlaces);
    {
        GUIFirmwareTab tab;
        DesktopHost host (tab);
        MessageLog log;
        tab.setActionListener (&log);
        tab.addActionListener (&log);
        // The link button's own listener is registered too, so a message from the link itself
        // would also reach the log.
        tab.getWebLink().addActionListener (&log);
        Mouse::click (tab.getWebLink().getLinkButton());
        Mouse::leave (tab);
        pump (60);
        EXPECT_TRUE (log.messages.isEmpty());
        // Exactly one address was opened, and it is the product web address constant.
        EXPECT_EQ (folderPlaces.openedAddresses(), juce::StringArray (quarzwell::productWebAddress));
    }
    setPlaces (nullptr);
    root.deleteRecursively();
}

//==============================================================================
// Main window and editor
namespace
{
// A stand-in for the application object, to see the quit request.
struct RecordingApplication : public juce::JUCEApplication
{
    // A real JUCEApplication subclass, so that JUCEApplicationBase::getInstance returns it while
    // it exists.
    const juce::String getApplicationName() override { return "Quarzwell Connection"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    // Counts quit requests instead of ending the program, so the test can look at them.
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

juce::JUCEApplicationBase* createNothing() { return nullptr; }

struct WindowRig
{
    // The window member is fully built before this body runs; the pumping lets it settle on the
    // desktop before a test reads or clicks it.
    WindowRig()
    {
        window.setTopLeftPosition (0, 0); // away from other suites' centred windows
        window.setActionListener (&log);
        pump (80);
    }
    // Moving the pointer off the window when the rig goes means no hover state is left behind for
    // the next test.
    ~WindowRig() { Mouse::leave (window); }

    GUIEditorWindow& editor() { return window.getEditor(); }
    GUIParametersTab& parameters() { return editor().getParametersTab(); }

    // Switches tabs by clicking the real tab button as a user would; index 0 is Configuration, 1
    // Firmware Update and 2 Presets.
    void showTab (int index)
    {
        auto* tabButton = editor().getTabs().getTabbedButtonBar().getTabButton (index);
        Mouse::click (*tabButton);
        Mouse::leave (window);
    }

    // Snapshot of the whole window with its children at scale 1, so it is 793×433 pixels.
    juce::Image screenshot() { return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f); }

    MainAppWindow window;
    MessageLog log;
};
} // namespace

TEST (MainWindow, SizesTitleAndLayout)
{
    WindowRig rig;
    EXPECT_EQ (rig.window.getName(), juce::String ("Quarzwell Connection"));
    EXPECT_TRUE (rig.window.isOnDesktop());
    EXPECT_TRUE (rig.window.isVisible());
    EXPECT_TRUE (rig.window.isUsingNativeTitleBar());
    EXPECT_FALSE (rig.window.isResizable());
    // The window is 793×433 while the tabs inside it measure 795×435, two pixels more each way.
    EXPECT_EQ (rig.window.getWidth(), 793);
    EXPECT_EQ (rig.window.getHeight(), 433);
    EXPECT_EQ (rig.window.getBackgroundColour(), juce::Colour (0xFFD3D3D3));
    EXPECT_EQ (rig.window.getContentComponent(), &rig.editor());

    auto& editor = rig.editor();
    EXPECT_EQ (editor.getTabs().getBounds(), juce::Rectangle<int> (0, 0, 795, 435));
    // The lamp (x 768 to 792) and the label (x 640 to 760) both lie within the top 30 pixels, the
    // depth of the tab bar.
    EXPECT_EQ (editor.getConnectButton().getBounds(), juce::Rectangle<int> (768, 0, 24, 30));
    EXPECT_EQ (editor.getConnectionLabel().getBounds(), juce::Rectangle<int> (640, 2, 120, 24));
    EXPECT_EQ (editor.getTabs().getTabBarDepth(), 30);
    EXPECT_EQ (editor.getTabs().getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    EXPECT_EQ (editor.getTabs().getTabNames(), juce::StringArray ("Configuration", "Firmware Update", "Presets"));
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ (editor.getTabs().getTabBackgroundColour (tab), juce::Colours::black);
    EXPECT_EQ (editor.getTabs().getCurrentTabIndex(), 0);
    EXPECT_EQ (editor.getTabs().getTabContentComponent (0), &editor.getParametersTab());
    // The firmware and presets tabs are compared as plain Component pointers, hence the casts.
    EXPECT_EQ (editor.getTabs().getTabContentComponent (1), (juce::Component*) &editor.getFirmwareTab());
    EXPECT_EQ (editor.getTabs().getTabContentComponent (2), (juce::Component*) &editor.getPresetsTab());
    EXPECT_EQ (editor.getConnectButton().getButtonText(), juce::String ("CONNECT"));
    EXPECT_TRUE (editor.getConnectButton().getClickingTogglesState());
    EXPECT_FALSE (editor.getConnectButton().getToggleState());
    EXPECT_EQ (editor.getConnectionLabel().getText(), juce::String ("NOT Connected"));
    EXPECT_EQ (editor.getConnectionLabel().getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (editor.getConnectionLabel().findColour (juce::Label::textColourId), juce::Colour (0xFFFFFCFC));
    EXPECT_FLOAT_EQ (editor.getConnectionLabel().getFont().getHeight(), 15.0f);
    // lamp and label lie above the tabs, over the right end of the tab bar
    EXPECT_EQ (editor.getComponentAt (juce::Point<int> (780, 15)), (juce::Component*) &editor.getConnectButton());
}

TEST (MainWindow, LampImages)
{
    WindowRig rig;
    auto& lamp = rig.editor().getConnectButton();
    EXPECT_TRUE (lamp.getNormalImage() == artwork::lampOff());
    // Hovering keeps the off picture; only the down state uses the on picture.
    EXPECT_TRUE (lamp.getOverImage() == artwork::lampOff());
    EXPECT_TRUE (lamp.getDownImage() == artwork::lampOn());
    // Both lamp pictures are 21 pixels, smaller than the 24×30 button they sit in.
    EXPECT_EQ (artwork::lampOff().getWidth(), 21);
    EXPECT_EQ (artwork::lampOn().getHeight(), 21);
}

TEST (MainWindow, LampTintsOffHoveredAndOn)
{
    WindowRig rig;
    auto& lamp = rig.editor().getConnectButton();
    // One tint for resting, one for hovered and one for on; expectedLook builds the reference
    // picture from a lamp image and a tint.
    const juce::Colour normalTint (0x9C85796B), overTint (0x54C9D22D), downTint (0x00378F0B);
    Mouse::leave (rig.window);
    EXPECT_LE (maxPixelDifference (render (lamp), expectedLook (lamp, artwork::lampOff(), normalTint)), 2);
    Mouse::moveTo (lamp, lamp.getScreenBounds().getCentre());
    pump();
    EXPECT_LE (maxPixelDifference (render (lamp), expectedLook (lamp, artwork::lampOff(), overTint)), 2);
    Mouse::leave (rig.window);
    // Once connected, the lamp shows the on picture with the on tint, and hovering it does not
    // change that.
    rig.window.setConnected (true);
    EXPECT_LE (maxPixelDifference (render (lamp), expectedLook (lamp, artwork::lampOn(), downTint)), 2);
    Mouse::moveTo (lamp, lamp.getScreenBounds().getCentre());
    pump();
    EXPECT_LE (maxPixelDifference (render (lamp), expectedLook (lamp, artwork::lampOn(), downTint)), 2);
    pump();
    // Neither hovering nor setConnected sends anything.
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, ALampClickSendsExactlyOneComi)
{
    WindowRig rig;
    // The click sends one "COMI " request; since clicking toggles the button, the lamp is on at
    // once, before the connection exists.
    Mouse::click (rig.editor().getConnectButton());
    Mouse::leave (rig.window);
    pump (60);
    EXPECT_EQ (rig.log.messages, juce::StringArray ("COMI "));
    EXPECT_TRUE (rig.editor().getConnectButton().getToggleState()); // flipped at once
    // the application then tells the window the connection state
    rig.window.setConnected (false);
    EXPECT_FALSE (rig.editor().getConnectButton().getToggleState());
    pump();
    EXPECT_EQ (rig.log.messages.size(), 1);
}

TEST (MainWindow, ConnectedAndNotConnected)
{
    WindowRig rig;
    auto& label = rig.editor().getConnectionLabel();
    auto& lamp = rig.editor().getConnectButton();

    // already off: nothing changes, nothing is sent
    auto before = rig.screenshot();
    // The window starts not connected, so this call must change no pixel: the screenshots are
    // compared with a tolerance of 0.
    rig.window.setConnected (false);
    pump();
    EXPECT_EQ (label.getText(), juce::String ("NOT Connected"));
    EXPECT_FALSE (lamp.getToggleState());
    EXPECT_EQ (maxPixelDifference (before, rig.screenshot()), 0);

    // Label and lamp follow each change both ways, and none of them sends a message.
    rig.window.setConnected (true);
    EXPECT_EQ (label.getText(), juce::String ("Connected"));
    EXPECT_TRUE (lamp.getToggleState());
    rig.window.setConnected (false);
    EXPECT_EQ (label.getText(), juce::String ("NOT Connected"));
    EXPECT_FALSE (lamp.getToggleState());
    pump (60);
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, ControlsAreEnabledOnlyWhileConnectedWithTheSettingsRead)
{
    WindowRig rig;
    auto& tab = rig.parameters();
    // Counts how many of the seven parameter controls are enabled; the test expects either all
    // seven or none.
    const auto controlsEnabled = [&] {
        int enabled = 0;
        for (auto* c : { (juce::Component*) &tab.getMidiChooser(), (juce::Component*) &tab.getInputGain(),
                         (juce::Component*) &tab.getKeyboard(), (juce::Component*) &tab.getLfo(),
                         (juce::Component*) &tab.getVelocitySelector(), (juce::Component*) &tab.getAftertouchSelector(),
                         (juce::Component*) &tab.getArpHold() })
            enabled += c->isEnabled() ? 1 : 0;
        return enabled;
    };
    using Editing = GUIParametersTab::Editing;
    // One step of the sequence: what it does, the editing state it should lead to and how the
    // notice text must begin.
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        Editing editing;
        const char* noticeStart; // nullptr: no notice
    };
    // The steps run in order, each from the state the previous one left: settings read while not
    // connected stay unused, and a new link starts again from SETTINGS NOT READ.
    const Step steps[] = {
        { "as built", [] {}, Editing::notConnected, "NOT CONNECTED" },
        { "connected", [&] { rig.window.setConnected (true); }, Editing::settingsNotRead, "SETTINGS NOT READ" },
        { "reading", [&] { rig.window.setSettingsState (SettingsState::reading); }, Editing::readingSettings, "READING" },
        { "read", [&] { rig.window.setSettingsState (SettingsState::read); }, Editing::enabled, nullptr },
        { "connected again", [&] { rig.window.setConnected (true); }, Editing::enabled, nullptr },
        { "link lost", [&] { rig.window.setConnected (false); }, Editing::notConnected, "NOT CONNECTED" },
        { "read while not connected", [&] { rig.window.setSettingsState (SettingsState::read); }, Editing::notConnected,
          "NOT CONNECTED" },
        { "a new link", [&] { rig.window.setConnected (true); }, Editing::settingsNotRead, "SETTINGS NOT READ" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.apply();
        EXPECT_EQ (tab.getEditing(), step.editing);
        // All seven controls are on only in Editing::enabled; in every other state none is.
        EXPECT_EQ (controlsEnabled(), step.editing == Editing::enabled ? 7 : 0);
        // A notice appears only while editing is off, and only its start is checked.
        if (step.noticeStart == nullptr)
            EXPECT_TRUE (tab.getNoticeText().isEmpty());
        else
            EXPECT_TRUE (tab.getNoticeText().startsWith (step.noticeStart)) << tab.getNoticeText();
    }
    // The firmware tab stays usable: an update needs no connection.
    rig.window.setConnected (false);
    // Neither the update button nor the lamp depends on the connection.
    EXPECT_TRUE (rig.editor().getFirmwareTab().getUpdater().getUpdateButton().isEnabled());
    EXPECT_TRUE (rig.editor().getConnectButton().isEnabled());
    pump (60);
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, TheNoticeCoversTheFooterOnlyWhileEditingIsDisabled)
{
    WindowRig rig;
    auto& tab = rig.parameters();
    // The footer spans x 24 to 767 and y 358 to 383; rest covers y 0 to 349, so the eight rows
    // between the two areas are not checked.
    const juce::Rectangle<int> footer (24, 358, 744, 26), rest (0, 0, 795, 350);
    rig.window.setConnected (true);
    rig.window.setSettingsState (SettingsState::read);
    // Connected with settings read, editing is on, so this painting has no notice.
    const auto live = paintOnly (tab);
    // A live panel shows the printed footer ("... SENT TO THE INSTRUMENT AT ONCE").
    EXPECT_LE (maxPixelDifference (live, artwork::parametersPanel().getClippedImage (tab.getLocalBounds())), 2);

    // The connection stays up during the loop; only the settings state takes editing away.
    for (auto state : { SettingsState::notRead, SettingsState::reading })
    {
        rig.window.setSettingsState (state);
        const auto covered = paintOnly (tab);
        // Over 64 means the footer looks plainly different under the notice, while a difference of
        // exactly 0 elsewhere shows the notice draws nowhere else.
        EXPECT_GT (maxPixelDifference (covered.getClippedImage (footer), live.getClippedImage (footer)), 64);
        EXPECT_EQ (maxPixelDifference (covered.getClippedImage (rest), live.getClippedImage (rest)), 0);
    }
}

TEST (MainWindow, SwitchingTabsSendsNothing)
{
    WindowRig rig;
    auto& tabs = rig.editor().getTabs();
    // Clicking tab 1 shows the firmware tab; clicking tab 0 brings the parameters tab back.
    rig.showTab (1);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 1);
    EXPECT_TRUE (rig.editor().getFirmwareTab().isShowing());
    rig.showTab (0);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_TRUE (rig.editor().getParametersTab().isShowing());
    // Changing tabs directly, with a change message, must not reach the action log either.
    tabs.setCurrentTabIndex (1, true);
    tabs.setCurrentTabIndex (0, true);
    pump (60);
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, ValuesAndVersionAreForwardedToTheTabs)
{
    WindowRig rig;
    rig.window.showSetting (Setting::receiveChannel, 16);
    rig.window.showSetting (Setting::transmitChannel, 3);
    rig.window.showSetting (Setting::audioGateThreshold, 2);
    rig.window.showSetting (Setting::lfoKeyRetrigger, true);
    rig.window.showSetting (Setting::arpeggiatorHold, false);
    // Note priority 1 appears on the M key as 1.
    rig.window.showSetting (Setting::notePriority, 1);
    // Legato 2 shows on the L key as 1, since any positive legato value counts as on.
    rig.window.showSetting (Setting::legatoMode, 2);
    rig.window.showSetting (Setting::velocityResponse, 0);
    rig.window.showSetting (Setting::aftertouchResponse, 1);
    rig.window.setFirmwareVersion (1, 0, 10, 0);
    rig.window.refresh();
    auto& p = rig.parameters();
    EXPECT_EQ (p.getMidiChooser().getMidiInValue(), 16u);
    EXPECT_EQ (p.getMidiChooser().getMidiOutValue(), 3u);
    EXPECT_EQ (p.getInputGain().getValue(), 2);
    EXPECT_EQ (p.getLfo().getValue(), 1);
    EXPECT_EQ (p.getArpHold().getValue(), 0);
    EXPECT_EQ (p.getKeyboard().getMKeyValue(), 1);
    EXPECT_EQ (p.getKeyboard().getLKeyValue(), 1);
    EXPECT_EQ (p.getVelocitySelector().getValue(), 0);
    EXPECT_EQ (p.getAftertouchSelector().getValue(), 1);
    // The version goes through the window to the firmware tab's label.
    EXPECT_EQ (rig.editor().getFirmwareTab().getVersionLabel().getText(), juce::String ("1.0.10.0"));
    pump (60);
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, ActionListenerHearsControlsUpdateAndLamp)
{
    WindowRig rig;
    // Editing must be on, or the velocity switch would be disabled and its click would send
    // nothing.
    rig.window.setConnected (true);
    rig.window.setSettingsState (SettingsState::read);
    Mouse::click (rig.parameters().getVelocitySelector().getSwitchButton());
    // The update button can only be clicked while the firmware tab is showing.
    rig.showTab (1);
    Mouse::click (rig.editor().getFirmwareTab().getUpdater().getUpdateButton());
    Mouse::click (rig.editor().getConnectButton());
    Mouse::leave (rig.window);
    pump (60);
    // Messages arrive in the order of the clicks; the velocity switch goes from 0 to 1 on a fresh
    // window.
    EXPECT_EQ (rig.log.messages, juce::StringArray ("VELO 1", "FIRM ", "COMI "));
}

TEST (MainWindow, CloseAsksTheApplicationToQuit)
{
    {
        // no application object (as here in the tests): nothing happens
        WindowRig rig;
        // With no application object, closing asks no one and the window stays.
        rig.window.closeButtonPressed();
        pump();
        EXPECT_TRUE (rig.window.isOnDesktop());
    }
    // createInstance is restored after the block, so later tests see no application.
    auto* savedCreate = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = &createNothing;
    {
        // Built on the stack, it becomes the application instance, which the assertion confirms.
        RecordingApplication application;
        ASSERT_EQ (juce::JUCEApplicationBase::getInstance(), &application);
        WindowRig rig;
        rig.window.closeButtonPressed();
        pump();
        EXPECT_EQ (application.quitRequests, 1);
        // Closing only asks the application to quit; the window stays on the desktop and visible.
        EXPECT_TRUE (rig.window.isOnDesktop()); // the window does not close itself
        EXPECT_TRUE (rig.window.isVisible());
    }
    juce::JUCEApplicationBase::createInstance = savedCreate;
    EXPECT_EQ (juce::JUCEApplicationBase::getInstance(), nullptr);
}

//==============================================================================
// Screenshots of the whole window, for a musician's eye (and the README)
TEST (MainWindow, Screenshots)
{
    auto folder = outputFolder();
    WindowRig rig;
    rig.window.showSetting (Setting::receiveChannel, 0);
    rig.window.showSetting (Setting::transmitChannel, 0);
    rig.window.showSetting (Setting::audioGateThreshold, 1);
    rig.window.showSetting (Setting::lfoKeyRetrigger, true);
    rig.window.showSetting (Setting::arpeggiatorHold, false);
    rig.window.showSetting (Setting::notePriority, 0);
    rig.window.showSetting (Setting::legatoMode, 0);
    rig.window.showSetting (Setting::velocityResponse, 1);
    rig.window.showSetting (Setting::aftertouchResponse, 2);
    rig.window.setFirmwareVersion (1, 0, 2, 1);

    for (juce::String state : { "not-connected", "settings-not-read", "connected" })
    {
        // Only "not-connected" drops the connection, and only "connected" has the settings read;
        // "settings-not-read" is connected with nothing read.
        rig.window.setConnected (state != "not-connected");
        rig.window.setSettingsState (state == "connected" ? SettingsState::read : SettingsState::notRead);
        // Each round first goes back to the configuration tab, since the previous round left the
        // firmware tab showing.
        rig.showTab (0);
        pump (60);
        auto config = rig.screenshot();
        EXPECT_EQ (config.getWidth(), 793);
        EXPECT_EQ (config.getHeight(), 433);
        // Each state gives two pictures, configuration and firmware, named after the state.
        saveImage (config, folder.getChildFile ("main-window-configuration-" + state + ".png"));
        rig.showTab (1);
        pump (60);
        saveImage (rig.screenshot(), folder.getChildFile ("main-window-firmware-" + state + ".png"));
    }
    pump();
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (MainWindow, TabFromTheWindowEntersTheSettingControlsAndGoesRoundThemInReadingOrder)
{
    WindowRig rig;
    auto& tab = rig.parameters();
    // section by section: AUDIO INPUT, MIDI CHANNEL SELECT, MODULE PARAMETERS, KEYBOARD PARAMETERS
    const std::vector<juce::Component*> readingOrder {
        &tab.getInputGain().getSwitchButton(), &tab.getMidiChooser().getMidiOutButton(),
        &tab.getMidiChooser().getMidiInButton(), &tab.getLfo().getSwitchButton(),
        &tab.getKeyboard().getLKeyButton(), &tab.getArpHold().getSwitchButton(),
        &tab.getKeyboard().getMKeyButton(), &tab.getVelocitySelector().getSwitchButton(),
        &tab.getAftertouchSelector().getSwitchButton()
    };
    // Gives the window the keyboard focus and waits until it really has it, up to the limit of
    // 5000 given to pumpUntil.
    auto focusTheWindow = [&] {
        rig.window.grabKeyboardFocus();
        ASSERT_TRUE (Mouse::pumpUntil (rig.window, [&] { return rig.window.hasKeyboardFocus (false); }, 5000));
    };

    // While the controls are disabled, Tab finds none to enter.
    focusTheWindow();
    // With the controls disabled, Tab has no control to go to, so the window keeps the focus.
    Keyboard::tap (rig.window, XK_Tab);
    EXPECT_TRUE (rig.window.hasKeyboardFocus (false));

    rig.window.setConnected (true);
    rig.window.setSettingsState (SettingsState::read);
    focusTheWindow();
    // After the settings are read the controls are enabled, and the first Tab enters the first
    // control in reading order.
    Keyboard::tap (rig.window, XK_Tab);
    std::vector<juce::Component*> visited { juce::Component::getCurrentlyFocusedComponent() };
    // Nine more Tabs after the first entry give ten visited controls: the nine in order and then
    // the first one again.
    for (int i = 0; i < 9; ++i)
    {
        // The cast yields null as soon as the focus lands on anything but a setting button, which
        // ends the test there.
        auto* focused = dynamic_cast<SettingButton*> (visited.back());
        ASSERT_NE (focused, nullptr) << "the focus left the setting controls";
        EXPECT_TRUE (focused->isShowingFocusRing());
        Keyboard::tap (*focused, XK_Tab);
        visited.push_back (juce::Component::getCurrentlyFocusedComponent());
    }
    auto expected = readingOrder;
    expected.push_back (readingOrder.front()); // and round again
    EXPECT_EQ (visited, expected);

    // An arrow key steps it: the gate from High (the top) to Medium, one message.
    rig.log.messages.clear();
    // Down steps the focused gate control one place and sends a single message.
    Keyboard::tap (*readingOrder.front(), XK_Down);
    pump (60);
    EXPECT_EQ (rig.log.messages, juce::StringArray ("INGN 1"));
    saveImage (rig.screenshot(), outputFolder().getChildFile ("main-window-keyboard-focus.png"));

    // Shift+Tab from the window enters at the last control.
    focusTheWindow();
    // Shift is held down around the Tab by raw key presses, so the window gets Shift+Tab and moves
    // to the last control, the aftertouch switch.
    x_keyboard::press (XK_Shift_L, true);
    Keyboard::tap (rig.window, XK_Tab);
    x_keyboard::press (XK_Shift_L, false);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), readingOrder.back());
}

TEST (MainWindow, HoveringAControlShowsItsTooltip)
{
    WindowRig rig;
    rig.window.setConnected (true);
    rig.window.setSettingsState (SettingsState::read);
    rig.parameters().showSetting (Setting::receiveChannel, 4);
    auto& knob = rig.parameters().getMidiChooser().getMidiInButton();
    // The knob was given channel 4 and its tooltip says Channel 5, one more than the value.
    ASSERT_EQ (knob.getTooltip(), juce::String ("Receive Channel: Channel 5"));

    // Tooltips show for the active application: the window has the focus.
    rig.window.grabKeyboardFocus();
    // Tooltips only come up while the process is in the foreground, so the test waits for that
    // after focusing the window.
    ASSERT_TRUE (Mouse::pumpUntil (rig.window, [&] { return juce::Process::isForegroundProcess(); }, 5000));
    Mouse::moveTo (knob, knob.getScreenBounds().getCentre());
    juce::TooltipWindow* tip = nullptr;
    // Searches the desktop's top-level components for a visible TooltipWindow, allowing up to
    // 10000 for it to appear.
    ASSERT_TRUE (Mouse::pumpUntil (rig.window, [&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* t = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)); t != nullptr && t->isVisible())
                tip = t;
        return tip != nullptr;
    }, 10000)) << "no tooltip came up";
    pump (100);
    // The tooltip's centre must be within 120 pixels of the knob's centre.
    EXPECT_LT (tip->getScreenBounds().getCentre().getDistanceFrom (knob.getScreenBounds().getCentre()), 120)
        << "the tooltip is by the knob";

    // The window with the tooltip over it, as on the screen.
    const auto windowArea = rig.window.getScreenBounds(), tipArea = tip->getScreenBounds();
    // A cleared RGB sheet the size of the window, to which the window and the tooltip are drawn.
    juce::Image sheet (juce::Image::RGB, windowArea.getWidth(), windowArea.getHeight(), true);
    {
        juce::Graphics g (sheet);
        g.drawImageAt (rig.screenshot(), 0, 0);
        // The tooltip is drawn at its screen position moved into window coordinates, as it appears
        // on the screen.
        g.drawImageAt (tip->createComponentSnapshot (tip->getLocalBounds()), tipArea.getX() - windowArea.getX(),
                       tipArea.getY() - windowArea.getY());
    }
    saveImage (sheet, outputFolder().getChildFile ("main-window-tooltip.png"));
}
