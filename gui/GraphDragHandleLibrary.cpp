// Handle types 4 to 22: library drawings for graph displays in general.
// The product's displays use none of them (the band viewer's handles are
// types 0 to 3 and the derived kinds, drawn in GraphDragHandlePaint.cpp);
// they are kept apart here so that the product's drawing path reads alone.
#include "gui/GraphDragHandle.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"
#include "framework/ParameterRange.h"
#include "framework/ParameterRangeKinds.h"

#include <cmath>

namespace qrel
{
namespace
{
    // Angles here and in every path call below are radians; juce's arc and pie functions also
    // measure them clockwise from straight up, matching along().
    constexpr float pi = juce::MathConstants<float>::pi;

    // Returns the colour with its alpha cut to a third, rounded, e.g. alpha 255 becomes 85 and 100
    // becomes 33; used for the faint halo or ring of selected handles in types 12, 13, 14, 15 and
    // 22.
    juce::Colour atAThird (juce::Colour c)
    {
        return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) c.getAlpha() / 3.0f)));
    }

    // Screen y grows downward, so the cosine is subtracted: angle 0 gives a point distance above
    // from, angle pi/2 gives one distance to its right, e.g. from (10, 10), distance 5, angle pi/2
    // gives (15, 10).
    juce::Point<float> along (juce::Point<float> from, float distance, float angle)
    {
        // Angles run clockwise from straight up.
        return { from.x + distance * std::sin (angle), from.y - distance * std::cos (angle) };
    }

    void fillDashedLine (juce::Graphics& g, juce::Line<float> line)
    {
        // Dash pattern of 2.8 pixels drawn, 1.4 pixels gap, repeated along the line; the last
        // argument is the line thickness.
        const float dashes[] = { 2.8f, 1.4f };
        g.drawDashedLine (line, dashes, 2, 0.5f);
    }
} // namespace

// Marks r with eight 4-pixel strokes, 0.7 thick, two per corner, each starting at the corner and
// running inward along one edge; drawn in whatever colour the caller set, as the selection mark of
// types 11 and 18.
void drawCornerBrackets (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float len = 4.0f, t = 0.7f;
    const float l = r.getX(), rt = r.getRight(), tp = r.getY(), bt = r.getBottom();
    const juce::Line<float> strokes[] = {
        { l, tp, l + len, tp }, { l, tp, l, tp + len },
        { rt, tp, rt - len, tp }, { rt, tp, rt, tp + len },
        { l, bt, l + len, bt }, { l, bt, l, bt - len },
        { rt, bt, rt - len, bt }, { rt, bt, rt, bt - len },
    };
    for (const auto& s : strokes)
        g.drawLine (s, t);
}

// Fills a band of the given thickness centred on r's rounded outline: the outer shape is grown and
// the inner shrunk by half the thickness, and even-odd filling leaves only the area between them,
// e.g. r 11x11, corner 5.5, thickness 0.75 gives an outer corner of 5.875 and an inner one of
// 5.125.
void fillRoundedRectangleRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness)
{
    juce::Path ring;
    const float half = thickness * 0.5f;
    ring.addRoundedRectangle (r.expanded (half), cornerSize + half);
    // The inner corner is floored at 0 so a thickness over twice the corner size still gives a
    // valid square-cornered hole.
    ring.addRoundedRectangle (r.reduced (half), std::max (0.0f, cornerSize - half));
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
}

// Draws an 11-pixel round badge with the text centred in it; the ring and the glyphs use the
// colour the caller set, while textColour, when not fully transparent, only fills the badge first.
void drawNumberedHandle (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, juce::Colour textColour)
{
    const auto box = juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre);
    if (textColour.getAlpha() != 0)
    {
        // The saved state restores the caller's colour after the fill, so the ring and glyphs
        // below are drawn in it, not in textColour.
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (textColour);
        g.fillRoundedRectangle (box, 5.5f);
    }
    fillRoundedRectangleRing (g, box, 5.5f, 0.75f);

    // Two or more characters get the smaller size so they fit inside the 11-pixel badge.
    juce::Font font (juce::Font::getDefaultSansSerifFontName(), "Regular", text.length() > 1 ? 8.25f : 9.35f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    // Turning the glyphs into a path lets the text be centred on the bounds of its drawn outline
    // rather than on font metrics.
    glyphs.createPath (path);
    const auto bounds = path.getBounds();
    float nudgeX = 0.0f, nudgeY = 0.0f;
    // Fixed sub-pixel shifts for the single digits 1, 4, 5 and 7; any other text, including
    // non-numeric text, which reads as 0, and "10", gets no shift.
    switch (text.getIntValue())
    {
        case 1: case 5: nudgeX = -0.25f; break;
        case 4: nudgeX = -0.5f; break;
        case 7: nudgeX = 0.5f; nudgeY = 0.25f; break;
        default: break;
    }
    path.applyTransform (juce::AffineTransform::translation (centre.x - bounds.getCentreX() + nudgeX,
                                                             centre.y - bounds.getCentreY() + nudgeY));
    g.fillPath (path);
}

// Adds a closed rectangle in which only the flagged corners are rounded, running clockwise from
// the left edge across the top, down the right, back along the bottom; unflagged corners stay
// square, e.g. types 8 and 9 round only the two corners away from the threshold line.
void addRoundedRectangleWithCorners (juce::Path& path, float x, float y, float w, float h, float cx, float cy,
                                     bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    // Radii are capped at half the width and height, so opposite rounded corners meet at most at
    // the edge's middle instead of overlapping.
    cx = std::min (cx, w * 0.5f);
    cy = std::min (cy, h * 0.5f);
    // Each curve's control points sit kx and ky in from the corner along its two edges.
    const float kx = cx * 0.44808495f, ky = cy * 0.44808495f;
    const float r = x + w, b = y + h;

    // Without a rounded top-left corner the path starts on the corner itself; closeSubPath then
    // returns to this start along the left edge.
    if (topLeft)
        path.startNewSubPath (x, y + cy);
    else
        path.startNewSubPath (x, y);
    if (topLeft)
        path.cubicTo (x, y + ky, x + kx, y, x + cx, y);
    if (topRight)
    {
        path.lineTo (r - cx, y);
        path.cubicTo (r - kx, y, r, y + ky, r, y + cy);
    }
    else
        path.lineTo (r, y);
    if (bottomRight)
    {
        path.lineTo (r, b - cy);
        path.cubicTo (r, b - ky, r - kx, b, r - cx, b);
    }
    else
        path.lineTo (r, b);
    if (bottomLeft)
    {
        path.lineTo (x + cx, b);
        path.cubicTo (x + kx, b, x, b - ky, x, b - cy);
    }
    else
        path.lineTo (x, b);
    path.closeSubPath();
}

// Builds an isosceles right triangle: the apex lies radius from centre along angle and the two
// base corners lie radius away at right angles to it, so the base passes through centre, e.g.
// centre (0, 0), radius 5, angle 0 gives (0, -5), (5, 0) and (-5, 0).
void addArrowTriangle (juce::Path& path, juce::Point<float> centre, float radius, float angle)
{
    const auto a = along (centre, radius, angle);
    const auto b = along (centre, radius, angle + pi * 0.5f);
    const auto c = along (centre, radius, angle + pi * 1.5f);
    path.addTriangle (a, b, c);
}

// Adds a handle outline chosen by shape, clamped to 0 to 3: 3 gives a rounded square, 2 up to 3 a
// circle, below 2 a pair of arc brackets; grow enlarges every form, for the pressed look and the
// selection ring.
void createHandleOutlinePath (juce::Path& path, juce::Point<float> centre, float shape, float angle, float grow)
{
    shape = juce::jlimit (0.0f, 3.0f, shape);
    if (shape >= 3.0f)
    {
        // With grow 0 this is a 5-pixel square with 0.5 corners; grow 1 gives 7 pixels with 1.5
        // corners.
        const float side = 2.0f * grow + 5.0f;
        path.addRoundedRectangle (juce::Rectangle<float> (side, side).withCentre (centre), std::min (side / 2.0f, grow + 0.5f));
    }
    else if (shape >= 2.0f)
    {
        // With grow 0 the circle is 6 pixels across.
        const float r = grow + 3.0f;
        path.addEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }
    else
    {
        // Two brackets of arcs facing each other, closing towards a circle
        // as the shape value nears 2.
        const float size = 6.0f + (8.5f - 6.0f) * shape * 0.5f + 2.0f * grow;
        // At shape 0 and grow 0 this gives size 6, an outer radius of 3 and an inner one of 1.5;
        // inner never drops below 0.5.
        const float outer = size * 0.5f, inner = std::max (0.5f, outer - 1.5f - 0.5f * shape);
        // Each bracket covers twice span radians, 1.2 at shape 0 and 2.3 at shape 1.
        const float span = 0.6f + 0.55f * shape;
        // The two brackets are centred 135 and 225 degrees clockwise from angle, both on the side
        // away from the direction angle points to.
        for (const float middle : { angle + 0.75f * pi, angle + 1.25f * pi })
        {
            const float a0 = middle - span, a1 = middle + span;
            // Each bracket is its own sub-path: outer arc forward, a line inward, the inner arc
            // back, then closed.
            path.addCentredArc (centre.x, centre.y, outer, outer, 0.0f, a0, a1, true);
            path.lineTo (along (centre, inner, a1));
            path.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, a1, a0, false);
            path.closeSubPath();
        }
    }
}

// Keeps roughly four significant figures by magnitude, e.g. 3.14159 gives "3.14", 42.37 gives
// "42.4", 440.6 gives "441" and 12345 gives "12.35k"; paintReadout only passes absolute values.
juce::String readoutText (float v)
{
    if (v < 10.0f)
        return juce::String (v, 2);
    if (v < 100.0f)
        return juce::String (v, 1);
    if (v < 1000.0f)
        return juce::String (v, 0);
    return juce::String (v / 1000.0f, 2) + "k";
}

//==============================================================================
void GraphDragHandle::paintReadout (juce::Graphics& g, float cx, float cy)
{
    // Type 5 reads out the level from valueY along a horizontal guide; type 6 reads out valueX
    // along a vertical guide.
    const bool level = handleType == 5;
    // With a displayRange the value is taken as 0 to 1 and mapped into display units first; the
    // readout always shows a magnitude.
    float v = (float) std::abs (level ? valueY : valueX);
    if (displayRange != nullptr)
        v = std::abs (displayRange->convertFrom0to1 (v));
    juce::String text1 = readoutText (v);

    const auto font = regularFont10();
    const auto fg = scheme (cid::mouseguideforeground), bg = scheme (cid::mouseguidebackground);
    const int width = getWidth(), height = getHeight();

    if (level)
    {
        // The level readout is drawn only while the handle's pixel y lies within the y axis's
        // pixel span, whichever way that axis runs.
        const float lo = std::min (yAxis->pixelStart, yAxis->pixelEnd), hi = std::max (yAxis->pixelStart, yAxis->pixelEnd);
        if (pixelY < lo || pixelY > hi)
            return;
        g.setColour (fg);
        // A dashed guide spans the full component width at the handle's height.
        fillDashedLine (g, { 0.0f, cy - pixelOffsetY, (float) width, cy - pixelOffsetY });

        // The far end of the span is where the axis ends (top of a level axis).
        const bool awayFromEnd = yAxis->pixelEnd < yAxis->pixelStart ? pixelY > yAxis->pixelEnd + 2.0f
                                                                       : pixelY < yAxis->pixelEnd - 2.0f;
        // Within 2 pixels of the axis end the guide is kept but the label is dropped.
        if (! awayFromEnd)
            return;
        const float textWidth = (float) font.getStringWidth (text1);
        // The label box starts as the full width and the height less 2 pixels at top and bottom,
        // then is cut to the text width below.
        auto box = juce::Rectangle<float> (0.0f, 2.0f, (float) std::max (0, width), (float) std::max (0, height - 4));
        // A component within 32 pixels of its parent's left edge puts the label at its right side,
        // right-justified and shifted 1 pixel left; otherwise it sits at the left, shifted 1 pixel
        // right.
        const bool rightSide = getX() < 32;
        if (rightSide)
            box.setX (box.getRight() - textWidth);
        box.setWidth (textWidth);
        g.setColour (bg);
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (fg);
        g.setFont (font);
        g.drawText (text1, box.translated (rightSide ? -1.0f : 1.0f, 0.0f),
                    rightSide ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
        return;
    }

    // Components at least 20 pixels tall add a second line with the nearest note and its offset in
    // cents.
    const bool twoLines = height >= 20;
    juce::String readout = text1;
    float textWidth = (float) font.getStringWidth (text1);
    if (twoLines)
    {
        // Twelve notes per octave around note 69 at referencePitchLog2, e.g. if that holds log2 of
        // 440, a valueX of 450 gives 69.39, shown as note 69 with +39c.
        const double note = 12.0 * (std::log2 (valueX) - referencePitchLog2) + 69.0;
        const double rounded = std::round (note);
        // Cents are measured from the nearest note, so they fall between -50 and +50.
        const int cents = (int) std::round ((note - rounded) * 100.0);
        // Zero and positive cents get an explicit plus sign; negative values carry their own
        // minus.
        const juce::String line2 = juce::String (midiNoteToName ((int) rounded)) + " " + (cents >= 0 ? "+" : "")
                                   + juce::String (cents) + "c";
        readout = text1 + "hz\n" + line2;
        // The box is as wide as the wider of the two lines.
        textWidth = (float) std::max (font.getStringWidth (text1 + "hz"), font.getStringWidth (line2));
    }
    // A single-line readout sits in an 8-pixel strip at the top.
    const float boxHeight = twoLines ? (float) height : 8.0f;
    g.setColour (bg);
    g.fillRoundedRectangle (2.0f, 0.0f, textWidth + 2.0f, boxHeight, 2.0f);
    g.setColour (fg);
    fillDashedLine (g, { cx - pixelOffsetX, 0.0f, cx - pixelOffsetX, (float) height });
    g.setFont (font);
    const auto box = juce::Rectangle<float> (3.0f, 0.0f, textWidth, boxHeight);
    // drawFittedText is allowed two lines, so the newline in readout becomes a line break; the
    // single-line case truncates with an ellipsis if it doesn't fit.
    if (twoLines)
        g.drawFittedText (readout, box.toNearestInt(), juce::Justification::topLeft, 2);
    else
        g.drawText (readout, box, juce::Justification::centredLeft, true);
}

// Paints handle types 4 to 22 around the handle's point in local coordinates; type 7 and any other
// unlisted type reach the default and draw nothing.
void GraphDragHandle::paintLibraryType (juce::Graphics& g)
{
    const float cx = clampedPixelX - (float) getX(), cy = clampedPixelY - (float) getY();
    const juce::Point<float> c (cx, cy);
    const bool pressed = isMouseButtonDown();
    const float w = (float) getWidth(), h = (float) getHeight();

    switch (handleType)
    {
        // A 12-pixel quarter disc hangs from the component's top edge, to the left of the handle's
        // x or to its right, with the label in an 8x12 box beside it.
        case 4:
        {
            const bool left = flagIsLeft();
            const float y0 = 0.0f; // the handle's own top
            juce::Path quarter;
            if (left)
                quarter.addPieSegment (cx - 12.0f, y0 - 12.0f, 24.0f, 24.0f, pi, 1.5f * pi, 0.0f);
            else
                quarter.addPieSegment (cx - 12.0f, y0 - 12.0f, 24.0f, 24.0f, 0.5f * pi, pi, 0.0f);
            // An "S" flag is hidden while its value lies below the x axis minimum.
            if (text == "S" && xAxis != nullptr && valueX < xAxis->min)
                break;
            // Full strength while hovered, 60 percent alpha otherwise.
            g.setColour (scheme (cid::selectionmain).withAlpha (mouseOver ? 1.0f : 0.6f));
            g.fillPath (quarter);
            g.setColour (scheme (cid::textmain));
            g.setFont (regularFont10().boldened());
            if (left)
                g.drawText (text, juce::Rectangle<float> (cx - 10.0f, y0, 8.0f, 12.0f), juce::Justification::topRight, false);
            else
                g.drawText (text, juce::Rectangle<float> (cx + 2.0f, y0, 8.0f, 12.0f), juce::Justification::topLeft, false);
            break;
        }
        case 5:
        case 6:
            paintReadout (g, cx, cy);
            break;
        // Type 8 draws the tag above the threshold line with its lower edge at cy and its top
        // corners rounded; type 9 draws it below with its bottom corners rounded.
        case 8:
        case 9:
        {
            const bool above = handleType == 8;
            const auto r = above ? juce::Rectangle<float> (0.0f, cy - (h - 1.0f), w, h - 1.0f)
                                 : juce::Rectangle<float> (0.0f, cy, w, h - 1.0f);
            juce::Path box;
            addRoundedRectangleWithCorners (box, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 4.0f, 4.0f,
                                            above, above, ! above, ! above);
            g.setColour (scheme (cid::thresholdflag));
            g.fillPath (box);
            // The tag text is valueY in dB, centred in the tag and truncated with an ellipsis if
            // it doesn't fit.
            const double mag = std::abs (valueY);
            const auto t = juce::String (formatNumber (valueY, mag > 10.0 ? 3 : 2, false, true)) + "dB";
            g.setColour (scheme (cid::thresholdtext));
            g.setFont (regularFont10());
            g.drawText (t, r, juce::Justification::centred, true);
            break;
        }
        // A 5-pixel ring with a 0.5 stroke.
        case 10:
            g.setColour (colour);
            g.drawEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (c), 0.5f);
            break;
        case 11:
            // Same dot as type 1: 7 pixels while pressed, 6 otherwise, only an outline when
            // outside the range.
            drawHandleDot (g, c, pressed, ! insideRange, colour);
            if (selected)
            {
                g.setColour (colour);
                drawCornerBrackets (g, juce::Rectangle<float> (10.0f, 10.0f).withCentre (c));
            }
            break;
        case 12:
        {
            // The core disc is 5 pixels across, 5.5 while pressed; the selection halo is 4 pixels
            // wider and is painted over it at a third of the alpha.
            const float d = pressed ? 7.5f : 7.0f;
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (d - 2.0f, d - 2.0f).withCentre (c));
            if (selected)
            {
                g.setColour (atAThird (colour));
                g.fillEllipse (juce::Rectangle<float> (d + 2.0f, d + 2.0f).withCentre (c));
            }
            break;
        }
        case 13:
        case 14:
        {
            const bool filled = handleType == 13;
            // With arrowInset 0 the filled triangle's base centre sits 5 pixels along angle and
            // its apex, pointing back, lands exactly on the handle point; each unit of inset moves
            // the whole triangle that much closer, until s reaches 0.
            const float s = std::max (5.0f - arrowInset, 0.0f);
            if (selected)
            {
                juce::Path outer;
                // The selection outline is a larger triangle, 7 radius, shifted 0.9 further out
                // and stroked 2 pixels wide behind the main one.
                addArrowTriangle (outer, along (c, s + 0.9f, angle), 7.0f, angle + pi);
                g.setColour (atAThird (colour));
                g.strokePath (outer.createPathWithRoundedCorners (3.0f), juce::PathStrokeType (2.0f));
            }
            juce::Path tri;
            addArrowTriangle (tri, along (c, s, angle), filled ? 5.0f : 4.5f, angle + pi);
            // Corners are rounded by 1 pixel; type 13 fills the triangle and type 14 strokes it 1
            // pixel wide at a slightly smaller radius.
            tri = tri.createPathWithRoundedCorners (1.0f);
            g.setColour (colour);
            if (filled)
                g.fillPath (tri);
            else
                g.strokePath (tri, juce::PathStrokeType (1.0f));
            break;
        }
        case 15:
        {
            // A 4-pixel square, 4.5 while pressed, with a selection halo 4 pixels wider and more
            // rounded painted over it at a third of the alpha.
            const float d = pressed ? 7.5f : 7.0f;
            g.setColour (colour);
            g.fillRoundedRectangle (juce::Rectangle<float> (d - 3.0f, d - 3.0f).withCentre (c), 0.5f);
            if (selected)
            {
                g.setColour (atAThird (colour));
                g.fillRoundedRectangle (juce::Rectangle<float> (d + 1.0f, d + 1.0f).withCentre (c), 2.5f);
            }
            break;
        }
        case 16:
            g.setColour (colour);
            // A plain 5-pixel filled square.
            g.fillRect (juce::Rectangle<float> (5.0f, 5.0f).withCentre (c));
            break;
        case 17:
        case 18:
            // The colour set here is the one the badge's ring and digits are drawn in; type 18
            // adds corner brackets 14 pixels across when selected.
            g.setColour (colour);
            drawNumberedHandle (g, c, text, textColour);
            if (handleType == 18 && selected)
                drawCornerBrackets (g, juce::Rectangle<float> (14.0f, 14.0f).withCentre (c));
            break;
        case 19:
        {
            juce::Path flag;
            // A 10-pixel-wide pentagon flag with its point at y 1 and its body from y 6 to 13,
            // label bottom-centred inside it.
            flag.startNewSubPath (cx, 1.0f);
            flag.lineTo (cx - 5.0f, 6.0f);
            flag.lineTo (cx - 5.0f, 13.0f);
            flag.lineTo (cx + 5.0f, 13.0f);
            flag.lineTo (cx + 5.0f, 6.0f);
            flag.closeSubPath();
            g.setColour (scheme (cid::selectionmain).withAlpha (mouseOver ? 1.0f : 0.6f));
            g.fillPath (flag);
            g.setColour (scheme (cid::textmain));
            g.setFont (regularFont10().boldened());
            g.drawText (text, juce::Rectangle<float> (cx - 4.0f, 1.0f, 8.0f, 12.0f), juce::Justification::centredBottom, false);
            break;
        }
        case 20:
            g.setColour (colour);
            // An 8-pixel ring with a 0.87 stroke.
            g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (c), 0.87f);
            break;
        case 21:
        {
            juce::Path arcs;
            // Two opposite arcs of radius 4, each 1.6 radians wide, one centred on angle and one
            // on the reverse direction.
            arcs.addCentredArc (cx, cy, 4.0f, 4.0f, 0.0f, angle - 0.8f, angle + 0.8f, true);
            arcs.addCentredArc (cx, cy, 4.0f, 4.0f, 0.0f, angle + pi - 0.8f, angle + pi + 0.8f, true);
            g.setColour (colour);
            g.strokePath (arcs, juce::PathStrokeType (0.85f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }
        case 22:
        {
            juce::Path outline;
            // Pressing grows the outline by 0.25 pixel.
            createHandleOutlinePath (outline, c, outlineShape, angle, pressed ? 0.25f : 0.0f);
            g.setColour (colour);
            g.fillPath (outline);
            if (selected)
            {
                juce::Path ring;
                // With a visible secondColour the selection shows as a thin 0.5-pixel outline one
                // pixel outside the handle; otherwise a wider filled halo at a third of the alpha
                // is painted over it.
                if (secondColour.getAlpha() != 0)
                {
                    createHandleOutlinePath (ring, c, outlineShape, angle, pressed ? 1.25f : 1.0f);
                    g.setColour (secondColour);
                    g.strokePath (ring, juce::PathStrokeType (0.5f));
                }
                else
                {
                    createHandleOutlinePath (ring, c, outlineShape, angle, pressed ? 1.5f : 1.25f);
                    g.setColour (atAThird (colour));
                    g.fillPath (ring);
                }
            }
            break;
        }
        default:
            break;
    }
}
} // namespace qrel
