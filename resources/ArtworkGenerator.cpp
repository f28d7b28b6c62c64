// Draws every picture of Quarzwell Connection with juce::Graphics and writes
// them as PNG (controls, with alpha) and baseline JPEG (panel pictures) into
// the folder given on the command line. The build embeds the files as binary
// data (target quarzwell_artwork). Nothing here comes from any existing
// product: the panel, the switches, the knobs, the lamp and the buttons are
// all drawn from shapes and the DejaVu Sans font (Debian's fonts-dejavu-core).
//
//   quarzwell_artwork_generator OUTPUT_FOLDER FONT_FOLDER [ICON_FOLDER]
//
// With ICON_FOLDER it also draws the program's icon for the desktop, one PNG
// for each size of the hicolor theme (icon-16.png ... icon-256.png); those
// are installed, not embedded.
//
// The geometry of the panel pictures follows the control bounds of the
// parameters, firmware and presets tabs, so that every
// printed label sits beside the control that it names.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

using namespace juce;

namespace
{
//==============================================================================
// Colours: one light (from the top left), one ink, one accent.
namespace Palette
{
    // Top and bottom colours of the vertical gradient that drawPanelBackground lays under the
    // grain. drawAppIcon reuses them for its plate, with the top colour brightened.
    const Colour panelTop    { 0xFF2C2E33 };
    const Colour panelBottom { 0xFF1D1E22 };
    const Colour ink         { 0xFFEEE9DD };   // screen-printed labels
    const Colour inkDim      { 0xFFA9A59C };   // secondary print
    const Colour frame       { 0xFF77746D };   // section frames
    const Colour accent      { 0xFFE9A23B };   // section titles, brand
    // Light and dark ends of the vertical gradient on the slide-switch cap. drawAppIcon also uses
    // the light end for its knob pointer.
    const Colour capLight    { 0xFFF0EEE8 };
    const Colour capDark     { 0xFFA5A29B };
}

// The two faces behind font(). They stay null until loadFonts has run, so main must load them
// before it draws anything with text.
Typeface::Ptr regularFace, boldFace;

// Builds a Font from the bold or regular face at the given height, with extra kerning as a factor
// of the height and a horizontal squeeze. For example, font (9.5f, false, 0.0f, 0.92f) is the
// regular face with every glyph 8% narrower, as used for the knob scale numbers.
Font font (float height, bool bold = false, float kerning = 0.0f, float horizontalScale = 1.0f)
{
    Font f (bold ? boldFace : regularFace);
    f.setHeight (height);
    f.setExtraKerningFactor (kerning);
    f.setHorizontalScale (horizontalScale);
    return f;
}

// Loads the regular and bold DejaVu Sans faces from the given folder into the two globals. It
// returns true only when both load.
bool loadFonts (const File& folder)
{
    auto load = [&folder] (const char* name) -> Typeface::Ptr
    {
        // Each file's bytes go into a block held by this function-static array, so the data lives
        // until the program ends and is not freed when the lambda returns.
        static OwnedArray<MemoryBlock> keep;
        auto* data = keep.add (new MemoryBlock());
        // A missing file and an empty file are both treated as failure. The path goes to stderr
        // and the face stays null.
        if (! folder.getChildFile (name).loadFileAsData (*data) || data->getSize() == 0)
        {
            std::fprintf (stderr, "artwork: cannot read font %s\n",
                          folder.getChildFile (name).getFullPathName().toRawUTF8());
            return nullptr;
        }
        return Typeface::createSystemTypefaceFor (data->getData(), data->getSize());
    };
    regularFace = load ("DejaVuSans.ttf");
    boldFace = load ("DejaVuSans-Bold.ttf");
    // One missing face is enough to fail, and main then exits with 1 before writing any picture.
    return regularFace != nullptr && boldFace != nullptr;
}

//==============================================================================
// Small drawing helpers
void softShadow (Graphics& g, Rectangle<float> r, float corner, float spread, float alpha)
{
    // a blurred shadow made of stacked, growing, faint rounded rectangles
    const int steps = 6;
    // Draws the six layers from the widest to the narrowest, each in black at alpha / steps. Near
    // the rectangle all six overlap, so the shadow is darkest there and fades to a single layer at
    // the outer edge. For example, alpha 0.55 gives 0.092 per layer, and six stacked layers reach
    // about 0.44 opacity.
    for (int i = steps; i >= 1; --i)
    {
        // The growth runs from spread / steps up to the full spread. The corner radius grows by
        // the same amount, so every layer keeps a constant offset from the rectangle.
        auto grow = spread * (float) i / (float) steps;
        g.setColour (Colours::black.withAlpha (alpha / (float) steps));
        g.fillRoundedRectangle (r.expanded (grow), corner + grow);
    }
}

// The round counterpart of softShadow, with eight rings. The radii run from radius + spread / 8 up
// to radius + spread, each ring in black at alpha / 8.
void softEllipseShadow (Graphics& g, Point<float> centre, float radius, float spread, float alpha)
{
    const int steps = 8;
    for (int i = steps; i >= 1; --i)
    {
        auto rr = radius + spread * (float) i / (float) steps;
        g.setColour (Colours::black.withAlpha (alpha / (float) steps));
        g.fillEllipse (centre.x - rr, centre.y - rr, rr * 2.0f, rr * 2.0f);
    }
}

// Brushed, anodised aluminium: a vertical gradient with fine horizontal grain.
void drawPanelBackground (Image& image)
{
    // This first Graphics only paints the base gradient. The grain below then edits the pixels
    // directly, and each panel function opens its own Graphics for the artwork after this returns.
    Graphics g (image);
    auto bounds = image.getBounds().toFloat();
    g.setGradientFill (ColourGradient (Palette::panelTop, 0.0f, 0.0f,
                                       Palette::panelBottom, 0.0f, bounds.getHeight(), false));
    g.fillAll();

    // A fixed seed makes every run produce the same grain, so the generated JPEGs do not change
    // between builds unless the drawing does.
    Random random (0x51A2);
    Image::BitmapData pixels (image, Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Each row gets one random brightness offset in [-1.5, 1.5). This gives the fine
        // horizontal lines of brushed metal.
        float rowShade = (random.nextFloat() - 0.5f) * 3.0f;
        float streak = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // A running sum that keeps 96% of its value at each pixel and adds a random step in
            // [-0.45, 0.45). It drifts slowly along the row and forms faint streaks that are
            // longer than one pixel.
            streak = streak * 0.96f + (random.nextFloat() - 0.5f) * 0.9f;
            // The row shade, the streak and a per-pixel jitter in [-1, 1) are added and rounded to
            // a whole step. Typical changes are only a few levels out of 255.
            auto delta = (int) std::lround (rowShade + streak + (random.nextFloat() - 0.5f) * 2.0f);
            auto c = pixels.getPixelColour (x, y);
            // The same change is applied to all three channels, clamped to 0..255, so the grain
            // changes brightness without shifting the hue.
            auto adjust = [delta] (uint8 v) { return (uint8) jlimit (0, 255, (int) v + delta); };
            // Alpha is written as 255 because the panel pictures are opaque RGB images.
            pixels.setPixelColour (x, y, Colour (adjust (c.getRed()), adjust (c.getGreen()),
                                                 adjust (c.getBlue()), (uint8) 255));
        }
    }
}

// A 5 px round screw head with a diagonal metal gradient and a dark rim. The angle turns the cross
// slot, so each corner screw can look set at a different angle.
void drawScrew (Graphics& g, Point<float> c, float angle)
{
    const float r = 5.0f;
    // The shadow is moved 0.6 px right and 1 px down, which matches a light from the top left.
    softEllipseShadow (g, c.translated (0.6f, 1.0f), r, 1.5f, 0.6f);
    g.setGradientFill (ColourGradient (Colour (0xFFD8D8D4), c.x - r, c.y - r,
                                       Colour (0xFF55575B), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
    g.setColour (Colour (0xFF1A1A1C));
    g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, 0.8f);
    // cross-head recess
    for (float a : { angle, angle + MathConstants<float>::halfPi })
    {
        // One slot of the cross, 6.4 px long through the centre at angle a. The loop draws a
        // second slot a quarter turn later.
        Line<float> slot (c.x - std::cos (a) * 3.2f, c.y - std::sin (a) * 3.2f,
                          c.x + std::cos (a) * 3.2f, c.y + std::sin (a) * 3.2f);
        g.setColour (Colour (0xFF222326));
        g.drawLine (slot, 1.4f);
    }
}

// Places one screw in each corner. The bottom pair sits 14 px above visibleHeight rather than the
// image height. With width 795 and visibleHeight 403 the screws land at x 13 and 779, and at y 13
// and 389.
void drawCornerScrews (Graphics& g, int width, int visibleHeight)
{
    drawScrew (g, { 13.0f, 13.0f }, 0.35f);
    drawScrew (g, { (float) width - 16.0f, 13.0f }, 1.1f);
    drawScrew (g, { 13.0f, (float) visibleHeight - 14.0f }, 0.8f);
    drawScrew (g, { (float) width - 16.0f, (float) visibleHeight - 14.0f }, 0.1f);
}

// Brand wordmark in the header strip
void drawHeader (Graphics& g, int width, const String& rightText)
{
    // a hair-line separating the header from the working area
    g.setColour (Colours::black.withAlpha (0.55f));
    // A dark line at y 42 over a faint light line at y 43. The pair reads as an engraved groove
    // lit from above.
    g.fillRect (0.0f, 42.0f, (float) width, 1.0f);
    g.setColour (Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, 43.0f, (float) width, 1.0f);

    // the logo: a quartz crystal (a hexagon with a facet) beside the name
    Path crystal;
    // Centre of the crystal logo. Its hexagon has a radius of 10 px around (38, 22).
    Point<float> c (38.0f, 22.0f);
    for (int i = 0; i < 6; ++i)
    {
        // The angle starts at -90°, so the first vertex is the top point (38, 12). The vertices
        // then step 60° clockwise.
        auto a = MathConstants<float>::pi / 3.0f * (float) i - MathConstants<float>::halfPi;
        Point<float> p (c.x + std::cos (a) * 10.0f, c.y + std::sin (a) * 10.0f);
        if (i == 0) crystal.startNewSubPath (p); else crystal.lineTo (p);
    }
    crystal.closeSubPath();
    g.setColour (Palette::accent);
    g.strokePath (crystal, PathStrokeType (2.0f, PathStrokeType::curved));
    Path facet;
    // The facet runs from the top vertex down to just below the centre. From there it splits to
    // the two lower side vertices: 8.66 and 5 are the x and y offsets of a radius-10 vertex at 30°
    // below the horizontal.
    facet.startNewSubPath (c.x, c.y - 10.0f);
    facet.lineTo (c.x, c.y + 2.0f);
    facet.lineTo (c.x - 8.66f, c.y + 5.0f);
    facet.startNewSubPath (c.x, c.y + 2.0f);
    facet.lineTo (c.x + 8.66f, c.y + 5.0f);
    g.strokePath (facet, PathStrokeType (1.3f));

    g.setColour (Palette::ink);
    g.setFont (font (22.0f, true, 0.16f));
    g.drawText ("QUARZWELL", Rectangle<float> (56.0f, 9.0f, 200.0f, 26.0f), Justification::centredLeft, false);
    // The name's width is measured with the same font it was drawn with. That way the subtitle
    // always starts 12 px after the wordmark, whatever the glyph widths are.
    auto nameWidth = font (22.0f, true, 0.16f).getStringWidthFloat ("QUARZWELL");
    g.setColour (Palette::inkDim);
    g.setFont (font (10.5f, false, 0.22f));
    g.drawText ("ANALOGUE SYNTHESIZER", Rectangle<float> (56.0f + nameWidth + 12.0f, 14.0f, 220.0f, 18.0f),
                Justification::centredLeft, false);

    g.setColour (Palette::inkDim);
    g.setFont (font (10.5f, false, 0.22f));
    // The right text is right-aligned in a 290 px box that ends 40 px before the right edge. At
    // width 795 that edge is x 755.
    g.drawText (rightText, Rectangle<float> ((float) width - 330.0f, 14.0f, 290.0f, 18.0f),
                Justification::centredRight, false);
}

// A section frame whose title breaks the top line, as printed on instrument panels.
void drawSection (Graphics& g, Rectangle<float> r, const String& title, bool centredTitle = false)
{
    // Takes the title's font and width first, because the gap in the frame and the title box are
    // both sized from them.
    auto titleFont = font (11.0f, true, 0.14f);
    auto titleWidth = titleFont.getStringWidthFloat (title);
    // A centred title is placed so that its middle sits on the frame's centre. Otherwise it starts
    // 16 px in from the left end of the top line.
    float titleX = centredTitle ? r.getCentreX() - titleWidth * 0.5f : r.getX() + 16.0f;
    const float gap = 7.0f;

    Path frame;
    frame.addRoundedRectangle (r, 7.0f);

    // engraved look: a dark line with a faint light line below/right of it
    {
        Graphics::ScopedSaveState save (g);
        // Cuts a 16 px high hole out of the clip around the title, 7 px wider on each side. Both
        // frame strokes then stop short of the text. The save-state scope restores the clip before
        // the title is drawn.
        g.excludeClipRegion (Rectangle<float> (titleX - gap, r.getY() - 8.0f, titleWidth + gap * 2.0f, 16.0f)
                                 .getSmallestIntegerContainer());
        g.setColour (Colours::white.withAlpha (0.06f));
        // The faint light line goes down first, 0.8 px below and right. The darker frame line then
        // covers most of it, leaving a thin lit edge.
        g.strokePath (frame, PathStrokeType (1.0f), AffineTransform::translation (0.8f, 0.8f));
        g.setColour (Palette::frame);
        g.strokePath (frame, PathStrokeType (1.2f));
    }

    g.setColour (Palette::accent);
    g.setFont (titleFont);
    // The title box is centred on the top edge of the frame (from y - 8 to y + 8), so the text
    // sits exactly in the gap that was cut.
    g.drawText (title, Rectangle<float> (titleX, r.getY() - 8.0f, titleWidth + 4.0f, 16.0f),
                Justification::centredLeft, false);
}

// Draws one centred caption line per entry, each in a 140 px wide box around centreX. Lines are
// height + 1.5 px apart, so at the default height of 11 they start at top, top + 12.5, and so on.
void drawCaption (Graphics& g, float centreX, float top, const StringArray& lines, float height = 11.0f)
{
    g.setColour (Palette::ink);
    g.setFont (font (height, false, 0.03f));
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], Rectangle<float> (centreX - 70.0f, top + (height + 1.5f) * (float) i, 140.0f, height + 2.0f),
                    Justification::centred, false);
}

// Switch-cap geometry shared by the switch artwork and the panel labels:
// within the 29 x 65 picture the cap centre is at y = 15, 32.5 or 50.
constexpr float switchCapY[3] = { 15.0f, 32.5f, 50.0f };

// A label beside a switch position: a short tick from the switch, then the text.
void drawPositionLabel (Graphics& g, Rectangle<float> switchBounds, int position, const String& text)
{
    // The position must be 0, 1 or 2, because it indexes switchCapY. For a switch at y 106, the
    // labels line up with the cap centres at 121, 138.5 and 156.
    auto y = switchBounds.getY() + switchCapY[position];
    auto x = switchBounds.getRight() + 3.0f;
    g.setColour (Palette::ink.withAlpha (0.75f));
    // A 6 px tick starts 3 px right of the switch. The text follows 9 px after the switch edge.
    g.fillRect (x, y - 0.6f, 6.0f, 1.2f);
    g.setColour (Palette::ink);
    g.setFont (font (11.0f));
    g.drawText (text, Rectangle<float> (x + 9.0f, y - 7.0f, 70.0f, 14.0f), Justification::centredLeft, false);
}

// Response-curve symbols: 0 logarithmic (rises early), 1 linear, 2 exponential (rises late)
void drawCurveSymbol (Graphics& g, Rectangle<float> switchBounds, int position, int curve)
{
    // The same placement and tick as drawPositionLabel. A 17 x 13 graph takes the place of text.
    auto y = switchBounds.getY() + switchCapY[position];
    auto x = switchBounds.getRight() + 3.0f;
    g.setColour (Palette::ink.withAlpha (0.75f));
    g.fillRect (x, y - 0.6f, 6.0f, 1.2f);

    Rectangle<float> box (x + 10.0f, y - 6.5f, 17.0f, 13.0f);
    Path axes;
    axes.startNewSubPath (box.getX(), box.getY());
    axes.lineTo (box.getX(), box.getBottom());
    axes.lineTo (box.getRight(), box.getBottom());
    g.setColour (Palette::inkDim);
    g.strokePath (axes, PathStrokeType (1.0f));

    Path curvePath;
    const int n = 24;
    for (int i = 0; i <= n; ++i)
    {
        float t = (float) i / (float) n;
        // t runs from 0 to 1 in 24 steps. Curve 0 is 1 - (1 - t)³ and curve 2 is t³, so at t = 0.5
        // the values are 0.875, 0.5 and 0.125 for curves 0, 1 and 2.
        float v = curve == 0 ? 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t)
                : curve == 1 ? t
                             : t * t * t;
        // Maps t across the box from 1 px right of the vertical axis to the right edge. It maps v
        // from 1 px above the bottom axis upward by the box height less 1.5 px, so the curve never
        // overlaps either axis line.
        Point<float> p (box.getX() + 1.0f + t * (box.getWidth() - 1.0f),
                        box.getBottom() - 1.0f - v * (box.getHeight() - 1.5f));
        if (i == 0) curvePath.startNewSubPath (p); else curvePath.lineTo (p);
    }
    g.setColour (Palette::ink);
    g.strokePath (curvePath, PathStrokeType (1.5f, PathStrokeType::curved, PathStrokeType::rounded));
}

// Knob geometry shared by the knob artwork and the panel scales:
// 17 steps of 18.75 degrees from -150 (7 o'clock) to +150 (5 o'clock).
float knobAngle (int position) { return degreesToRadians (-150.0f + 18.75f * (float) position); }

void drawKnobScale (Graphics& g, Point<float> centre, bool withAll)
{
    // Walks all 17 knob positions with the same angles as the knob pictures, so each number sits
    // where the pointer of the matching knobPos picture points.
    for (int k = 0; k <= 16; ++k)
    {
        auto a = knobAngle (k);
        // The direction (sin a, -cos a) points straight up at angle 0 and turns clockwise on
        // screen, because y grows downward. Position 8 is therefore 12 o'clock.
        auto dir = Point<float> (std::sin (a), -std::cos (a));
        // Ticks at 1 and 16, and at 0 when shown, are major: brighter, longer (39.5 instead of 38
        // px) and thicker. The ticks in between are minor.
        bool major = (k == 1 || k == 16 || (k == 0 && withAll));
        // Without withAll, position 0 gets neither a tick nor a label. The scale then shows only
        // 1..16, while the receive knob also shows All at 7 o'clock.
        if (k == 0 && ! withAll)
            continue;
        g.setColour (Palette::ink.withAlpha (major ? 0.95f : 0.6f));
        g.drawLine (Line<float> (centre + dir * 34.0f, centre + dir * (major ? 39.5f : 38.0f)), major ? 1.6f : 1.1f);

        String text = k == 0 ? String ("All") : String (k);
        // Labels are centred 46.5 px from the knob centre, and All 1 px further out, in a 24 x 12
        // box around that point.
        auto labelCentre = centre + dir * (k == 0 ? 47.5f : 46.5f);
        g.setColour (Palette::ink);
        g.setFont (font (k == 0 ? 9.5f : 9.5f, k == 0, 0.0f, 0.92f));
        g.drawText (text, Rectangle<float> (labelCentre.x - 12.0f, labelCentre.y - 6.0f, 24.0f, 12.0f),
                    Justification::centred, false);
    }
}

//==============================================================================
// The parameters tab: control bounds in the tab's coordinates
namespace ParametersLayout
{
    // Each switch rectangle is 29 x 65, the size of the switch pictures. drawSwitchWell and the
    // position labels place everything from these edges.
    const Rectangle<float> inputGain    { 280.0f, 106.0f, 29.0f, 65.0f };
    const Rectangle<float> lfo          { 439.0f, 106.0f, 29.0f, 65.0f };
    // The sums add an offset inside a frame to that frame's corner. For example, 381 + 152 and 98
    // + 9 give the top left (533, 107).
    const Rectangle<float> legato       { 381.0f + 152.0f, 98.0f + 9.0f, 29.0f, 65.0f };
    const Rectangle<float> arpHold      { 644.0f, 106.0f, 29.0f, 65.0f };
    const Rectangle<float> notePriority { 381.0f + 58.0f, 98.0f + 129.0f, 29.0f, 65.0f };
    const Rectangle<float> velocity     { 533.0f, 225.0f, 29.0f, 65.0f };
    const Rectangle<float> aftertouch   { 644.0f, 225.0f, 29.0f, 65.0f };
    // A corner plus half of the 66 x 65 knob picture. The transmit knob's centre is (155, 269.5)
    // and the receive knob's is (281, 268.5). drawKnobWell and drawKnobScale centre on these
    // points.
    const Point<float> transmitKnob { 80.0f + 42.0f + 33.0f, 220.0f + 17.0f + 32.5f };
    const Point<float> receiveKnob  { 80.0f + 168.0f + 33.0f, 220.0f + 16.0f + 32.5f };
}

// The switches' recess in the panel: a dark shadow around where the switch plate sits
void drawSwitchWell (Graphics& g, Rectangle<float> r)
{
    // The shadow is the switch rectangle moved 0.5 px right and 1.5 px down and grown by up to 2.5
    // px. It shows around the switch picture mostly on its lower right.
    softShadow (g, r.translated (0.5f, 1.5f), 4.0f, 2.5f, 0.55f);
}

void drawKnobWell (Graphics& g, Point<float> c)
{
    // A ring shadow of radius 29 to 33 px, moved down and right. It shows as a dark halo outside
    // the knob picture's 29 px skirt.
    softEllipseShadow (g, c.translated (0.8f, 2.0f), 29.0f, 4.0f, 0.45f);
}

// A decorative 6.35 mm jack socket: the audio input of the instrument
void drawJack (Graphics& g, Point<float> c)
{
    // A hexagonal nut of radius 15, a threaded sleeve of radius 9.5 and a black hole of radius 5,
    // drawn in that order so each covers the previous one.
    softEllipseShadow (g, c.translated (0.6f, 1.4f), 15.0f, 3.0f, 0.6f);
    // hexagonal nut
    Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // Vertices start at angle 0, so the nut has a point at its right and left and flat top and
        // bottom edges.
        auto a = MathConstants<float>::pi / 3.0f * (float) i;
        Point<float> p (c.x + std::cos (a) * 15.0f, c.y + std::sin (a) * 15.0f);
        if (i == 0) nut.startNewSubPath (p); else nut.lineTo (p);
    }
    nut.closeSubPath();
    g.setGradientFill (ColourGradient (Colour (0xFFD9D9D6), c.x - 12.0f, c.y - 12.0f,
                                       Colour (0xFF5F6166), c.x + 12.0f, c.y + 12.0f, false));
    g.fillPath (nut);
    g.setColour (Colour (0xFF202124));
    g.strokePath (nut, PathStrokeType (0.9f));
    // threaded sleeve and hole
    g.setGradientFill (ColourGradient (Colour (0xFF8E9095), c.x, c.y - 9.0f, Colour (0xFF3B3C40), c.x, c.y + 9.0f, false));
    g.fillEllipse (c.x - 9.5f, c.y - 9.5f, 19.0f, 19.0f);
    g.setColour (Colour (0xFF0A0A0B));
    g.fillEllipse (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f);
    g.setColour (Colours::white.withAlpha (0.25f));
    g.drawEllipse (c.x - 9.5f, c.y - 9.5f, 19.0f, 19.0f, 0.8f);
}

// A decorative USB-B socket: the instrument's MIDI connection to the computer
void drawUsbSocket (Graphics& g, Point<float> c)
{
    Rectangle<float> housing (c.x - 11.0f, c.y - 10.0f, 22.0f, 20.0f);
    softShadow (g, housing.translated (0.5f, 1.2f), 2.5f, 2.5f, 0.6f);
    // The housing gradient runs from light at the top left to dark at the bottom right, the same
    // light direction as the screws and shadows.
    g.setGradientFill (ColourGradient (Colour (0xFFD5D6D8), housing.getX(), housing.getY(),
                                       Colour (0xFF606267), housing.getRight(), housing.getBottom(), false));
    g.fillRoundedRectangle (housing, 2.0f);
    g.setColour (Colour (0xFF1C1D20));
    g.drawRoundedRectangle (housing, 2.0f, 0.9f);

    // the B-shaped opening: a square with its two upper corners cut
    Path opening;
    // The opening is 14 x 13. The path cuts 3 px off each upper corner and keeps the lower corners
    // square.
    Rectangle<float> o (c.x - 7.0f, c.y - 6.5f, 14.0f, 13.0f);
    opening.startNewSubPath (o.getX() + 3.0f, o.getY());
    opening.lineTo (o.getRight() - 3.0f, o.getY());
    opening.lineTo (o.getRight(), o.getY() + 3.0f);
    opening.lineTo (o.getRight(), o.getBottom());
    opening.lineTo (o.getX(), o.getBottom());
    opening.lineTo (o.getX(), o.getY() + 3.0f);
    opening.closeSubPath();
    g.setColour (Colour (0xFF08080A));
    g.fillPath (opening);
    // the tongue inside
    g.setColour (Colour (0xFFE4E1D8));
    // A light 7 x 6.5 tongue with a darker 1 px line at its lower edge.
    g.fillRect (c.x - 3.5f, c.y - 3.0f, 7.0f, 6.5f);
    g.setColour (Colour (0xFF8A877F));
    g.fillRect (c.x - 3.5f, c.y + 2.5f, 7.0f, 1.0f);
}

Image drawParametersPanel()
{
    // An opaque 795 x 420 RGB image. drawPanelBackground fills every pixel before anything else is
    // drawn.
    Image image (Image::RGB, 795, 420, true);
    drawPanelBackground (image);
    // Opened only after drawPanelBackground has returned, because that function edits pixels
    // directly. Everything drawn through this Graphics lands on top of the grain.
    Graphics g (image);
    using namespace ParametersLayout;

    drawHeader (g, 795, "GLOBAL SETTINGS");
    // The bottom screws use 403, not the full 420 px height, so they sit 14 px above that line at
    // y 389.
    drawCornerScrews (g, 795, 403);

    // four sections
    drawSection (g, { 24.0f, 62.0f, 348.0f, 138.0f }, "AUDIO INPUT");
    drawSection (g, { 24.0f, 212.0f, 348.0f, 140.0f }, "MIDI CHANNEL SELECT");
    drawSection (g, { 386.0f, 62.0f, 382.0f, 138.0f }, "MODULE PARAMETERS");
    drawSection (g, { 386.0f, 212.0f, 382.0f, 140.0f }, "KEYBOARD PARAMETERS");

    // AUDIO INPUT: the input socket, a signal line to the gate switch, the switch
    Point<float> jack (150.0f, 131.0f);
    drawJack (g, jack);
    drawCaption (g, jack.x, 156.0f, { "Ext. Audio In" });
    {
        g.setColour (Palette::inkDim.withAlpha (0.7f));
        float y = jack.y;
        // The signal line starts 22 px right of the jack centre, clear of the nut's radius of 15.
        // It ends 32 px before the switch, at x 248, where a 7 px arrowhead points to x 255.
        g.drawLine (jack.x + 22.0f, y, inputGain.getX() - 32.0f, y, 1.0f);
        Path arrow;
        arrow.addTriangle (inputGain.getX() - 32.0f, y - 3.5f, inputGain.getX() - 32.0f, y + 3.5f,
                           inputGain.getX() - 25.0f, y);
        g.fillPath (arrow);
        g.setFont (font (9.0f, false, 0.12f));
        // The GATE label is centred above the line in a box from x 174, inputGain.x - jack.x - 60
        // = 70 px wide.
        g.drawText ("GATE", Rectangle<float> (jack.x + 24.0f, y - 15.0f, inputGain.getX() - jack.x - 60.0f, 12.0f),
                    Justification::centred, false);
    }
    drawSwitchWell (g, inputGain);
    drawPositionLabel (g, inputGain, 0, "High");
    drawPositionLabel (g, inputGain, 1, "Medium");
    drawPositionLabel (g, inputGain, 2, "Low");
    drawCaption (g, inputGain.getCentreX(), 176.0f, { "Audio Gate Threshold" });

    // MIDI CHANNEL SELECT: transmit (left), receive (right)
    drawKnobWell (g, transmitKnob);
    drawKnobWell (g, receiveKnob);
    // The transmit scale is drawn without All and the receive scale with it, so only the receive
    // knob gets a 17th label at position 0.
    drawKnobScale (g, transmitKnob, false);
    drawKnobScale (g, receiveKnob, true);
    drawCaption (g, transmitKnob.x, 318.0f, { "Transmit Channel" });
    drawCaption (g, receiveKnob.x, 318.0f, { "Receive Channel" });
    drawUsbSocket (g, { 62.0f, 266.0f });
    drawCaption (g, 62.0f, 284.0f, { "USB MIDI" }, 10.0f);

    // MODULE PARAMETERS: three On/Off switches
    for (auto r : { lfo, legato, arpHold })
    {
        drawSwitchWell (g, r);
        drawPositionLabel (g, r, 0, "On");
        drawPositionLabel (g, r, 2, "Off");
    }
    drawCaption (g, lfo.getCentreX(), 175.0f, { "LFO Key", "Retrigger" });
    drawCaption (g, legato.getCentreX(), 175.0f, { "Envelope", "Legato Mode" });
    drawCaption (g, arpHold.getCentreX(), 175.0f, { "Arpeggiator", "Hold" });

    // KEYBOARD PARAMETERS: note priority, velocity and aftertouch response
    drawSwitchWell (g, notePriority);
    drawPositionLabel (g, notePriority, 0, "High");
    drawPositionLabel (g, notePriority, 1, "Last");
    drawPositionLabel (g, notePriority, 2, "Low");
    for (auto r : { velocity, aftertouch })
    {
        drawSwitchWell (g, r);
        for (int p = 0; p < 3; ++p)
            drawCurveSymbol (g, r, p, p);
    }
    drawCaption (g, notePriority.getCentreX(), 296.0f, { "Note", "Priority" });
    drawCaption (g, velocity.getCentreX(), 294.0f, { "Velocity", "Response" });
    drawCaption (g, aftertouch.getCentreX(), 294.0f, { "Aftertouch", "Response" });

    // footer print
    g.setColour (Palette::inkDim.withAlpha (0.8f));
    g.setFont (font (9.5f, false, 0.25f));
    // The literal contains escaped UTF-8 bytes, so it is built with String::fromUTF8 rather than
    // as a plain char string.
    g.drawText (String::fromUTF8 ("CLICK TO STEP  \xc2\xb7  RIGHT-CLICK TO CHOOSE  \xc2\xb7  SETTINGS ARE SENT TO THE INSTRUMENT AT ONCE"),
                Rectangle<float> (40.0f, 364.0f, 715.0f, 14.0f), Justification::centred, false);
    return image;
}

//==============================================================================
// The firmware tab: children bounds in the tab's coordinates
Image drawFirmwarePanel()
{
    // Same base as the parameters panel: an opaque 795 x 420 image, the grain first, then a
    // Graphics for the print.
    Image image (Image::RGB, 795, 420, true);
    drawPanelBackground (image);
    Graphics g (image);

    drawHeader (g, 795, "FIRMWARE");
    drawCornerScrews (g, 795, 403);

    // Three strips at the same height (196..304). The titles are centred because these frames hold
    // a single control each.
    const Rectangle<float> versionStrip { 104.0f, 196.0f, 270.0f, 108.0f };
    const Rectangle<float> checkStrip   { 398.0f, 196.0f, 116.0f, 108.0f };
    const Rectangle<float> updateStrip  { 540.0f, 196.0f, 152.0f, 108.0f };
    drawSection (g, versionStrip, "FIRMWARE VERSION", true);
    drawSection (g, checkStrip, "CHECK UPDATE", true);
    drawSection (g, updateStrip, "UPDATE FIRMWARE", true);

    // a dark display window behind the two version labels (122..320, 238..264)
    Rectangle<float> display (116.0f, 232.0f, 246.0f, 38.0f);
    softShadow (g, display.translated (0.0f, 1.0f), 4.0f, 2.0f, 0.5f);
    g.setGradientFill (ColourGradient (Colour (0xFF0B0C0D), 0.0f, display.getY(), Colour (0xFF17181A), 0.0f,
                                       display.getBottom(), false));
    g.fillRoundedRectangle (display, 4.0f);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (display.translated (0.0f, 0.8f), 4.0f, 0.8f);
    g.setColour (Colours::black);
    g.drawRoundedRectangle (display, 4.0f, 1.0f);

    // wells under the two buttons
    softShadow (g, Rectangle<float> (421.0f, 228.0f, 70.0f, 55.0f).translated (0.5f, 1.5f), 6.0f, 3.0f, 0.6f);
    softShadow (g, Rectangle<float> (581.0f, 228.0f, 70.0f, 55.0f).translated (0.5f, 1.5f), 6.0f, 3.0f, 0.6f);

    g.setColour (Palette::inkDim);
    g.setFont (font (9.5f, false, 0.06f));
    g.drawText ("as reported by the instrument", Rectangle<float> (116.0f, 276.0f, 246.0f, 14.0f),
                Justification::centred, false);
    g.drawText ("product web page", Rectangle<float> (398.0f, 286.0f, 116.0f, 14.0f), Justification::centred, false);
    g.drawText ("install the release", Rectangle<float> (540.0f, 286.0f, 152.0f, 14.0f), Justification::centred, false);

    g.setColour (Palette::ink);
    g.setFont (font (11.0f, false, 0.02f));
    g.drawText ("Keep the instrument connected and switched on until the update has finished.",
                Rectangle<float> (60.0f, 330.0f, 675.0f, 16.0f), Justification::centred, false);

    // an illustration above the strips: the instrument and the computer linked by USB
    {
        auto centreY = 120.0f;
        Rectangle<float> synth (250.0f, centreY - 22.0f, 140.0f, 44.0f);
        Rectangle<float> computer (470.0f, centreY - 26.0f, 74.0f, 48.0f);
        g.setColour (Palette::inkDim);
        g.drawRoundedRectangle (synth, 4.0f, 1.3f);
        // Fourteen keys 8.9 px wide, from 8 px inside the left edge. They end at 132.6 px of the
        // 140 px body.
        for (int i = 0; i < 14; ++i)       // keys
        {
            auto x = synth.getX() + 8.0f + 8.9f * (float) i;
            g.drawRect (Rectangle<float> (x, synth.getY() + 20.0f, 8.9f, 18.0f), 1.0f);
        }
        for (int i = 0; i < 5; ++i)        // knobs
            g.drawEllipse (synth.getX() + 12.0f + 25.0f * (float) i, synth.getY() + 6.0f, 8.0f, 8.0f, 1.1f);
        // The screen is the top 38 px of the 48 px computer box. The remaining 10 px hold the
        // stand, and a 32 px foot sits on the bottom edge.
        g.drawRoundedRectangle (computer.withHeight (38.0f), 3.0f, 1.3f);
        g.drawLine (computer.getCentreX(), computer.getY() + 38.0f, computer.getCentreX(), computer.getBottom(), 1.3f);
        g.drawLine (computer.getCentreX() - 16.0f, computer.getBottom(), computer.getCentreX() + 16.0f, computer.getBottom(), 1.3f);
        Path cable;
        cable.startNewSubPath (synth.getRight(), centreY);
        // Both control points lie on the centre line, so the cable leaves the instrument and
        // enters the computer horizontally and bends only between them.
        cable.cubicTo (synth.getRight() + 40.0f, centreY, computer.getX() - 40.0f, centreY, computer.getX(), centreY);
        g.setColour (Palette::accent);
        g.strokePath (cable, PathStrokeType (1.6f), {});
        g.setFont (font (9.0f, false, 0.2f));
        // The USB MIDI label is centred over the gap between the two shapes, 16 px above the
        // cable.
        g.drawText ("USB MIDI", Rectangle<float> (synth.getRight(), centreY - 16.0f, computer.getX() - synth.getRight(), 12.0f),
                    Justification::centred, false);
    }
    return image;
}

//==============================================================================
// The presets tab: the list, the slots and the settings, in the tab's coordinates
Image drawPresetsPanel()
{
    // An opaque 795 x 420 image with the grain and then the print, as on the other two panels.
    Image image (Image::RGB, 795, 420, true);
    drawPanelBackground (image);
    Graphics g (image);

    drawHeader (g, 795, "PRESETS");
    drawCornerScrews (g, 795, 403);

    // The tall left frame holds the file list. The right column is split into an upper slots frame
    // and a lower settings frame, 18 px apart.
    drawSection (g, { 24.0f, 62.0f, 430.0f, 300.0f }, "PRESET FILES");
    drawSection (g, { 474.0f, 62.0f, 297.0f, 188.0f }, "INSTRUMENT SLOTS");
    drawSection (g, { 474.0f, 268.0f, 297.0f, 94.0f }, "SETTINGS");

    // a recess under the list, like the firmware tab's display
    softShadow (g, Rectangle<float> (40.0f, 80.0f, 398.0f, 208.0f).translated (0.0f, 1.0f), 3.0f, 2.0f, 0.5f);

    // Draws bold row captions, left-aligned in a box, at the left edge of the slots frame.
    auto label = [&] (const String& text, Rectangle<float> r) {
        g.setColour (Palette::ink);
        g.setFont (font (10.5f, true, 0.12f));
        g.drawText (text, r, Justification::centredLeft, false);
    };
    label ("SLOT", { 490.0f, 80.0f, 66.0f, 26.0f });
    label ("FILE NAME", { 490.0f, 114.0f, 66.0f, 26.0f });

    // single slots above, all slots below a hair-line
    g.setColour (Colours::black.withAlpha (0.5f));
    // A dark line at y 192 with a light line below it. This is the same engraved groove as under
    // the header, here splitting single-slot rows from the all-slots row.
    g.fillRect (490.0f, 192.0f, 267.0f, 1.0f);
    g.setColour (Colours::white.withAlpha (0.06f));
    g.fillRect (490.0f, 193.0f, 267.0f, 1.0f);

    g.setColour (Palette::inkDim);
    g.setFont (font (9.5f, false, 0.06f));
    g.drawText ("all 128 slots, one file each: Slot 000.preset ...", Rectangle<float> (474.0f, 196.0f, 297.0f, 12.0f),
                Justification::centred, false);
    g.drawText ("the nine global settings, as a text file", Rectangle<float> (474.0f, 326.0f, 297.0f, 14.0f),
                Justification::centred, false);

    g.setColour (Palette::inkDim.withAlpha (0.8f));
    g.setFont (font (9.5f, false, 0.25f));
    g.drawText (String::fromUTF8 ("SHIFT OR CTRL SELECTS SEVERAL FILES  \xc2\xb7  SLOT ACTIONS NEED THE INSTRUMENT CONNECTED"),
                Rectangle<float> (40.0f, 372.0f, 715.0f, 14.0f), Justification::centred, false);
    return image;
}

//==============================================================================
// Slide switch, 29 x 65: a metal plate with a slot and a light ribbed cap
Image drawSwitch (int position)
{
    // A transparent ARGB image, so the rounded corners of the plate keep the panel behind them
    // visible.
    Image image (Image::ARGB, 29, 65, true);
    Graphics g (image);
    // The plate is inset by half a pixel so its 1 px outline falls on whole pixels inside the 29 x
    // 65 picture.
    Rectangle<float> plate (0.5f, 0.5f, 28.0f, 64.0f);

    g.setGradientFill (ColourGradient (Colour (0xFF46484D), 0.0f, 0.0f, Colour (0xFF25262A), 0.0f, 65.0f, false));
    g.fillRoundedRectangle (plate, 3.5f);
    g.setColour (Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (plate.reduced (1.0f), 2.5f, 0.8f);
    g.setColour (Colour (0xFF0B0B0C));
    g.drawRoundedRectangle (plate, 3.5f, 1.0f);

    // the slot
    Rectangle<float> slot (10.0f, 4.5f, 9.0f, 56.0f);
    g.setColour (Colour (0xFF060606));
    g.fillRoundedRectangle (slot, 3.0f);
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.0f), 0.0f, slot.getY(),
                                       Colours::white.withAlpha (0.10f), 0.0f, slot.getBottom(), false));
    // The ring around the slot gets a gradient from transparent at the top to faint white at the
    // bottom. Only its lower lip catches light.
    g.drawRoundedRectangle (slot.expanded (0.6f), 3.4f, 0.9f);

    // the cap, with its shadow on the plate
    auto cy = switchCapY[position];
    // A 22 x 20 cap centred on switchCapY. Even at positions 0 and 2 it spans y 5..25 or 40..60
    // and stays within the slot's 4.5..60.5.
    Rectangle<float> cap (3.5f, cy - 10.0f, 22.0f, 20.0f);
    g.setColour (Colours::black.withAlpha (0.35f));
    // Two offset shadows, 2 px and 3.5 px down, the second wider and fainter. Together they lift
    // the cap off the plate toward the light.
    g.fillRoundedRectangle (cap.translated (0.0f, 2.0f).expanded (0.5f), 3.0f);
    g.setColour (Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (cap.translated (0.0f, 3.5f).expanded (1.0f), 3.5f);

    g.setGradientFill (ColourGradient (Palette::capLight, 0.0f, cap.getY(), Palette::capDark, 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 2.5f);
    // ribs across the cap
    for (int i = 0; i < 5; ++i)
    {
        // Five ribs at a 3 px pitch from 4 px below the cap top. The middle rib (i == 2) is darker
        // and 1.4 px thick, and it marks the position. Each rib has a 0.8 px light line under it,
        // so it reads as a groove.
        auto y = cap.getY() + 4.0f + 3.0f * (float) i;
        g.setColour (Colours::black.withAlpha (i == 2 ? 0.65f : 0.28f));
        g.fillRect (cap.getX() + 3.0f, y, cap.getWidth() - 6.0f, i == 2 ? 1.4f : 1.0f);
        g.setColour (Colours::white.withAlpha (0.55f));
        g.fillRect (cap.getX() + 3.0f, y + (i == 2 ? 1.4f : 1.0f), cap.getWidth() - 6.0f, 0.8f);
    }
    g.setColour (Colours::white.withAlpha (0.8f));
    g.drawLine (cap.getX() + 2.0f, cap.getY() + 0.8f, cap.getRight() - 2.0f, cap.getY() + 0.8f, 0.9f);
    g.setColour (Colour (0xFF3C3A36));
    g.drawRoundedRectangle (cap, 2.5f, 0.9f);
    return image;
}

//==============================================================================
// Rotary knob, 66 x 65: a knurled skirt, a black cap, a cream pointer line
Image drawKnob (int position)
{
    // Transparent ARGB picture. The knob's centre is (33, 32), and all radii below are measured
    // from it.
    Image image (Image::ARGB, 66, 65, true);
    Graphics g (image);
    Point<float> c (33.0f, 32.0f);

    // skirt with knurling
    const float skirt = 29.0f;
    g.setGradientFill (ColourGradient (Colour (0xFF3E3F43), c.x - 20.0f, c.y - 24.0f, Colour (0xFF0E0E10), c.x + 18.0f,
                                       c.y + 26.0f, false));
    g.fillEllipse (c.x - skirt, c.y - skirt, skirt * 2.0f, skirt * 2.0f);
    // Seventy-two radial lines, 5° apart, alternating dark and faint light between radius 24.5 and
    // just inside the skirt edge. They form the knurling.
    for (int i = 0; i < 72; ++i)
    {
        auto a = MathConstants<float>::twoPi * (float) i / 72.0f;
        Point<float> dir (std::sin (a), -std::cos (a));
        g.setColour ((i % 2 == 0 ? Colours::black : Colours::white).withAlpha (i % 2 == 0 ? 0.45f : 0.07f));
        g.drawLine (Line<float> (c + dir * 24.5f, c + dir * (skirt - 0.8f)), 1.0f);
    }
    g.setColour (Colour (0xFF050506));
    g.drawEllipse (c.x - skirt, c.y - skirt, skirt * 2.0f, skirt * 2.0f, 1.0f);

    // the cap: a shadow ring, then the face with a soft top-left light
    const float capR = 21.5f;
    g.setColour (Colours::black.withAlpha (0.6f));
    // The shadow disc is 1 px wider than the cap on each side. It starts 0.5 px below the cap's
    // top and ends 3.5 px below its bottom, so it shows mostly underneath.
    g.fillEllipse (c.x - capR - 1.0f, c.y - capR + 0.5f, (capR + 1.0f) * 2.0f, (capR + 1.5f) * 2.0f);
    ColourGradient face (Colour (0xFF48494E), c.x - 14.0f, c.y - 16.0f, Colour (0xFF101012), c.x + 14.0f, c.y + 18.0f, false);
    g.setGradientFill (face);
    g.fillEllipse (c.x - capR, c.y - capR, capR * 2.0f, capR * 2.0f);
    // machined rings on the face
    for (float r = 4.0f; r < capR - 2.0f; r += 2.5f)
    {
        g.setColour (Colours::white.withAlpha (0.025f));
        g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, 0.7f);
    }
    // rim light at the top left, dark at the bottom right
    Path rim;
    // The arc runs from -110° to 10°, measured clockwise from 12 o'clock. That covers the upper
    // left of the rim, where the light is meant to fall.
    rim.addCentredArc (c.x, c.y, capR - 0.6f, capR - 0.6f, 0.0f, degreesToRadians (-110.0f), degreesToRadians (10.0f), true);
    g.setColour (Colours::white.withAlpha (0.28f));
    g.strokePath (rim, PathStrokeType (1.1f));
    g.setColour (Colours::black);
    g.drawEllipse (c.x - capR, c.y - capR, capR * 2.0f, capR * 2.0f, 0.8f);

    // pointer line from near the centre across the skirt
    auto a = knobAngle (position);
    // The same direction as in drawKnobScale, so picture k points at scale mark k.
    Point<float> dir (std::sin (a), -std::cos (a));
    g.setColour (Colours::black.withAlpha (0.5f));
    // A wider black line under the pointer. The cream stroke drawn next is narrower, so the black
    // shows as a dark edge around it.
    g.drawLine (Line<float> (c + dir * 7.0f, c + dir * 27.5f).withShortenedStart (0.0f), 4.6f);
    g.setColour (Colour (0xFFF6F2E6));
    Path pointer;
    pointer.startNewSubPath (c + dir * 8.0f);
    pointer.lineTo (c + dir * 27.0f);
    g.strokePath (pointer, PathStrokeType (2.8f, PathStrokeType::mitered, PathStrokeType::rounded));
    return image;
}

//==============================================================================
// Lamp, 21 x 21: a chrome bezel with a red lens, unlit or lit
Image drawLamp (bool lit)
{
    // Transparent 21 x 21 picture built from a chrome bezel, a dark ring 15.2 px wide, and a 14 px
    // lens inside it.
    Image image (Image::ARGB, 21, 21, true);
    Graphics g (image);
    Point<float> c (10.5f, 10.5f);
    g.setGradientFill (ColourGradient (Colour (0xFFE6E6E3), 3.0f, 3.0f, Colour (0xFF47494D), 18.0f, 18.0f, false));
    g.fillEllipse (0.5f, 0.5f, 20.0f, 20.0f);
    g.setColour (Colour (0xFF141416));
    g.drawEllipse (0.5f, 0.5f, 20.0f, 20.0f, 0.8f);
    g.fillEllipse (c.x - 7.6f, c.y - 7.6f, 15.2f, 15.2f);

    const float r = 7.0f;
    // The final argument makes the gradient radial. It is centred slightly above and left of the
    // middle and reaches its outer colour at radius 7, the lens edge.
    ColourGradient lens (lit ? Colour (0xFFFFB3A0) : Colour (0xFF7A1A14), c.x - 1.5f, c.y - 2.0f,
                         lit ? Colour (0xFFD0140C) : Colour (0xFF2A0604), c.x + r, c.y + r, true);
    if (lit)
        lens.addColour (0.35, Colour (0xFFFF3A26));
    g.setGradientFill (lens);
    g.fillEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f);
    g.setColour (Colours::white.withAlpha (lit ? 0.85f : 0.4f));
    // A small white highlight near the top left of the lens, stronger when lit.
    g.fillEllipse (c.x - 4.5f, c.y - 5.0f, 3.6f, 2.6f);
    return image;
}

//==============================================================================
// Button plates, 70 x 55: normal, over (lighter) and down (darker, pressed in)
enum class PlateState { normal, over, down };

Image drawPlate (PlateState state, const std::function<void (Graphics&, Rectangle<float>, Colour)>& icon,
                 const String& text)
{
    // Transparent 70 x 55 picture. The plate keeps a 1 px margin so its outline and rounded
    // corners stay inside.
    Image image (Image::ARGB, 70, 55, true);
    Graphics g (image);
    // In the down state the plate, the icon and the text all move 1 px lower. This reads as the
    // button being pressed in.
    auto shift = state == PlateState::down ? 1.0f : 0.0f;
    Rectangle<float> plate (1.0f, 1.0f + shift, 68.0f, 52.0f);

    // The over state brightens both gradient ends, and the down state darkens them. Normal sits
    // between the two.
    Colour top = state == PlateState::over ? Colour (0xFF55585F) : state == PlateState::down ? Colour (0xFF202124) : Colour (0xFF44464C);
    Colour bottom = state == PlateState::over ? Colour (0xFF383A40) : state == PlateState::down ? Colour (0xFF17181A) : Colour (0xFF2A2B2F);
    g.setGradientFill (ColourGradient (top, 0.0f, plate.getY(), bottom, 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 5.0f);
    g.setColour (Colours::white.withAlpha (state == PlateState::down ? 0.06f : 0.2f));
    g.drawRoundedRectangle (plate.reduced (1.2f), 4.0f, 0.9f);
    g.setColour (Colour (0xFF08080A));
    g.drawRoundedRectangle (plate, 5.0f, 1.2f);
    // frame: an inner engraved border
    g.setColour (Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (plate.reduced (4.0f), 3.0f, 0.8f);

    // The icon colour follows the state: the accent colour brightened for over, darkened for down,
    // and plain for normal.
    auto ink = state == PlateState::over ? Palette::accent.brighter (0.25f)
             : state == PlateState::down ? Palette::accent.darker (0.3f)
                                         : Palette::accent;
    // The icon gets a 28 x 26 box. Its left edge at 21 centres it across the 70 px plate (21 + 14
    // = 35).
    icon (g, Rectangle<float> (21.0f, 7.0f + shift, 28.0f, 26.0f), ink);

    g.setColour (state == PlateState::down ? Palette::ink.darker (0.3f) : Palette::ink);
    g.setFont (font (9.5f, true, 0.16f));
    g.drawText (text, Rectangle<float> (plate.getX(), 35.0f + shift, plate.getWidth(), 12.0f), Justification::centred, false);
    return image;
}

// Draws into the icon box given by drawPlate, with the plate's state colour.
void updateIcon (Graphics& g, Rectangle<float> r, Colour ink)
{
    // an arrow going down into a chip
    auto cx = r.getCentreX();
    // A chip outline 15 px below the top of the box. It has four pins spaced 4 px apart hanging
    // 2.5 px below it.
    Rectangle<float> chip (cx - 9.0f, r.getY() + 15.0f, 18.0f, 10.0f);
    g.setColour (ink);
    g.drawRoundedRectangle (chip, 1.5f, 1.5f);
    for (int i = 0; i < 4; ++i)
    {
        auto x = chip.getX() + 3.0f + 4.0f * (float) i;
        g.drawLine (x, chip.getBottom(), x, chip.getBottom() + 2.5f, 1.2f);
    }
    Path arrow;
    arrow.startNewSubPath (cx, r.getY());
    // The shaft runs 11 px down from the top of the box. The head spans 8..14 px, ending 1 px
    // above the chip.
    arrow.lineTo (cx, r.getY() + 11.0f);
    g.strokePath (arrow, PathStrokeType (2.2f));
    Path head;
    head.addTriangle (cx - 5.0f, r.getY() + 8.0f, cx + 5.0f, r.getY() + 8.0f, cx, r.getY() + 14.0f);
    g.fillPath (head);
}

void globeIcon (Graphics& g, Rectangle<float> r, Colour ink)
{
    auto c = r.getCentre().translated (0.0f, 0.0f);
    // R = 11.5 fits the globe inside the 28 x 26 icon box. Every other line here is scaled from R.
    const float R = 11.5f;
    g.setColour (ink);
    g.drawEllipse (c.x - R, c.y - R, R * 2.0f, R * 2.0f, 1.5f);
    // A narrower ellipse, 0.9 R wide, as the meridians. A vertical and a horizontal line form the
    // axis and the equator.
    g.drawEllipse (c.x - R * 0.45f, c.y - R, R * 0.9f, R * 2.0f, 1.2f);
    g.drawLine (c.x, c.y - R, c.x, c.y + R, 1.2f);
    g.drawLine (c.x - R, c.y, c.x + R, c.y, 1.2f);
    Path lat;
    lat.startNewSubPath (c.x - R * 0.85f, c.y - R * 0.5f);
    // Two quadratic latitude curves at half the radius above and below the equator. Both control
    // points sit above their end points, so both curves bow upward.
    lat.quadraticTo (c.x, c.y - R * 0.62f, c.x + R * 0.85f, c.y - R * 0.5f);
    lat.startNewSubPath (c.x - R * 0.85f, c.y + R * 0.5f);
    lat.quadraticTo (c.x, c.y + R * 0.38f, c.x + R * 0.85f, c.y + R * 0.5f);
    g.strokePath (lat, PathStrokeType (1.1f));
}

//==============================================================================
//==============================================================================
// The program's icon, drawn afresh for each size (not scaled from a bitmap): a
// rounded dark panel with the receive-channel knob and the connect lamp. Below
// 32 pixels the knurling and the lamp's highlight would only blur: left out.
Image drawAppIcon (int size)
{
    // Transparent square picture of the requested size, with all coordinates below laid out for
    // 256 px and scaled by u.
    Image image (Image::ARGB, size, size, true);
    Graphics g (image);
    // The scale factor: for size 16, u = 0.0625, so the 84-unit skirt becomes 5.25 px.
    const float u = (float) size / 256.0f; // the drawing is laid out on 256 x 256
    const bool detailed = size >= 32;

    const Rectangle<float> plate (8.0f * u, 8.0f * u, 240.0f * u, 240.0f * u);
    g.setGradientFill (ColourGradient (Palette::panelTop.brighter (0.25f), plate.getX(), plate.getY(),
                                       Palette::panelBottom, plate.getRight(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 44.0f * u);
    g.setColour (Palette::accent);
    // Line widths are clamped with jmax so they never drop below a visible minimum. At size 16, 6
    // × u = 0.375 would become 1 px.
    g.drawRoundedRectangle (plate.reduced (3.0f * u), 41.0f * u, juce::jmax (1.0f, 6.0f * u));

    const Point<float> c (120.0f * u, 136.0f * u);
    const float skirt = 84.0f * u, cap = 62.0f * u;
    g.setGradientFill (ColourGradient (Colour (0xFF4A4B50), c.x - skirt, c.y - skirt, Colour (0xFF0E0E10), c.x + skirt,
                                       c.y + skirt, false));
    g.fillEllipse (c.x - skirt, c.y - skirt, skirt * 2.0f, skirt * 2.0f);
    if (detailed)
        for (int i = 0; i < 48; i += 2)
        {
            const auto a = MathConstants<float>::twoPi * (float) i / 48.0f;
            const Point<float> dir (std::sin (a), -std::cos (a));
            g.setColour (Colours::black.withAlpha (0.5f));
            g.drawLine (Line<float> (c + dir * (cap + 4.0f * u), c + dir * (skirt - 2.0f * u)), 3.0f * u);
        }
    g.setGradientFill (ColourGradient (Colour (0xFF55565C), c.x - cap, c.y - cap, Colour (0xFF121214), c.x + cap,
                                       c.y + cap, false));
    g.fillEllipse (c.x - cap, c.y - cap, cap * 2.0f, cap * 2.0f);
    g.setColour (Colours::black);
    g.drawEllipse (c.x - cap, c.y - cap, cap * 2.0f, cap * 2.0f, juce::jmax (0.8f, 2.0f * u));

    // The pointer uses position 11 of the shared knob angles: -150° + 11 × 18.75° = 56.25°, to the
    // right of 12 o'clock.
    const auto a = knobAngle (11);
    const Point<float> dir (std::sin (a), -std::cos (a));
    Path pointer;
    pointer.startNewSubPath (c + dir * 18.0f * u);
    pointer.lineTo (c + dir * (skirt - 6.0f * u));
    g.setColour (Palette::capLight);
    g.strokePath (pointer, PathStrokeType (juce::jmax (1.5f, 12.0f * u), PathStrokeType::mitered, PathStrokeType::rounded));

    // The lamp sits in the upper right, with the same pale-to-red radial gradient as the lit lamp
    // picture.
    const Point<float> lamp (206.0f * u, 50.0f * u);
    const float r = 22.0f * u;
    g.setGradientFill (ColourGradient (Colour (0xFFFFB3A0), lamp.x - r * 0.3f, lamp.y - r * 0.3f, Colour (0xFFD0140C),
                                       lamp.x + r, lamp.y + r, true));
    g.fillEllipse (lamp.x - r, lamp.y - r, r * 2.0f, r * 2.0f);
    if (detailed)
    {
        g.setColour (Colours::white.withAlpha (0.8f));
        g.fillEllipse (lamp.x - r * 0.6f, lamp.y - r * 0.65f, r * 0.5f, r * 0.35f);
    }
    return image;
}

bool write (const Image& image, const File& file)
{
    // FileOutputStream writes after any content a file already has, so the old file is removed
    // first to keep stale bytes from surviving.
    file.deleteFile();
    FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    bool ok;
    // The extension selects the encoder: .jpg gets JPEG at quality 0.93, and any other name gets
    // PNG, which keeps the alpha of the control pictures.
    if (file.hasFileExtension ("jpg"))
    {
        JPEGImageFormat jpeg;
        jpeg.setQuality (0.93f);
        ok = jpeg.writeImageToStream (image, out);
    }
    else
    {
        PNGImageFormat png;
        ok = png.writeImageToStream (image, out);
    }
    out.flush();
    // An encoding failure is reported on stderr. A failure to open the file returns false without
    // a message.
    if (! ok)
        std::fprintf (stderr, "artwork: cannot write %s\n", file.getFullPathName().toRawUTF8());
    return ok;
}
} // namespace

// Exit codes: 2 for too few arguments, 1 when the output folder or the fonts fail or any picture
// cannot be written, and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER FONT_FOLDER [ICON_FOLDER]\n", argv[0]);
        return 2;
    }
    // JUCE's GUI subsystems are set up before any Image, Font or Graphics is created. The object
    // stays alive until main returns.
    ScopedJuceInitialiser_GUI juce;
    // Each argument is taken as UTF-8 and resolved from the current working directory.
    File out (File::getCurrentWorkingDirectory().getChildFile (String::fromUTF8 (argv[1])));
    File fonts (File::getCurrentWorkingDirectory().getChildFile (String::fromUTF8 (argv[2])));
    // Both conditions stop the run before anything is drawn. The output folder must exist or be
    // creatable, and both font faces must load.
    if (! out.createDirectory() || ! loadFonts (fonts))
        return 1;

    // Each write is combined with &=, so a failed file does not stop the rest. The exit code still
    // reports that something failed.
    bool ok = true;
    ok &= write (drawParametersPanel(), out.getChildFile ("parametersPanel.jpg"));
    ok &= write (drawFirmwarePanel(), out.getChildFile ("firmwarePanel.jpg"));
    ok &= write (drawPresetsPanel(), out.getChildFile ("presetsPanel.jpg"));
    ok &= write (drawSwitch (0), out.getChildFile ("switchTop.png"));
    ok &= write (drawSwitch (1), out.getChildFile ("switchMiddle.png"));
    ok &= write (drawSwitch (2), out.getChildFile ("switchBottom.png"));
    // Writes knobPos0.png through knobPos16.png. These are the 17 positions Artwork.h counts in
    // knobPositions.
    for (int k = 0; k <= 16; ++k)
        ok &= write (drawKnob (k), out.getChildFile ("knobPos" + String (k) + ".png"));
    ok &= write (drawLamp (false), out.getChildFile ("lampOff.png"));
    ok &= write (drawLamp (true), out.getChildFile ("lampOn.png"));
    const std::pair<PlateState, const char*> states[] = { { PlateState::normal, "Normal" },
                                                          { PlateState::over, "Over" },
                                                          { PlateState::down, "Down" } };
    // Each of the three states yields one update and one web-link picture, named update/webLink
    // followed by Normal, Over or Down.
    for (auto& [state, name] : states)
    {
        ok &= write (drawPlate (state, updateIcon, "UPDATE"), out.getChildFile (String ("update") + name + ".png"));
        ok &= write (drawPlate (state, globeIcon, "WEB"), out.getChildFile (String ("webLink") + name + ".png"));
    }
    // The icon folder is optional. Without a third argument, no icons are drawn.
    if (argc > 3)
    {
        File icons (File::getCurrentWorkingDirectory().getChildFile (String::fromUTF8 (argv[3])));
        ok &= icons.createDirectory().wasOk();
        // One icon per size, written as icon-16.png through icon-256.png. Sizes below 32 take the
        // simplified branch of drawAppIcon.
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
            ok &= write (drawAppIcon (size), icons.getChildFile ("icon-" + String (size) + ".png"));
    }
    // Releases both global typefaces while the GUI initialiser is still alive. Otherwise they
    // would only be destroyed with the other statics after main has returned.
    regularFace = nullptr;
    boldFace = nullptr;
    return ok ? 0 : 1;
}
