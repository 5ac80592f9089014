/*
 * Draws one band of the spectrum display as a shaded column and keeps its frequency, width, gain
 * and mode as cached copies of four properties of a bound tree. Each property callback stores the
 * new value, repaints and calls updateLayout. updateLayout derives the band's look, counts the
 * active bands among the four in the tree and hands the lowest of them to the handle layout. The
 * wheel changes the width within the free room the display reports: a ghost keeps the result
 * itself, a bound band writes it through the tree's undo manager. paint chooses between the
 * pitch-track, narrow and wide looks, and for the ghost cuts a plus out of its area through a
 * single-channel mask.
 */
#include "gui/BandViewer.h"

#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/SchemeColour.h"
#include "engine/BrivaneParameters.h"
#include "gui/SpectrumDisplay.h"

#include <cmath>

namespace qrel
{
namespace
{
    // Edge shading: alphas 102, 76, 51, 26, 0 of the fill colour, fading over
    // the given positions.
    juce::ColourGradient fade (juce::Colour c, juce::Point<float> from, juce::Point<float> to, float alphaScale = 1.0f)
    {
        // Each alpha is scaled and rounded before use, so with alphaScale 0.8 the edge alpha 102
        // becomes 82 (81.6 rounded) and 76 becomes 61.
        auto at = [&] (int alpha) { return c.withAlpha ((juce::uint8) juce::roundToInt ((float) alpha * alphaScale)); };
        // The stops make the shading fall from 102 to 26 over the first 40 % of the way from
        // `from` to `to`; the last 60 % fade it out to 0.
        juce::ColourGradient gradient (at (102), from, at (0), to, false);
        gradient.addColour (0.1, at (76));
        gradient.addColour (0.2, at (51));
        gradient.addColour (0.4, at (26));
        return gradient;
    }
} // namespace

// The viewer itself takes no clicks, only its handles do, so the graph under the band's empty area
// stays reachable. The handles must exist before updateLayout, since layoutHandles returns early
// without centreHandle.
BandViewer::BandViewer (SpectrumDisplay* owner, int index, bool ghost)
    : display (owner), bandIndex (index), isGhost (ghost)
{
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);
    // The property callbacks repaint and move components; this asks for them to run on the message
    // thread.
    bandTree.setDeliverOnMessageThread (true);
    createHandles();
    updateLayout();
}

BandViewer::~BandViewer() = default;

void BandViewer::attachToVT (const juce::ValueTree& tree, juce::Identifier freqIdIn, juce::Identifier bwIdIn,
                             juce::Identifier gainIdIn, juce::Identifier modeIdIn)
{
    // Without a display there is no undo manager, so later writes through write are not undoable.
    bandTree.setTree (tree, display != nullptr ? display->getUndoManager() : nullptr);
    freqId = freqIdIn;
    bwId = bwIdIn;
    gainId = gainIdIn;
    modeId = modeIdIn;

    // Shared by all four callbacks: any property change redraws and recomputes the look and the
    // handle positions.
    auto changed = [this]
    {
        repaint();
        updateLayout();
    };
    // The var is read as a double and narrowed to float; paint and layoutHandles use only these
    // cached copies, never the tree directly.
    bandTree.addPropertyCallback (freqId, [this, changed] (const juce::var& v) { freq = (float) (double) v; changed(); });
    bandTree.addPropertyCallback (bwId, [this, changed] (const juce::var& v) { bw = (float) (double) v; changed(); });
    bandTree.addPropertyCallback (gainId, [this, changed] (const juce::var& v) { gain = (float) (double) v; changed(); });
    // The mode is stored as an int and cast back to BandMode.
    bandTree.addPropertyCallback (modeId, [this, changed] (const juce::var& v) { mode = BandMode ((int) v); changed(); });

    updateLayout();
    repaint();
}

void BandViewer::updateLayout()
{
    // lowPassLook holds for a track band or any band whose low edge reaches the graph's low end;
    // fullRange only for a non-track band reaching both ends, in which case paint shades neither
    // edge.
    const auto edges = bandEdges (freq, bw);
    isTrack = mode == bandTrack;
    lowPassLook = isTrack || spectrumAxis::reachesLowEnd (edges.low);
    fullRange = ! isTrack && spectrumAxis::reachesLowEnd (edges.low) && spectrumAxis::reachesHighEnd (edges.high);

    activeBandCount = 0;
    int lowest = -1;
    float lowestFreq = 0.0f;
    const auto& tree = bandTree.tree;
    // Only bands whose mode differs from bandOff count. A strictly smaller frequency is needed to
    // replace the lowest, so ties keep the lower index: with band 0 off, band 1 at 300 Hz and
    // bands 2 and 3 at 120 Hz, the count is 3 and lowest is 2.
    if (tree.isValid())
        for (int b = 0; b < 4; ++b)
            if ((int) tree.getProperty (brivane::id::bandmode[b]) != bandOff)
            {
                ++activeBandCount;
                const auto f = (float) (double) tree.getProperty (brivane::id::bandfreq[b]);
                if (lowest < 0 || f < lowestFreq)
                {
                    lowest = b;
                    lowestFreq = f;
                }
            }

    // Every viewer computes the same lowest band from the shared tree, so only that band shows the
    // pitch-track button.
    layoutHandles (lowest);
}

void BandViewer::setSelected (bool shouldBeSelected)
{
    // handleMouseMove calls this on every move; returning on no change avoids a re-layout and a
    // focus change each time.
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    updateLayout();
    // toFront (true) raises the band over the other viewers and takes keyboard focus, which
    // keyPressed needs to receive Delete.
    if (selected)
        toFront (true);
    else
        giveAwayKeyboardFocus();
}

void BandViewer::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    wheelBandwidth (wheel);
}

void BandViewer::wheelBandwidth (const juce::MouseWheelDetails& wheel)
{
    // Example: a deltaY of 0.1 gives a step of 0.015 and so 9.35 * 0.015 = 0.14 octaves of width;
    // with Ctrl held the step is 0.00075, about 0.007 octaves.
    float step = wheel.deltaY * 0.15f;
    if (juce::ModifierKeys::currentModifiers.isCtrlDown())
        step *= 0.05f;
    // Flips the sign when the wheel reports reversed scrolling.
    if (wheel.isReversed)
        step = -step;

    // The free room applied below is at most 10.5 octaves (as for a Shift
    // drag): of the range only the 1/6-octave floor can bind.
    const auto& widths = brivane::bandWidthRange;
    // The width is clamped to the parameter range first, then below to the free room.
    float newBw = juce::jlimit (widths.getMinimum(), widths.getMaximum(), bw + 9.35f * step);
    if (display != nullptr)
    {
        // The free range is looked up around the band's current centre, with this viewer passed to
        // the display's search.
        const float room = display->findFreeRange (freq, this).maxBandwidth;
        // No room at all: the centre lies inside another band (automation, a
        // preset); keep the width rather than write 0 octaves.
        if (room <= 0.0f)
            return;
        newBw = std::min (newBw, room);
    }

    // A ghost has no tree to write to, so the width stays local and is also recorded as its
    // preferred width.
    if (isGhost)
    {
        bw = newBw;
        preferredBw = newBw;
    }
    else
    {
        // A bound band only writes; its bw callback then updates the cached width.
        write (bwId, (double) newBw);
    }
    updateLayout();
    repaint();
}

void BandViewer::write (const juce::Identifier& id, const juce::var& value)
{
    // An unbound viewer has an invalid tree, so writes are dropped silently.
    if (bandTree.tree.isValid())
        bandTree.tree.setProperty (id, value, bandTree.undoManager);
}

void BandViewer::resized()
{
    // Only a bound band has handles, since createHandles returns before making them for the ghost.
    // The gain bar's width of 50 is provisional: updateLayout, through layoutHandles, sets its
    // span to the band's.
    if (lowEdgeHandle != nullptr)
    {
        lowEdgeHandle->setSize (8, getHeight());
        highEdgeHandle->setSize (8, getHeight());
        gainHandle->setSize (50, 8);
    }
    updateLayout();
}

void BandViewer::paint (juce::Graphics& g)
{
    // The axes come from the display, so nothing can be placed without one; an off band draws
    // nothing.
    if (mode == bandOff || display == nullptr)
        return;

    const auto c = getSchemeColour (this, cid::bandwidthfill);
    const auto edges = bandEdges (freq, bw);
    const auto& fAxis = display->frequencyAxis;
    float lowX = fAxis.toPixel (edges.low);
    float highX = fAxis.toPixel (edges.high);
    // The pixel of trackBandTop, where the dashed gain line of a track band starts.
    const float x50 = fAxis.toPixel (trackBandTop);
    const float gainY = display->primaryLevelAxis.toPixel (gain);
    const float H = (float) getHeight();
    // Width of the edge shading: 32 px for a band, 2 px for the ghost.
    const float w = isGhost ? 2.0f : 32.0f;

    // The thin 0.25 px edge line is drawn only for bound bands.
    auto edgeLine = [&] (float x)
    {
        if (! isGhost)
        {
            g.setColour (c);
            g.fillRect (x, 0.0f, 0.25f, H);
        }
    };

    // A track band spans from the graph's left edge to a quarter octave above trackUpperFreq: with
    // trackUpperFreq at 50 Hz the top lies at 50 * 2^0.25, about 59.5 Hz. Only the top edge is
    // shaded.
    if (isTrack)
    {
        lowX = 0.0f;
        highX = fAxis.toPixel (std::exp2 (0.25) * (double) trackUpperFreq);
        g.setGradientFill (fade (c, { highX, 0.0f }, { highX - w, 0.0f }));
        g.fillRect (highX - w, 0.0f, w, H);

        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        // Dashes of 5 px with 4 px gaps mark the top; the gain line starts at dash index 1, the
        // gap, so it begins with a space.
        g.drawDashedLine ({ highX, 0.0f, highX, H }, dashes, 2, 0.75f, 0);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 64));
        g.drawDashedLine ({ x50, gainY, highX, gainY }, dashes, 2, 0.75f, 1);
    }
    else if (highX - lowX <= 2.0f * w && ! lowPassLook)
    {
        juce::ColourGradient across (c.withAlpha ((juce::uint8) 102), lowX, 0.0f, c.withAlpha ((juce::uint8) 102), highX, 0.0f, false);
        const std::pair<double, int> stops[] = { { 0.05, 76 }, { 0.1, 51 }, { 0.2, 26 }, { 0.5, 0 },
                                                 { 0.8, 26 },  { 0.9, 51 }, { 0.95, 76 } };
        for (const auto& [position, alpha] : stops)
            across.addColour (position, c.withAlpha ((juce::uint8) alpha));
        g.setGradientFill (across);
        g.fillRect (lowX, 0.0f, highX - lowX, H);
        edgeLine (lowX);
        edgeLine (highX);
    }
    else
    {
        // The low edge is shaded only when it is visible: not for a band reaching the low end and
        // not for a full-range band. The high edge is shaded unless the band is full range.
        if (! lowPassLook && ! fullRange)
        {
            g.setGradientFill (fade (c, { lowX, 0.0f }, { lowX + w, 0.0f }));
            g.fillRect (lowX, 0.0f, w, H);
            edgeLine (lowX);
        }
        if (! fullRange)
        {
            g.setGradientFill (fade (c, { highX, 0.0f }, { highX - w, 0.0f }));
            g.fillRect (highX - w, 0.0f, w, H);
            edgeLine (highX);
        }
    }

    // The gain strip runs the band's width, from 0.625 px above the gain line to 12 px below it,
    // with every alpha scaled by 0.8.
    if (! isGhost)
    {
        g.setGradientFill (fade (c, { 0.0f, gainY - 0.625f }, { 0.0f, gainY + 12.0f }, 0.8f));
        g.fillRect (lowX, gainY - 0.625f, highX - lowX, 12.625f);
    }
    else
    {
        // The plus is scaled by 1.5, then centred horizontally on the band with its centre 14 px
        // from the top.
        auto plus = createTextPath ("+", juce::Font::bold);
        plus.applyTransform (juce::AffineTransform::scale (1.5f));
        const auto glyphBounds = plus.getBounds();
        plus.applyTransform (juce::AffineTransform::translation ((lowX + highX) / 2.0f - glyphBounds.getCentreX(),
                                                                 14.0f - glyphBounds.getCentreY()));
        paintGhostArea (g, { lowX, 0.0f, highX - lowX, H }, plus);
    }
}

void BandViewer::paintGhostArea (juce::Graphics& g, juce::Rectangle<float> area, const juce::Path& plus)
{
    // Alpha 26 of white; the box is the glyph's bounds grown by 1 px on each side.
    const auto colour = juce::Colours::white.withAlpha ((juce::uint8) 26);
    const auto box = plus.getBounds().expanded (1.0f);

    // The plus is cut out of the area (even-odd). A glyph outline may be made
    // of overlapping strokes, whose crossing even-odd filling would fill
    // again; so outside the plus's box the area is filled as it is, and
    // inside the box through a mask of the area without the glyph's interior.
    juce::Path outside;
    // Adding the overlap a second time makes it a hole under even-odd filling, so this fill covers
    // the area except the part inside the glyph's box.
    outside.addRectangle (area);
    const auto overlap = box.getIntersection (area);
    if (! overlap.isEmpty())
        outside.addRectangle (overlap);
    outside.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (outside);

    // The mask is built at physical resolution: a 10 x 12 box at a scale of 2 gives a 20 x 24
    // mask.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = (int) std::ceil (box.getWidth() * s), h = (int) std::ceil (box.getHeight() * s);
    // A box with no physical pixels leaves nothing to mask, and that part of the area stays
    // unfilled.
    if (w < 1 || h < 1)
        return;
    juce::Image mask (juce::Image::SingleChannel, w, h, true);
    {
        juce::Graphics mg (mask);
        // Maps the box's top-left to the mask's origin and scales logical units to physical
        // pixels.
        mg.addTransform (juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled (s));
        mg.setColour (juce::Colours::white);
        auto glyph = plus;
        // Non-zero winding fills overlapping strokes of the glyph once, unlike the even-odd rule.
        glyph.setUsingNonZeroWinding (true);
        mg.fillPath (glyph);
    }
    {
        // Inside the area the mask keeps what the glyph leaves; outside it,
        // what the glyph covers: the area and the glyph taken exclusively.
        const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readWrite);
        // Each mask pixel is tested at its centre in the viewer's coordinates. Inside the area its
        // coverage is inverted, so glyph pixels become 0 and the rest 255; outside the area only
        // glyph pixels stay set.
        for (int y = 0; y < h; ++y)
        {
            const float cy = box.getY() + ((float) y + 0.5f) / s;
            for (int x = 0; x < w; ++x)
            {
                const float cx = box.getX() + ((float) x + 0.5f) / s;
                auto* a = pixels.getPixelPointer (x, y);
                if (area.contains (cx, cy))
                    *a = (juce::uint8) (255 - *a);
            }
        }
    }
    // The saved state undoes the mask clip when this returns; the clip maps the mask back by 1 / s
    // and onto the box, and the fill keeps the colour set above.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (mask, juce::AffineTransform::scale (1.0f / s).translated (box.getX(), box.getY()));
    g.fillRect (box);
}
} // namespace qrel
