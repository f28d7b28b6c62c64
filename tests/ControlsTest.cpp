// Setting controls as the user meets them: each control
// sits in a real parameters tab on the X display and is clicked through the
// real mouse path (pointer, peer, hit-testing, Button, listener).

#include "GuiTestSupport.h"

#include "app/GUIParametersTab.h"
#include "controls/GUIMIDIChooser.h"
#include "controls/SettingButton.h"
#include "controls/SlideSwitchPanels.h"
#include "controls/SwitchButton.h"
#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

using namespace gui_testing;

namespace
{
// One row per control: what each control must do, written out again here so
// that the test checks the code against the intended behaviour, not against itself.
struct ControlRow
{
    // Used as the SCOPED_TRACE label and as the key that rowNamed and directTable() match on, so
    // these names must stay identical in both tables.
    const char* name;
    // Each code is five characters, padded with spaces, and the value's digits follow directly:
    // "LFO  " with 1 gives "LFO  1", six characters, and "MIN  " with 16 gives "MIN  16", seven.
    const char* codeField;
    // The number of values a click cycles through: a click takes value v to (v + 1) % positions,
    // so for three positions the clicks go 0, 1, 2, 0.
    int positions;
    // Maps an in-range value to the picture the button must show; the switch mappings differ by
    // control (note priority shows 0 in the middle), so each row states its own.
    std::function<juce::Image (int value)> pictureOf; // for 0 .. positions - 1
    // The picture right after construction, which need not be pictureOf (0): a three-way switch
    // starts at value 0 yet is expected to show the bottom picture, and the receive knob starts on
    // knob (0).
    juce::Image initialPicture;
    // Looked up on the tab each time rather than stored, so one row serves every TabRig the tests
    // create.
    std::function<juce::ImageButton& (GUIParametersTab&)> button;
    // Widened to int64 so that 8-bit switch values and 32-bit knob values compare the same way,
    // including out-of-range values such as 255 or 4294967295.
    std::function<juce::int64 (GUIParametersTab&)> value;
    // Calls the control's setter directly, with no mouse; for bool setters the row passes v != 0.
    std::function<void (GUIParametersTab&, int)> set; // the control's own setter
    // Only rows with true here are given out-of-range values; a bool setter cannot hold one, so
    // those rows are skipped.
    bool setterTakesAnyInteger;                       // false: a bool setter
    // Decides how an out-of-range input is expected to be stored: truncated to uint32 for the
    // knobs, to uint8 for the switches.
    bool valueIs32Bit;                                // knobs; switches keep 8 bits
};

// Short names for the three switch pictures, used by the picture maps below.
juce::Image top() { return artwork::switchTop(); }
juce::Image middle() { return artwork::switchMiddle(); }
juce::Image bottom() { return artwork::switchBottom(); }

// Builds the table afresh on each call; rows run from the switches to the two channel knobs, and
// the DirectControl tests find rows in it by name.
std::vector<ControlRow> controlTable()
{
    // Three-way switch: 0 top, 1 middle, 2 bottom; any other value also maps to bottom.
    auto threeWay = [] (int v) { return v == 0 ? top() : v == 1 ? middle() : bottom(); };
    // On/off switch: 0 shows the bottom picture, any other value the top one.
    auto onOff = [] (int v) { return v == 0 ? bottom() : top(); };
    // The receive knob has 17 positions: values 0 to 15 show knob (v + 1) and 16 shows knob (0),
    // so 15 shows knob (16). The transmit knob has 16 positions, each on knob (v + 1).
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
    // The same log is given to the tab through both listener calls; the later counts of exactly
    // one message per gesture depend on the log seeing each message once.
    TabRig()
    {
        tab.setActionListener (&log);
        tab.addActionListener (&log);
    }
    // Moves the pointer off the tab first; the members are then destroyed in reverse order: log,
    // host, then tab.
    ~TabRig() { Mouse::leave (tab); }

    // A click followed by a leave, so the button is rendered with no pointer over it when its
    // picture is compared next.
    void click (const ControlRow& row)
    {
        Mouse::click (row.button (tab));
        Mouse::leave (tab);
    }

    // Declaration order matters: the tab is built before the host, which takes it by reference in
    // its initialiser, and is destroyed after it.
    GUIParametersTab tab;
    DesktopHost host { tab };
    MessageLog log;
};

// The picture that a control's button shows, checked two ways: it is the
// embedded image, and the button paints exactly that image's pixels.
void expectShows (juce::ImageButton& button, const juce::Image& expected, const juce::String& where)
{
    // The first check compares the button's image with the embedded one; the second renders the
    // button and allows at most 2 of difference per pixel against that image.
    EXPECT_TRUE (button.getNormalImage() == expected) << where;
    EXPECT_LE (maxPixelDifference (render (button), expected), 2) << where;
}

// The panel around a control, as the musician sees it, for the screenshots.
juce::Image viewOf (GUIParametersTab& tab, juce::ImageButton& button)
{
    // The button's bounds in the tab's own coordinates.
    auto r = tab.getLocalArea (&button, button.getLocalBounds());
    // a knob with its scale and caption; a switch with its labels (right) and caption (below)
    auto area = r.getWidth() > 40 ? r.withSizeKeepingCentre (130, 124).translated (0, 10)
                                  : juce::Rectangle<int> (r.getCentreX() - 52, r.getY() - 10, 124, 112);
    // Clipped to the tab, so an area near an edge still yields a snapshot inside the tab.
    return tab.createComponentSnapshot (area.getIntersection (tab.getLocalBounds()), true, 1.0f);
}
} // namespace

//==============================================================================
TEST (SettingControls, StartWithValueZeroAndTheirInitialPicture)
{
    // One rig for all rows; only setters and reads are used, so the rows do not disturb each
    // other.
    TabRig rig;
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        // Every control starts at value 0, even where its initial picture is not pictureOf (0).
        EXPECT_EQ (row.value (rig.tab), 0);
        expectShows (row.button (rig.tab), row.initialPicture, "initial picture");
        // The button takes exactly the size of its picture.
        EXPECT_EQ (row.button (rig.tab).getWidth(), row.initialPicture.getWidth());
        EXPECT_EQ (row.button (rig.tab).getHeight(), row.initialPicture.getHeight());
    }
    // Lets any queued messages arrive; building the tab must send none.
    pump();
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (SettingControls, NClicksGoRoundEveryPositionWithOneMessageEach)
{
    // Snapshots of every position are written here for inspection.
    auto folder = outputFolder ("controls");
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        // A fresh rig for each row, so the message count starts at zero and i clicks mean i
        // messages.
        TabRig rig;
        auto& button = row.button (rig.tab);
        juce::Array<juce::Image> views;
        // The view before any click; it stands for value 0 in the strip of all positions.
        views.add (viewOf (rig.tab, button));
        for (int i = 1; i <= row.positions; ++i)
        {
            rig.click (row);
            // With three positions the clicks give 1, 2, 0; with 17 the receive knob goes 1 to 16,
            // then 0.
            const int expected = i % row.positions;
            EXPECT_EQ (row.value (rig.tab), expected);
            expectShows (button, row.pictureOf (expected), "after click " + juce::String (i));
            // An ASSERT, so that messages[i - 1] below is never read past the end.
            ASSERT_EQ (rig.log.messages.size(), i);
            // For instance the second velocity click must log "VELO 2".
            EXPECT_EQ (rig.log.messages[i - 1], juce::String (row.codeField) + juce::String (expected));
            auto view = viewOf (rig.tab, button);
            saveImage (view, folder.getChildFile (juce::String (row.name) + "-value" + juce::String (expected) + ".png"));
            // The Nth click returns to value 0, which the opening view already shows, so only the
            // first N - 1 views are added.
            if (i < row.positions)
                views.add (view);
        }
        // N clicks: back at the start, N messages
        EXPECT_EQ (row.value (rig.tab), 0);
        EXPECT_EQ (rig.log.messages.size(), row.positions);
        // One image with every position side by side.
        saveImage (sideBySide (views), folder.getChildFile (juce::String (row.name) + "-all-positions.png"));
    }
}

TEST (SettingControls, AClickFromEveryPositionStepsToTheNext)
{
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        TabRig rig;
        // Each in-range start value is checked on one rig; the setter reaches it without sending
        // anything.
        for (int start = 0; start < row.positions; ++start)
        {
            row.set (rig.tab, start);
            expectShows (row.button (rig.tab), row.pictureOf (start), "set " + juce::String (start));
            // Cleared after the setter, so only the click's message is compared.
            rig.log.messages.clear();
            rig.click (row);
            // The wrap case: velocity from 2 steps to 0, the transmit knob from 15 to 0.
            const int next = (start + 1) % row.positions;
            EXPECT_EQ (row.value (rig.tab), next);
            expectShows (row.button (rig.tab), row.pictureOf (next), "clicked from " + juce::String (start));
            EXPECT_EQ (rig.log.messages, juce::StringArray (juce::String (row.codeField) + juce::String (next)));
        }
    }
}

TEST (SettingControls, SettersShowTheValueAndSendNothing)
{
    // One rig for all rows: setters must neither send messages nor affect other controls' values.
    TabRig rig;
    for (auto& row : controlTable())
    {
        SCOPED_TRACE (row.name);
        // Counts down so that each row is left at value 0.
        for (int v = row.positions - 1; v >= 0; --v)
        {
            row.set (rig.tab, v);
            EXPECT_EQ (row.value (rig.tab), v);
            expectShows (row.button (rig.tab), row.pictureOf (v), "set " + juce::String (v));
        }
        // A value past the end, such as 7 for velocity or 21 for the receive knob; only the
        // integer setters can take it.
        if (row.setterTakesAnyInteger)
            row.set (rig.tab, row.positions + 4);
    }
    // Pumps for a while so any message posted asynchronously by a setter would reach the log.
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
            // Starts from 1 so that the kept picture is a known in-range one, not the construction
            // picture.
            row.set (rig.tab, 1);
            auto before = row.button (rig.tab).getNormalImage();
            row.set (rig.tab, (int) input);
            // The stored value is the input truncated to the control's width: (uint8) 300 is 44,
            // (uint32) -1 is 4294967295.
            const juce::uint64 recorded = row.valueIs32Bit ? (juce::uint64) (juce::uint32) input
                                                           : (juce::uint64) (juce::uint8) input;
            EXPECT_EQ ((juce::uint64) row.value (rig.tab), recorded);
            // An out-of-range value changes the stored number but leaves the shown picture as it
            // was.
            EXPECT_TRUE (row.button (rig.tab).getNormalImage() == before) << "the picture must stay";

            rig.click (row);
            // The next value wraps in the stored width: a knob at 4294967295 gives 0 after the
            // uint32 sum overflows, so 0 % 17 = 0; a switch at 44 gives 45 % 3 = 0, at 255 it
            // gives (uint8) 256 = 0, and at 3 it gives 4 % 3 = 1.
            const int next = row.valueIs32Bit ? (int) (((juce::uint32) recorded + 1u) % (juce::uint32) row.positions)
                                              : (int) ((juce::uint8) (recorded + 1u) % row.positions);
            EXPECT_EQ (row.value (rig.tab), next);
            expectShows (row.button (rig.tab), row.pictureOf (next), "after the wrapping click");
            // The wrapping click sends exactly one message, carrying the wrapped value.
            EXPECT_EQ (rig.log.messages, juce::StringArray (juce::String (row.codeField) + juce::String (next)));
        }
    }
}

//==============================================================================
// The cases that the Parts name one by one
TEST (SettingControls, InputGainGivenThreeSendsIngn1)
{
    TabRig rig;
    // Stored as 3, out of range, while the picture stays the construction picture, the bottom.
    rig.tab.getInputGain().setValue (3);
    EXPECT_EQ (rig.tab.getInputGain().getValue(), 3);
    expectShows (rig.tab.getInputGain().getSwitchButton(), artwork::switchBottom(), "kept");
    // (3 + 1) % 3 = 1, so the click sends "INGN 1" and shows the middle picture.
    Mouse::click (rig.tab.getInputGain().getSwitchButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("INGN 1"));
    expectShows (rig.tab.getInputGain().getSwitchButton(), artwork::switchMiddle(), "value 1");
}

TEST (SettingControls, VelocityAtTwoClicksToZeroAndTop)
{
    TabRig rig;
    // Value 2 is the bottom picture; a click wraps to 0, which is the top.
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
    // From construction, three clicks give 1, 2, 0: middle, bottom, top.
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
    // Note priority pictures are in the other order: 1 bottom, 2 top, 0 middle.
    for (int i = 0; i < 3; ++i)
    {
        Mouse::click (keyboard.getMKeyButton());
        seen.add (keyboard.getMKeyButton().getNormalImage());
    }
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MKEY 1", "MKEY 2", "MKEY 0"));
    EXPECT_TRUE (seen[0] == artwork::switchBottom() && seen[1] == artwork::switchTop() && seen[2] == artwork::switchMiddle());

    // After its three clicks note priority is back at 0; the legato clicks must leave it there,
    // picture included.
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
    // Set to 15 so the click reaches 16, the only two-digit value, making a seven-character
    // message.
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
    // Channel 16 is value 15, shown on knob (16).
    chooser.setMidiIn (15);
    expectShows (chooser.getMidiInButton(), artwork::knob (16), "channel 16");
    // 15 steps to 16, the All position, which shows knob (0); the next click wraps to 0, channel
    // 1.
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
    // The transmit knob has 16 positions, so from 15 a click goes straight to 0.
    chooser.setMidiOut (15);
    Mouse::click (chooser.getMidiOutButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MOUT 0"));
    expectShows (chooser.getMidiOutButton(), artwork::knob (1), "channel 1");
    // Forty clicks go round the sixteen positions more than twice; a value of 16 can never come
    // from % 16.
    for (int i = 0; i < 40; ++i)
        Mouse::click (chooser.getMidiOutButton());
    EXPECT_FALSE (rig.log.messages.contains ("MOUT 16"));
}

TEST (ChannelKnobs, SetMidiOutSixteenThenClickSendsMout1)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    // 16 is out of range for the transmit knob: it is stored, and the construction picture knob
    // (1) stays.
    chooser.setMidiOut (16);
    expectShows (chooser.getMidiOutButton(), artwork::knob (1), "kept");
    // (16 + 1) % 16 = 1, so the click sends "MOUT 1" and shows knob (2).
    Mouse::click (chooser.getMidiOutButton());
    EXPECT_EQ (rig.log.messages, juce::StringArray ("MOUT 1"));
    expectShows (chooser.getMidiOutButton(), artwork::knob (2), "value 1");
}

TEST (ChannelKnobs, SetMidiInSixteenShowsAllAndZeroShowsOne)
{
    TabRig rig;
    auto& chooser = rig.tab.getMidiChooser();
    // Set to 5 first so that setting 16 visibly changes the picture to All.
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
    // Both knobs start at 0; one click moves each to 1, shown on knob (2).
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
    // Each knob keeps its own value: the input click takes 3 to 4, and output 7 stays on knob (8).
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
        // Each knob picture must be 66 by 65 pixels; the centre used below is (33, 32).
        auto image = artwork::knob (k);
        ASSERT_EQ (image.getWidth(), 66);
        ASSERT_EQ (image.getHeight(), 65);
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto c = image.getPixelAt (x, y);
                // The pixel's centre relative to the knob's centre, with y growing downwards.
                auto d = juce::Point<float> ((float) x + 0.5f - 33.0f, (float) y + 0.5f - 32.0f);
                // Bright, nearly opaque pixels more than 14 pixels from the centre are taken as
                // the pointer; the inner disc is left out.
                if (c.getBrightness() > 0.8f && c.getAlpha() > 200 && d.getDistanceFromOrigin() > 14.0f)
                {
                    sx += d.x;
                    sy += d.y;
                    n += 1;
                }
            }
        // Fewer than eleven such pixels means this picture has no recognisable pointer.
        ASSERT_GT (n, 10) << "knobPos" << k << ": no pointer found";
        // atan2 (sx, -sy) measures from straight up, clockwise positive, since screen y points
        // down: a pointer to the right gives +90.
        auto degrees = juce::radiansToDegrees (std::atan2 (sx, -sy));
        // 300 degrees over 16 steps is 18.75 each: k = 0 gives -150, k = 8 gives 0, k = 16 gives
        // +150, within 4 degrees.
        EXPECT_NEAR (degrees, -150.0 + 18.75 * k, 4.0) << "knobPos" << k;
    }
}

//==============================================================================
// SwitchButton
namespace
{
// Records the toggle state at the moment each click is reported, so a click from off logs true.
struct StateRecorder : public juce::Button::Listener
{
    void buttonClicked (juce::Button* b) override { statesSeen.add (b->getToggleState()); }
    juce::Array<bool> statesSeen;
};

struct LampRig
{
    LampRig()
    {
        // JUCE's setImages: normal and over both use the unlit picture with their own overlay
        // colours, down uses the lit picture; the final 0.0f is the hit-test alpha threshold.
        lamp.setImages (false, true, true, artwork::lampOff(), 1.0f, juce::Colour (0x9C85796B), artwork::lampOff(), 1.0f,
                        juce::Colour (0x54C9D22D), artwork::lampOn(), 1.0f, juce::Colour (0x00378F0B), 0.0f);
        lamp.addListener (&recorder);
        holder.setSize (80, 60);
        holder.addAndMakeVisible (lamp);
        // The 24 by 30 lamp sits inside an 80 by 60 holder; the holder is what goes on the
        // desktop.
        lamp.setBounds (20, 10, 24, 30);
    }
    // The holder is declared before the host that puts it on screen, so the host is destroyed
    // first.
    juce::Component holder;
    SwitchButton lamp { juce::String() };
    StateRecorder recorder;
    DesktopHost host { holder };
};
} // namespace

TEST (SwitchButtonTest, ClickTogglesAndListenersSeeTheNewState)
{
    LampRig rig;
    // A SwitchButton toggles on each click without any setter being called.
    EXPECT_TRUE (rig.lamp.getClickingTogglesState());
    Mouse::click (rig.lamp);
    EXPECT_TRUE (rig.lamp.getToggleState());
    Mouse::click (rig.lamp);
    EXPECT_FALSE (rig.lamp.getToggleState());
    // The listener saw each new state: true after the first click, false after the second.
    EXPECT_EQ (rig.recorder.statesSeen, juce::Array<bool> (true, false));
    Mouse::leave (rig.holder);
}

TEST (SwitchButtonTest, SetToggleStateWithoutNotificationShowsDownArtAndCallsNobody)
{
    LampRig rig;
    // Pointer moved away first so the render shows no hover tint.
    Mouse::leave (rig.holder);
    // The state changes without any notification, so the recorder must stay empty even after the
    // pump.
    rig.lamp.setToggleState (true, juce::dontSendNotification);
    pump();
    EXPECT_TRUE (rig.recorder.statesSeen.isEmpty());
    EXPECT_LE (maxPixelDifference (render (rig.lamp), expectedLook (rig.lamp, artwork::lampOn(), juce::Colour (0x00378F0B))), 2);
}

TEST (SwitchButtonTest, TheLampsPicturesAndTintsInEveryState)
{
    LampRig rig;
    Mouse::leave (rig.holder);
    // Screen coordinates of the lamp's centre, used for hover, press and the drag away.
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

//==============================================================================
// Direct control: the menu of values, the knobs' wheel and drag, the arrow
// keys, the tooltips, and the look and deafness of a disabled control.
namespace
{
struct ValueChoice
{
    int value;
    juce::String name;
};

struct DirectRow
{
    const char* name; // the row of controlTable()
    const char* settingName;
    // Order matters: the menu test checks items against this order, and the key tests rely on the
    // same panel order.
    std::vector<ValueChoice> menu; // as the menu lists them: a switch from the top, a knob from its counter-clockwise end
};

// With All, the list starts with value 16 named "All", then Channel 1 to 16 for values 0 to 15: 17
// entries for the receive knob, 16 for the transmit knob, matching their positions.
std::vector<ValueChoice> channels (bool withAll)
{
    std::vector<ValueChoice> choices;
    if (withAll)
        choices.push_back ({ 16, "All" });
    for (int v = 0; v < 16; ++v)
        choices.push_back ({ v, "Channel " + juce::String (v + 1) });
    return choices;
}

// Note priority lists High (2), Last (0), Low (1), matching its top, middle and bottom pictures.
std::vector<DirectRow> directTable()
{
    const std::vector<ValueChoice> curves { { 0, "Curve 1" }, { 1, "Curve 2" }, { 2, "Curve 3" } };
    const std::vector<ValueChoice> onOff { { 1, "On" }, { 0, "Off" } };
    return {
        { "velocity", "Velocity Response", curves },
        { "aftertouch", "Aftertouch Response", curves },
        { "inputGain", "Audio Gate Threshold", { { 0, "High" }, { 1, "Medium" }, { 2, "Low" } } },
        { "lfo", "LFO Key Retrigger", onOff },
        { "arpHold", "Arpeggiator Hold", onOff },
        { "notePriority", "Note Priority", { { 2, "High" }, { 0, "Last" }, { 1, "Low" } } },
        { "legato", "Envelope Legato Mode", onOff },
        { "receiveKnob", "Receive Channel", channels (true) },
        { "transmitKnob", "Transmit Channel", channels (false) },
    };
}

// Returns a reference into the given table, so the table must outlive it; each test keeps it as a
// local. An unknown name throws.
const ControlRow& rowNamed (const std::vector<ControlRow>& table, const juce::String& name)
{
    for (auto& row : table)
        if (name == row.name)
            return row;
    throw std::logic_error ("no control row " + name.toStdString());
}

SettingButton& settingButton (const ControlRow& row, GUIParametersTab& tab)
{
    // A reference dynamic_cast throws std::bad_cast if the control's button is not a
    // SettingButton.
    return dynamic_cast<SettingButton&> (row.button (tab));
}

// The windows on the desktop now, to find the one a right-click opens.
// The tab with the menu over it, as they stand on the screen.
juce::Image tabWithMenu (GUIParametersTab& tab, juce::Component& menu)
{
    // Both rectangles are in screen coordinates; their union gives the sheet's size and origin.
    const auto tabArea = tab.getScreenBounds(), menuArea = menu.getScreenBounds();
    const auto area = tabArea.getUnion (menuArea);
    juce::Image sheet (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFF101012));
    // Each snapshot is drawn at its offset from the union's corner: a tab at (100, 100) and a menu
    // at (300, 250) put the menu at (200, 150) on the sheet.
    g.drawImageAt (tab.createComponentSnapshot (tab.getLocalBounds()), tabArea.getX() - area.getX(), tabArea.getY() - area.getY());
    g.drawImageAt (menu.createComponentSnapshot (menu.getLocalBounds()), menuArea.getX() - area.getX(),
                   menuArea.getY() - area.getY());
    return sheet;
}

// After one gesture: the control holds `expected`, shows it and sent its one
// message; or, for an expected -1, it still holds `start` and sent nothing.
// A control with its focus ring drawn over it is checked by its picture alone.
void expectOutcome (TabRig& rig, const ControlRow& row, int start, int expected, const juce::String& when,
                    bool ringDrawn = false)
{
    auto& tab = rig.tab;
    // For -1 the control must still hold its start value.
    const int value = expected < 0 ? start : expected;
    EXPECT_EQ (row.value (tab), value) << when;
    // The focus ring changes the rendered pixels, so with a ring only the button's image is
    // compared.
    if (ringDrawn)
        EXPECT_TRUE (row.button (tab).getNormalImage() == row.pictureOf (value)) << when;
    else
        expectShows (row.button (tab), row.pictureOf (value), when);
    if (expected < 0)
        EXPECT_TRUE (rig.log.messages.isEmpty()) << when << ": " << rig.log.messages.joinIntoString (", ");
    else
        EXPECT_EQ (rig.log.messages, juce::StringArray (juce::String (row.codeField) + juce::String (expected))) << when;
}
} // namespace

TEST (DirectControl, EachMenuNamesEveryValueInThePanelsOrderAndTicksTheCurrentOne)
{
    TabRig rig;
    const auto table = controlTable();
    for (auto& direct : directTable())
    {
        SCOPED_TRACE (direct.name);
        auto& row = rowNamed (table, direct.name);
        ASSERT_EQ ((int) direct.menu.size(), row.positions);
        // The second menu entry becomes the current value, so the tick is not on the first item.
        const int current = direct.menu[1].value;
        row.set (rig.tab, current);

        auto& button = settingButton (row, rig.tab);
        // The menu is built directly, without showing it, and walked item by item.
        const auto valueMenu = button.createValueMenu();
        juce::PopupMenu::MenuItemIterator items (valueMenu);
        // The first item is a section header carrying the setting's name.
        ASSERT_TRUE (items.next());
        EXPECT_TRUE (items.getItem().isSectionHeader);
        EXPECT_EQ (items.getItem().text, juce::String (direct.settingName));
        for (auto& choice : direct.menu)
        {
            ASSERT_TRUE (items.next()) << "no item for " << choice.name;
            EXPECT_EQ (items.getItem().text, choice.name);
            // Item IDs are value + 1, so value 0 gets ID 1; a JUCE PopupMenu reports 0 when
            // dismissed.
            EXPECT_EQ (items.getItem().itemID, choice.value + 1);
            EXPECT_EQ (items.getItem().isTicked, choice.value == current) << choice.name;
        }
        // No items beyond the listed values.
        EXPECT_FALSE (items.next());

        // For example "Velocity Response: Curve 2".
        EXPECT_EQ (button.getTooltip(), juce::String (direct.settingName) + ": " + direct.menu[1].name);
        if (row.setterTakesAnyInteger)
        {
            // 40 is beyond every row's positions, so the tooltip reports the number itself.
            row.set (rig.tab, 40);
            EXPECT_EQ (button.getTooltip(), juce::String (direct.settingName) + ": unknown value 40");
        }
    }
    pump();
    EXPECT_TRUE (rig.log.messages.isEmpty());
}

TEST (DirectControl, ARightClickOpensTheMenuAndAChoiceSendsOneMessage)
{
    struct Case
    {
        const char* row;
        int start;
        juce::String choice;
        int expected; // -1: no message (the value it holds already)
    };
    // The receive knob from All chooses channel 5 (value 4); note priority from Last chooses High
    // (2); velocity at 1 chooses the value it already holds and must send nothing.
    const Case cases[] = { { "receiveKnob", 16, "Channel 5", 4 },
                           { "notePriority", 0, "High", 2 },
                           { "velocity", 1, "Curve 2", -1 } };
    const auto table = controlTable();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        TabRig rig;
        auto& row = rowNamed (table, c.row);
        row.set (rig.tab, c.start);
        auto& button = settingButton (row, rig.tab);
        // The desktop's windows before the click, so the menu's window can be told apart
        // afterwards.
        const auto before = desktopWindows();

        Mouse::rightClick (button);
        juce::Component* menu = nullptr;
        ASSERT_TRUE (Mouse::pumpUntil (rig.tab, [&] { return (menu = windowOpenedSince (before)) != nullptr; }, 5000))
            << "no menu";
        pump (300); // the menu takes no click in its first moments
        saveImage (tabWithMenu (rig.tab, *menu), outputFolder ("controls").getChildFile (juce::String ("value-menu-") + c.row + ".png"));
        EXPECT_TRUE (rig.log.messages.isEmpty()) << "a right-click is no step";
        EXPECT_EQ (row.value (rig.tab), c.start);

        // the menu's items are its children in order, the setting's name first
        int index = -1;
        const auto valueMenu = button.createValueMenu();
        juce::PopupMenu::MenuItemIterator items (valueMenu);
        for (int i = 0; items.next(); ++i)
            if (items.getItem().text == c.choice)
                index = i;
        ASSERT_GT (index, 0);
        ASSERT_GT (menu->getNumChildComponents(), index);
        Mouse::click (*menu->getChildComponent (index));
        // The menu window must close after the choice before the outcome is checked.
        ASSERT_TRUE (Mouse::pumpUntil (rig.tab, [&] { return windowOpenedSince (before) == nullptr; }, 5000))
            << "the menu stays up";
        pump (60);
        expectOutcome (rig, row, c.start, c.expected, "after the choice");
    }
}

TEST (DirectControl, TheWheelTurnsAKnobOnePositionPerNotchAndStopsAtTheEnds)
{
    struct Case
    {
        const char* row;
        int start;
        bool up;
        int expected; // -1: nothing moves, nothing is sent
    };
    // The wheel follows the knob's turn, where All (16) lies counter-clockwise of channel 1 (0):
    // down from 0 reaches 16, up from 16 reaches 0; down from 16 and up from 15 are the ends.
    const Case cases[] = {
        { "receiveKnob", 4, true, 5 },   { "receiveKnob", 4, false, 3 },  { "receiveKnob", 0, false, 16 },
        { "receiveKnob", 16, true, 0 },  { "receiveKnob", 16, false, -1 }, { "receiveKnob", 15, true, -1 },
        { "transmitKnob", 7, true, 8 },  { "transmitKnob", 0, false, -1 }, { "transmitKnob", 15, true, -1 },
        { "velocity", 1, true, -1 }, // switches take no wheel
    };
    const auto table = controlTable();
    // One rig serves every case; the log is cleared before each notch.
    TabRig rig;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.row) + " from " + juce::String (c.start) + (c.up ? " up" : " down"));
        auto& row = rowNamed (table, c.row);
        row.set (rig.tab, c.start);
        rig.log.messages.clear();
        Mouse::turnWheel (row.button (rig.tab), c.up);
        pump (60);
        expectOutcome (rig, row, c.start, c.expected, "after the notch");
    }
}

TEST (DirectControl, AVerticalDragTurnsAKnobAndSendsOnlyWhereItEnds)
{
    struct Case
    {
        const char* what;
        const char* row;
        int start;
        std::vector<int> moves; // pixels from the press, upwards positive
        int expected;           // -1: no message, the start value kept
    };
    const int step = SettingButton::dragPixelsPerStep;
    // With step pixels per position, 3 * step + 2 up moves the receive knob three places, 4 to 7.
    // Twenty steps down from 2 pass 1 and 0 and stop at All (16). Thirty up from 13 stop at 15.
    // Ending one pixel above the press is less than a step, so 6 stays.
    const Case cases[] = {
        { "three steps up", "receiveKnob", 4, { 5, 12, 3 * step + 2 }, 7 },
        { "down past the end", "receiveKnob", 2, { -10, -step * 20 }, 16 },
        { "up past the end", "transmitKnob", 13, { step * 30 }, 15 },
        { "up and back", "transmitKnob", 6, { 2 * step + 1, 1 }, -1 },
    };
    const auto table = controlTable();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TabRig rig;
        auto& row = rowNamed (table, c.row);
        row.set (rig.tab, c.start);
        auto& button = row.button (rig.tab);
        const auto from = button.getScreenBounds().getCentre();
        Mouse::press (button, from);
        for (int dy : c.moves)
        {
            // Upwards is positive in the cases, and screen y grows downwards, hence -dy.
            Mouse::dragTo (button, from.translated (0, -dy));
            pump (20);
            EXPECT_TRUE (rig.log.messages.isEmpty()) << "nothing is sent before the release";
        }
        // The picture follows the drag before the release, though no message has been sent yet.
        if (c.expected >= 0)
            expectShows (button, row.pictureOf (c.expected), "while dragging");
        // Released where the last move ended, so the final position decides the value.
        Mouse::release (button, from.translated (0, -c.moves.back()));
        pump (60);
        Mouse::leave (rig.tab);
        expectOutcome (rig, row, c.start, c.expected, "after the release");
    }
}

TEST (DirectControl, ArrowKeysStepTheFocusedControlBothWaysAndTheRingShowsWhichOne)
{
    struct Press
    {
        unsigned long key;
        int expected; // -1: no message, the value kept
    };
    struct Case
    {
        const char* row;
        int start;
        std::vector<Press> presses;
    };
    // Left acts as Down and Right as Up: velocity goes 2, 1, 0, stops at the top, then Down gives
    // 1, Left 2, Left stops, Right 1.
    const Case cases[] = {
        // velocity: value 2 at the bottom, 0 at the top
        { "velocity", 2, { { XK_Up, 1 }, { XK_Up, 0 }, { XK_Up, -1 }, { XK_Down, 1 }, { XK_Left, 2 }, { XK_Left, -1 }, { XK_Right, 1 } } },
        // note priority: Low (1) at the bottom, Last (0), High (2) at the top
        { "notePriority", 1, { { XK_Up, 0 }, { XK_Up, 2 }, { XK_Down, 0 } } },
        // the receive knob: All (16) counter-clockwise of channel 1 (0)
        { "receiveKnob", 0, { { XK_Down, 16 }, { XK_Down, -1 }, { XK_Right, 0 }, { XK_Up, 1 } } },
    };
    const auto table = controlTable();
    TabRig rig;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        auto& row = rowNamed (table, c.row);
        auto& button = settingButton (row, rig.tab);
        row.set (rig.tab, c.start);
        button.grabKeyboardFocus();
        // Focus can arrive asynchronously, so the test waits for it before pressing keys.
        ASSERT_TRUE (Mouse::pumpUntil (rig.tab, [&] { return button.hasKeyboardFocus (false); }, 5000));
        // Tracks the held value so that a key at an end is checked against it.
        int value = c.start;
        for (auto& press : c.presses)
        {
            rig.log.messages.clear();
            Keyboard::tap (button, press.key);
            pump (30);
            // The focused button draws its ring, so only its image is compared.
            expectOutcome (rig, row, value, press.expected, "after a key", true);
            if (press.expected >= 0)
                value = press.expected;
        }
        EXPECT_TRUE (button.isShowingFocusRing()) << "keys were used: the ring shows";
    }

    // Tab moves the focus to another control, which shows its ring at once.
    auto& last = settingButton (rowNamed (table, "receiveKnob"), rig.tab);
    Keyboard::tap (last, XK_Tab);
    // After Tab, the newly focused component must be another SettingButton.
    auto* focused = dynamic_cast<SettingButton*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (focused, nullptr) << "the focus went to a setting control";
    EXPECT_NE (focused, &last);
    EXPECT_TRUE (focused->isShowingFocusRing());
    EXPECT_FALSE (last.isShowingFocusRing());
    saveImage (rig.tab.createComponentSnapshot (rig.tab.getLocalBounds()),
               outputFolder ("controls").getChildFile ("focus-ring.png"));
}

TEST (DirectControl, DisabledControlsLookDimmedAndTakeNothing)
{
    TabRig rig;
    const auto table = controlTable();
    std::map<juce::String, const char*> settingNames;
    for (auto& direct : directTable())
        settingNames[direct.name] = direct.settingName;
    // Not connected: every control is expected to be disabled.
    rig.tab.setEditing (GUIParametersTab::Editing::notConnected);
    pump (60);
    saveImage (rig.tab.createComponentSnapshot (rig.tab.getLocalBounds()),
               outputFolder ("controls").getChildFile ("disabled-tab.png"));

    for (auto& row : table)
    {
        SCOPED_TRACE (row.name);
        auto& button = settingButton (row, rig.tab);
        ASSERT_FALSE (button.isEnabled());

        // the picture in place, darkened; not the library's faded ghost
        const auto picture = button.getNormalImage();
        juce::Image expected (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        {
            juce::Graphics g (expected);
            const auto area = button.getLocalBounds().toFloat();
            // The expected look: the picture drawn once, then its alpha shape filled with the
            // disabled tint over it.
            g.drawImage (picture, area, juce::RectanglePlacement::centred, false);
            g.setColour (SettingButton::disabledTint());
            g.drawImage (picture, area, juce::RectanglePlacement::centred, true);
        }
        const auto shown = render (button);
        EXPECT_LE (maxPixelDifference (shown, expected), 2);
        // At least 60 of difference from the plain picture, so the dimming is visible.
        EXPECT_GT (maxPixelDifference (shown, picture), 60) << "it must look different from an enabled control";
        // The tooltip holds only the setting's name, with no value.
        EXPECT_EQ (button.getTooltip(), juce::String (settingNames[row.name])) << "a name, no value it does not know";

        // nothing moves it: right-click, wheel, keys
        const auto before = desktopWindows();
        const auto value = row.value (rig.tab);
        Mouse::rightClick (button);
        Mouse::turnWheel (button, true);
        button.grabKeyboardFocus();
        pump (100);
        EXPECT_EQ (windowOpenedSince (before), nullptr) << "no menu";
        // A disabled control must not take keyboard focus, so no arrow key can reach it.
        EXPECT_FALSE (button.hasKeyboardFocus (false));
        EXPECT_EQ (row.value (rig.tab), value);
    }
    Mouse::leave (rig.tab);
    pump (60);
    // After all the gestures on every disabled control, no message may have been sent.
    EXPECT_TRUE (rig.log.messages.isEmpty()) << rig.log.messages.joinIntoString (", ");
}
