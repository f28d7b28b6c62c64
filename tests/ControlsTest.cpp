// Setting controls as the user meets them: each control
// sits in a real parameters tab on the X display and is clicked through the
// real mouse path (pointer, peer, hit-testing, Button, listener).

#include "GuiTestSupport.h"

#include "app/GUIParametersTab.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SlideSwitchPanels.h"
#include "controls/SwitchButton.h"
#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace gui_testing;

namespace
{
// One row per control: what each control must do, written out again here so
// that the test checks the code against the intended behaviour, not against itself.
struct ControlRow
{
    const char* name;
    const char* codeField;
    int positions;
    std::function<juce::Image (int value)> pictureOf; // for 0 .. positions - 1
    juce::Image initialPicture;
    std::function<juce::ImageButton& (GUIParametersTab&)> button;
    std::function<juce::int64 (GUIParametersTab&)> value;
    std::function<void (GUIParametersTab&, int)> set; // the control's own setter
    bool setterTakesAnyInteger;                       // false: a bool setter
    bool valueIs32Bit;                                // knobs; switches keep 8 bits
};

juce::Image top() { return artwork::switchTop(); }
juce::Image middle() { return artwork::switchMiddle(); }
juce::Image bottom() { return artwork::switchBottom(); }

std::vector<ControlRow> controlTable()
{
    auto threeWay = [] (int v) { return v == 0 ? top() : v == 1 ? middle() : bottom(); };
    auto onOff = [] (int v) { return v == 0 ? bottom() : top(); };
    return {
        { "velocity", "VELO ", 3, threeWay, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getVelocitySelector().getSwitchButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getVelocitySelector().getValue(); },
          [] (GUIParametersTab& t, int v) { t.getVelocitySelector().setValue (v); }, true, false },
        { "aftertouch", "AFTE ", 3, threeWay, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getAftertouchSelector().getSwitchButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getAftertouchSelector().getValue(); },
          [] (GUIParametersTab& t, int v) { t.getAftertouchSelector().setValue (v); }, true, false },
        { "inputGain", "INGN ", 3, threeWay, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getInputGain().getSwitchButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getInputGain().getValue(); },
          [] (GUIParametersTab& t, int v) { t.getInputGain().setValue (v); }, true, false },
        { "lfo", "LFO  ", 2, onOff, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getLfo().getSwitchButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getLfo().getValue(); },
          [] (GUIParametersTab& t, int v) { t.getLfo().setValue (v != 0); }, false, false },
        { "arpHold", "ARP  ", 2, onOff, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getArpHold().getSwitchButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getArpHold().getValue(); },
          [] (GUIParametersTab& t, int v) { t.getArpHold().setValue (v != 0); }, false, false },
        { "notePriority", "MKEY ", 3, [] (int v) { return v == 0 ? middle() : v == 1 ? bottom() : top(); }, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getKeyboard().getMKeyButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getKeyboard().getMKeyValue(); },
          [] (GUIParametersTab& t, int v) { t.getKeyboard().setMKey (v); }, true, false },
        { "legato", "LKEY ", 2, onOff, bottom(),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getKeyboard().getLKeyButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getKeyboard().getLKeyValue(); },
          [] (GUIParametersTab& t, int v) { t.getKeyboard().setLKey (v != 0); }, false, false },
        { "receiveKnob", "MIN  ", 17, [] (int v) { return artwork::knob (v == 16 ? 0 : v + 1); }, artwork::knob (0),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getMidiChooser().getMidiInButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getMidiChooser().getMidiInValue(); },
          [] (GUIParametersTab& t, int v) { t.getMidiChooser().setMidiIn (v); }, true, true },
        { "transmitKnob", "MOUT ", 16, [] (int v) { return artwork::knob (v + 1); }, artwork::knob (1),
          [] (GUIParametersTab& t) -> juce::ImageButton& { return t.getMidiChooser().getMidiOutButton(); },
          [] (GUIParametersTab& t) { return (juce::int64) t.getMidiChooser().getMidiOutValue(); },
          [] (GUIParametersTab& t, int v) { t.getMidiChooser().setMidiOut (v); }, true, true },
    };
}

// A parameters tab on the desktop with a listener on every control.
struct TabRig
{
    TabRig()
    {
        tab.setActionListener (&log);
        tab.addActionListener (&log);
    }
    ~TabRig() { Mouse::leave (tab); }

    void click (const ControlRow& row)
    {
        Mouse::click (row.button (tab));
        Mouse::leave (tab);
    }

    GUIParametersTab tab;
    DesktopHost host { tab };
    MessageLog log;
};

// The picture that a control's button shows, checked two ways: it is the
// embedded image, and the button paints exactly that image's pixels.
void expectShows (juce::ImageButton& button, const juce::Image& expected, const juce::String& where)
{
    EXPECT_TRUE (button.getNormalImage() == expected) << where;
    EXPECT_LE (maxPixelDifference (render (button), expected), 2) << where;
}

// The panel around a control, as the musician sees it, for the screenshots.
juce::Image viewOf (GUIParametersTab& tab, juce::ImageButton& button)
{
    auto r = tab.getLocalArea (&button, button.getLocalBounds());
    // a knob with its scale and caption; a switch with its labels (right) and caption (below)
    auto area = r.getWidth() > 40 ? r.withSizeKeepingCentre (130, 124).translated (0, 10)
                                  : juce::Rectangle<int> (r.getCentreX() - 52, r.getY() - 10, 124, 112);
    return tab.createComponentSnapshot (area.getIntersection (tab.getLocalBounds()), true, 1.0f);
}
} // namespace

//==============================================================================
TEST (SettingControls, StartWithValueZeroAndTheirInitialPicture)
{
    TabRig rig;
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.value (rig.tab), 0);
        expectShows (row.button (rig.tab), row.initialPicture, "initial picture");
        EXPECT_EQ (row.button (rig.tab).getWidth(), row.initialPicture.getWidth());
        EXPECT_EQ (row.button (rig.tab).getHeight(), row.initialPicture.getHeight());
    }
    pump();
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (SettingControls, NClicksGoRoundEveryPositionWithOneMessageEach)
{
    auto folder = outputFolder ("controls");
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        TabRig rig;
        auto& button = row.button (rig.tab);
        juce::Array<juce::Image> views;
        views.add (viewOf (rig.tab, button));
        for (int i = 1; i <= row.positions; ++i)
        {
            rig.click (row);
            const int expected = i % row.positions;
            EXPECT_EQ (row.value (rig.tab), expected);
            expectShows (button, row.pictureOf (expected), "after click " + juce::String (i));
            ASSERT_EQ (rig.log.messages.size(), i);
            EXPECT_EQ (rig.log.messages[i - 1], juce::String (row.codeField) + juce::String (expected));
            auto view = viewOf (rig.tab, button);
            saveImage (view, folder.getChildFile (juce::String (row.name) + "-value" + juce::String (expected) + ".png"));
            if (i < row.positions)
                views.add (view);
        }
        // N clicks: back at the start, N messages
        EXPECT_EQ (row.value (rig.tab), 0);
        EXPECT_EQ (rig.log.messages.size(), row.positions);
        saveImage (sideBySide (views), folder.getChildFile (juce::String (row.name) + "-all-positions.png"));
    }
}

TEST (SettingControls, AClickFromEveryPositionStepsToTheNext)
{
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        TabRig rig;
        for (int start = 0; start < row.positions; ++start)
        {
            row.set (rig.tab, start);
            expectShows (row.button (rig.tab), row.pictureOf (start), "set " + juce::String (start));
            rig.log.messages.clear();
            rig.click (row);
            const int next = (start + 1) % row.positions;
            EXPECT_EQ (row.value (rig.tab), next);
            expectShows (row.button (rig.tab), row.pictureOf (next), "clicked from " + juce::String (start));
            EXPECT_EQ (rig.log.messages, juce::StringArray (juce::String (row.codeField) + juce::String (next)));
        }
    }
}

TEST (SettingControls, SettersShowTheValueAndSendNothing)
{
    TabRig rig;
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        for (int v = row.positions - 1; v >= 0; --v)
        {
            row.set (rig.tab, v);
            EXPECT_EQ (row.value (rig.tab), v);
            expectShows (row.button (rig.tab), row.pictureOf (v), "set " + juce::String (v));
        }
        if (row.setterTakesAnyInteger)
            row.set (rig.tab, row.positions + 4);
    }
    pump (60);
    EXPECT_TRUE (rig.log.messages.isEmpty()) << rig.log.messages.joinIntoString (" | ");
}

TEST (SettingControls, AnOutOfRangeValueIsRecordedThePictureKeptAndTheNextClickWraps)
{
    for (auto& row : controlTable())
    {
        if (! row.setterTakesAnyInteger)
            continue;
        SCOPED_TRACE (row.name);
        // an 8-bit switch keeps the low byte (300 -> 44, 255 stays 255); a knob keeps 32 bits
        const std::vector<juce::int64> inputs { row.positions, 7 + row.positions, 255, 300, -1 };
        for (auto input : inputs)
        {
            SCOPED_TRACE ("value " + juce::String (input));
            TabRig rig;
            row.set (rig.tab, 1);
            auto before = row.button (rig.tab).getNormalImage();
            row.set (rig.tab, (int) input);
            const juce::uint64 recorded = row.valueIs32Bit ? (juce::uint64) (juce::uint32) input
                                                           : (juce::uint64) (juce::uint8) input;
            EXPECT_EQ ((juce::uint64) row.value (rig.tab), recorded);
            EXPECT_TRUE (row.button (rig.tab).getNormalImage() == before) << "the picture must stay";

            rig.click (row);
            const int next = row.valueIs32Bit ? (int) (((juce::uint32) recorded + 1u) % (juce::uint32) row.positions)
                                              : (int) ((juce::uint8) (recorded + 1u) % row.positions);
            EXPECT_EQ (row.value (rig.tab), next);
            expectShows (row.button (rig.tab), row.pictureOf (next), "after the wrapping click");
            EXPECT_EQ (rig.log.messages, juce::StringArray (juce::String (row.codeField) + juce::String (next)));
        }
    }
}

//==============================================================================
// The cases that the Parts name one by one
TEST (SettingControls, InputGainGivenThreeSendsIngn1)
{
    TabRig rig;
    rig.tab.getInputGain().setValue (3);
    EXPECT_EQ (rig.tab.getInputGain().getValue(), 3);
    expectShows (rig.tab.getInputGain().getSwitchButton(), artwork::switchBottom(), "kept");
    Mouse::click (rig.tab.getInputGain().getSwitchButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("INGN 1"));
    expectShows (rig.tab.getInputGain().getSwitchButton(), artwork::switchMiddle(), "value 1");
}

TEST (SettingControls, VelocityAtTwoClicksToZeroAndTop)
{
    TabRig rig;
    rig.tab.getVelocitySelector().setValue (2);
    expectShows (rig.tab.getVelocitySelector().getSwitchButton(), artwork::switchBottom(), "value 2");
    Mouse::click (rig.tab.getVelocitySelector().getSwitchButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("VELO 0"));
    expectShows (rig.tab.getVelocitySelector().getSwitchButton(), artwork::switchTop(), "value 0");
}

TEST (SettingControls, AftertouchThreeClicksSendOneTwoZero)
{
    TabRig rig;
    auto& b = rig.tab.getAftertouchSelector().getSwitchButton();
    juce::Array<juce::Image> seen;
    for (int i = 0; i < 3; ++i)
    {
        Mouse::click (b);
        seen.add (b.getNormalImage());
    }
    EXPECT_EQ (rig.log.messages, juce::StringArray ("AFTE 1", "AFTE 2", "AFTE 0"));
    EXPECT_TRUE (seen[0] == artwork::switchMiddle() && seen[1] == artwork::switchBottom() && seen[2] == artwork::switchTop());
}

TEST (SettingControls, NotePrioritySwitchOrderAndLegatoIndependence)
{
    TabRig rig;
    auto& keyboard = rig.tab.getKeyboard();
    juce::Array<juce::Image> seen;
    for (int i = 0; i < 3; ++i)
    {
        Mouse::click (keyboard.getMKeyButton());
        seen.add (keyboard.getMKeyButton().getNormalImage());
    }
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MKEY 1", "MKEY 2", "MKEY 0"));
    EXPECT_TRUE (seen[0] == artwork::switchBottom() && seen[1] == artwork::switchTop() && seen[2] == artwork::switchMiddle());

    rig.log.messages.clear();
    Mouse::click (keyboard.getLKeyButton());
    EXPECT_TRUE (keyboard.getLKeyButton().getNormalImage() == artwork::switchTop());
    Mouse::click (keyboard.getLKeyButton());
    EXPECT_TRUE (keyboard.getLKeyButton().getNormalImage() == artwork::switchBottom());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("LKEY 1", "LKEY 0"));
    EXPECT_EQ (keyboard.getMKeyValue(), 0);
    EXPECT_TRUE (keyboard.getMKeyButton().getNormalImage() == artwork::switchMiddle());
}

TEST (SettingControls, ExactMessageStrings)
{
    TabRig rig;
    Mouse::click (rig.tab.getLfo().getSwitchButton());
    rig.tab.getMidiChooser().setMidiIn (15);
    Mouse::click (rig.tab.getMidiChooser().getMidiInButton());
    Mouse::click (rig.tab.getArpHold().getSwitchButton());
    ASSERT_EQ (rig.log.messages.size(), 3);
    EXPECT_EQ (rig.log.messages[0], juce::String ("LFO  1"));
    EXPECT_EQ (rig.log.messages[0].length(), 6);
    EXPECT_EQ (rig.log.messages[1], juce::String ("MIN  16"));
    EXPECT_EQ (rig.log.messages[1].length(), 7);
    EXPECT_EQ (rig.log.messages[2], juce::String ("ARP  1"));
    // as the receiver reads them
    EXPECT_EQ (rig.log.messages[1].substring (5).getIntValue(), 16);
}

TEST (ChannelKnobs, InputKnobAtFifteenGoesToAllThenToZero)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    chooser.setMidiIn (15);
    expectShows (chooser.getMidiInButton(), artwork::knob (16), "channel 16");
    Mouse::click (chooser.getMidiInButton());
    EXPECT_EQ (chooser.getMidiInValue(), 16u);
    expectShows (chooser.getMidiInButton(), artwork::knob (0), "All");
    Mouse::click (chooser.getMidiInButton());
    EXPECT_EQ (chooser.getMidiInValue(), 0u);
    expectShows (chooser.getMidiInButton(), artwork::knob (1), "channel 1");
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MIN  16", "MIN  0"));
}

TEST (ChannelKnobs, OutputKnobWrapsFromFifteenToZeroAndNeverSendsSixteen)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    chooser.setMidiOut (15);
    Mouse::click (chooser.getMidiOutButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MOUT 0"));
    expectShows (chooser.getMidiOutButton(), artwork::knob (1), "channel 1");
    for (int i = 0; i < 40; ++i)
        Mouse::click (chooser.getMidiOutButton());
    EXPECT_FALSE (rig.log.messages.contains ("MOUT 16"));
}

TEST (ChannelKnobs, SetMidiOutSixteenThenClickSendsMout1)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    chooser.setMidiOut (16);
    expectShows (chooser.getMidiOutButton(), artwork::knob (1), "kept");
    Mouse::click (chooser.getMidiOutButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MOUT 1"));
    expectShows (chooser.getMidiOutButton(), artwork::knob (2), "value 1");
}

TEST (ChannelKnobs, SetMidiInSixteenShowsAllAndZeroShowsOne)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    chooser.setMidiIn (5);
    chooser.setMidiIn (16);
    expectShows (chooser.getMidiInButton(), artwork::knob (0), "All");
    chooser.setMidiIn (0);
    expectShows (chooser.getMidiInButton(), artwork::knob (1), "channel 1");
    pump();
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (ChannelKnobs, FirstClicksFromConstruction)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    Mouse::click (chooser.getMidiInButton());
    expectShows (chooser.getMidiInButton(), artwork::knob (2), "input value 1");
    Mouse::click (chooser.getMidiOutButton());
    expectShows (chooser.getMidiOutButton(), artwork::knob (2), "output value 1");
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MIN  1", "MOUT 1"));
}

TEST (ChannelKnobs, AClickOnOneKnobLeavesTheOther)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    chooser.setMidiOut (7);
    chooser.setMidiIn (3);
    Mouse::click (chooser.getMidiInButton());
    EXPECT_EQ (chooser.getMidiOutValue(), 7u);
    expectShows (chooser.getMidiOutButton(), artwork::knob (8), "untouched");
    Mouse::click (chooser.getMidiOutButton());
    EXPECT_EQ (chooser.getMidiInValue(), 4u);
    expectShows (chooser.getMidiInButton(), artwork::knob (5), "untouched");
}

TEST (ChannelKnobs, KnobPicturesTurnClockwiseInEqualSteps)
{
    // the pointer is the brightest thing in the knob picture: find its tip
    // angle in every picture and check 17 equal steps from -150 to +150 degrees
    for (int k = 0; k < artwork::knobPositions; ++k)
    {
        auto image = artwork::knob (k);
        ASSERT_EQ (image.getWidth(), 66);
        ASSERT_EQ (image.getHeight(), 65);
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto c = image.getPixelAt (x, y);
                auto d = juce::Point<float> ((float) x + 0.5f - 33.0f, (float) y + 0.5f - 32.0f);
                if (c.getBrightness() > 0.8f && c.getAlpha() > 200 && d.getDistanceFromOrigin() > 14.0f)
                {
                    sx += d.x;
                    sy += d.y;
                    n += 1;
                }
            }
        ASSERT_GT (n, 10) << "knobPos" << k << ": no pointer found";
        auto degrees = juce::radiansToDegrees (std::atan2 (sx, -sy));
        EXPECT_NEAR (degrees, -150.0 + 18.75 * k, 4.0) << "knobPos" << k;
    }
}

//==============================================================================
// SwitchButton
namespace
{
struct StateRecorder : public juce::Button::Listener
{
    void buttonClicked (juce::Button* b) override { statesSeen.add (b->getToggleState()); }
    juce::Array<bool> statesSeen;
};

struct LampRig
{
    LampRig()
    {
        lamp.setImages (false, true, true, artwork::lampOff(), 1.0f, juce::Colour (0x9C85796B), artwork::lampOff(), 1.0f,
                        juce::Colour (0x54C9D22D), artwork::lampOn(), 1.0f, juce::Colour (0x00378F0B), 0.0f);
        lamp.addListener (&recorder);
        holder.setSize (80, 60);
        holder.addAndMakeVisible (lamp);
        lamp.setBounds (20, 10, 24, 30);
    }
    juce::Component holder;
    SwitchButton lamp { juce::String() };
    StateRecorder recorder;
    DesktopHost host { holder };
};
} // namespace

TEST (SwitchButtonTest, ClickTogglesAndListenersSeeTheNewState)
{
    LampRig rig;
    EXPECT_TRUE (rig.lamp.getClickingTogglesState());
    Mouse::click (rig.lamp);
    EXPECT_TRUE (rig.lamp.getToggleState());
    Mouse::click (rig.lamp);
    EXPECT_FALSE (rig.lamp.getToggleState());
    EXPECT_EQ (rig.recorder.statesSeen, juce::Array<bool> (true, false));
    Mouse::leave (rig.holder);
}

TEST (SwitchButtonTest, SetToggleStateWithoutNotificationShowsDownArtAndCallsNobody)
{
    LampRig rig;
    Mouse::leave (rig.holder);
    rig.lamp.setToggleState (true, juce::dontSendNotification);
    pump();
    EXPECT_TRUE (rig.recorder.statesSeen.isEmpty());
    EXPECT_LE (maxPixelDifference (render (rig.lamp), expectedLook (rig.lamp, artwork::lampOn(), juce::Colour (0x00378F0B))), 2);
}

TEST (SwitchButtonTest, TheLampsPicturesAndTintsInEveryState)
{
    LampRig rig;
    Mouse::leave (rig.holder);
    auto centre = rig.lamp.getScreenBounds().getCentre();
    auto folder = outputFolder ("controls");
    juce::Array<juce::Image> looks;

    // off, not hovered: unlit lamp with the normal tint
    auto offLook = render (rig.lamp);
    EXPECT_LE (maxPixelDifference (offLook, expectedLook (rig.lamp, artwork::lampOff(), juce::Colour (0x9C85796B))), 2);
    looks.add (offLook);

    // off, hovered: unlit lamp with the over tint
    Mouse::moveTo (rig.lamp, centre);
    pump();
    EXPECT_TRUE (rig.lamp.isOver());
    auto overLook = render (rig.lamp);
    EXPECT_LE (maxPixelDifference (overLook, expectedLook (rig.lamp, artwork::lampOff(), juce::Colour (0x54C9D22D))), 2);
    looks.add (overLook);

    // off, held down: the down picture (lit) with the over tint
    Mouse::press (rig.lamp, centre);
    pump();
    EXPECT_TRUE (rig.lamp.isDown());
    EXPECT_FALSE (rig.lamp.getToggleState());
    auto pressedLook = render (rig.lamp);
    EXPECT_LE (maxPixelDifference (pressedLook, expectedLook (rig.lamp, artwork::lampOn(), juce::Colour (0x54C9D22D))), 2);
    looks.add (pressedLook);

    // released outside: stays off, no listener called
    Mouse::dragTo (rig.lamp, centre + juce::Point<int> (100, 100));
    pump();
    EXPECT_FALSE (rig.lamp.isDown());
    Mouse::release (rig.lamp, centre + juce::Point<int> (100, 100));
    pump();
    EXPECT_FALSE (rig.lamp.getToggleState());
    EXPECT_TRUE (rig.recorder.statesSeen.isEmpty());

    // on: lit lamp, no tint, hovered or not
    Mouse::click (rig.lamp);
    EXPECT_TRUE (rig.lamp.getToggleState());
    EXPECT_LE (maxPixelDifference (render (rig.lamp), expectedLook (rig.lamp, artwork::lampOn(), juce::Colour (0x00378F0B))), 2);
    Mouse::leave (rig.holder);
    auto onLook = render (rig.lamp);
    EXPECT_LE (maxPixelDifference (onLook, expectedLook (rig.lamp, artwork::lampOn(), juce::Colour (0x00378F0B))), 2);
    looks.add (onLook);

    juce::Array<juce::Image> big;
    for (auto& l : looks)
        big.add (l.rescaled (l.getWidth() * 4, l.getHeight() * 4, juce::Graphics::lowResamplingQuality));
    saveImage (sideBySide (big), folder.getChildFile ("lamp-off-over-pressed-on.png"));
}
