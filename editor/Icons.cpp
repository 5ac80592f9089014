/*
 * Builds the editor's vector icons as paths in fixed design units and wraps each in a DrawablePath
 * filled with one colour. Stroked shapes are first turned into outline paths, so each drawable
 * only fills, and the winding rule set on each outline decides whether overlapping parts stay
 * filled. Functions returning raw pointers hand over a newly allocated drawable that the caller
 * owns; the others return it in a unique_ptr.
 */
#include "editor/Icons.h"

#include "editor/LookNFeel.h"

namespace
{
// Sets the path and fill on the drawable and returns the same pointer, so a fresh drawable can be
// configured and returned in one expression.
template <typename Drawable>
Drawable* withPath (Drawable* d, const juce::Path& p, juce::Colour c)
{
    d->setPath (p);
    d->setFill (c);
    return d;
}

juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}
} // namespace

// addLineOfText puts the baseline at y = 0, so most of the glyphs lie at negative y; callers must
// use the path's bounds rather than assume it starts at the origin.
juce::Path createTextPath (const juce::String& text, int fontStyleFlags)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (makeFont (16.0f, fontStyleFlags), text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

juce::DrawablePath* createRemoveBandIcon()
{
    juce::Path p;
    // Two 4-wide strokes cross as diagonals of a 20 by 20 box.
    p.addLineSegment ({ 0.0f, 0.0f, 20.0f, 20.0f }, 4.0f);
    p.addLineSegment ({ 0.0f, 20.0f, 20.0f, 0.0f }, 4.0f);
    auto rounded = p.createPathWithRoundedCorners (1.5f);
    // Nonzero winding keeps the centre, where the two strokes overlap, filled.
    rounded.setUsingNonZeroWinding (true);
    return withPath (new juce::DrawablePath(), rounded, juce::Colour (0xFF000000));
}

juce::DrawablePath* createPresetPreviousIcon (juce::Colour c)
{
    // An equilateral triangle of side 10 with its bounding box centred on the origin and its apex
    // up; 4.330127 is half its height, 5 times the square root of 3 over 2.
    const auto p = triangle (-5.0f, 4.330127f, 5.0f, 4.330127f, 0.0f, -4.330127f);
    return withPath (new juce::DrawablePath(), p.createPathWithRoundedCorners (1.0f), c);
}

juce::DrawablePath* createPresetNextIcon (juce::Colour c)
{
    // The same triangle flipped, apex down.
    const auto p = triangle (-5.0f, -4.330127f, 5.0f, -4.330127f, 0.0f, 4.330127f);
    return withPath (new juce::DrawablePath(), p.createPathWithRoundedCorners (1.0f), c);
}

juce::DrawablePath* createBypassIcon (const juce::Colour& c)
{
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
    const float pi = juce::MathConstants<float>::pi;

    juce::Path arc;
    // A ring of radius 6 round (10, 10) with a quarter-turn gap centred on 12 o'clock, since the
    // angles run clockwise from the top. The stem from y 3 to the centre passes through that gap,
    // so the two outlines do not overlap and even-odd filling leaves no holes.
    arc.addCentredArc (10.0f, 10.0f, 6.0f, 6.0f, 0.0f, pi / 4.0f, 7.0f * pi / 4.0f, true);
    juce::Path line;
    line.startNewSubPath (10.0f, 3.0f);
    line.lineTo (10.0f, 10.0f);

    juce::Path icon, lineOutline;
    stroke.createStrokedPath (icon, arc);
    stroke.createStrokedPath (lineOutline, line);
    icon.addPath (lineOutline);
    icon.setUsingNonZeroWinding (false);
    return withPath (new juce::DrawablePath(), icon, c);
}

std::unique_ptr<juce::DrawablePath> createUndoRedoIcon (int direction, const juce::Colour& c)
{
    const float pi = juce::MathConstants<float>::pi;
    juce::Path p;
    p.startNewSubPath (15.0f, 28.0f);
    p.lineTo (20.0f, 28.0f);
    // The arc continues the open path: it runs from the bottom of a circle of radius 8 round (23,
    // 20), through its right side, to the top at (23, 12). From there the line runs left to the
    // tip at (5, 12).
    p.addCentredArc (23.0f, 20.0f, 8.0f, 8.0f, 0.0f, pi, 0.0f, false);
    p.lineTo (5.0f, 12.0f);

    // Tilts the hook 45 degrees anticlockwise on screen about (20, 20). For redo the result is
    // then mirrored, with x becoming 40 - x, about the same centre line.
    auto transform = juce::AffineTransform::rotation (-pi / 4.0f, 20.0f, 20.0f);
    if (direction != 0)
        transform = transform.followedBy (juce::AffineTransform (-1.0f, 0.0f, 40.0f, 0.0f, 1.0f, 0.0f));
    p.applyTransform (transform);

    juce::Path icon;
    juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
        .createStrokeWithArrowheads (icon, p, 0.0f, 0.0f, 14.0f, 12.124355f);
    icon.setUsingNonZeroWinding (true);

    auto d = std::make_unique<juce::DrawablePath>();
    withPath (d.get(), icon, c);
    return d;
}

std::unique_ptr<juce::DrawablePath> createComboBoxArrowsIcon (juce::Colour c)
{
    // Two triangles 8 wide and 6 tall, with apexes at y 4.8 and 19.2 and a 2.4 gap between their
    // bases, mirrored about y = 12.
    auto p = triangle (8.0f, 4.8f, 12.0f, 10.8f, 4.0f, 10.8f);
    p.addPath (triangle (8.0f, 19.2f, 12.0f, 13.2f, 4.0f, 13.2f));
    auto d = std::make_unique<juce::DrawablePath>();
    withPath (d.get(), p.createPathWithRoundedCorners (1.0f), c);
    return d;
}

std::unique_ptr<juce::DrawablePath> createPhaseMatchIcon (juce::Colour c)
{
    juce::Path waves;
    for (const float offset : { -8.0f, 8.0f })
    {
        waves.startNewSubPath (0.0f, offset);
        // Each wave is one sine period sampled at x 0 to 29; it starts upwards on screen, since y
        // grows downwards.
        for (int x = 0; x < 30; ++x)
            waves.lineTo ((float) x, offset - 6.0f * std::sin (2.0f * juce::MathConstants<float>::pi * (float) x / 30.0f));
    }

    juce::Path icon;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
        .createStrokedPath (icon, waves);
    // The 5-wide strokes of the two waves come close where their crests approach y = 0, and
    // nonzero winding keeps any overlap filled.
    icon.setUsingNonZeroWinding (true);

    auto d = std::make_unique<juce::DrawablePath>();
    withPath (d.get(), icon, c);
    return d;
}
