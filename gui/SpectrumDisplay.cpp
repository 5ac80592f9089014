/*
 * Draws the frequency graph and turns mouse gestures over it into bands. Curve data arrives as a
 * binary block in a state-tree property. valueTreePropertyChanged passes that block to
 * takeCurveBlock, which fills displayCurves under curveLock. paint copies those curves under the
 * same lock into per-curve pixel rows, tilts them and draws them as stacked layers. mouseMove
 * sizes the ghost band with findFreeRange, and a click turns the ghost into the first free band
 * through BandSettings. resized sets the axis pixel ends and binds the band viewers.
 */
#include "gui/SpectrumDisplay.h"

#include "gui/CurveIntake.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "engine/BrivaneParameters.h"
#include "framework/BlockWrapper.h"
#include "framework/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qrel
{
namespace
{
    // The row count and row length of every curve buffer follow AnalyserCurveBlock, so
    // curvePixels, displayCurves and the paint loops agree on sizes.
    constexpr int numPoints = AnalyserCurveBlock::numPoints;
    constexpr int numCurves = AnalyserCurveBlock::maxCurves;
    // clearCurves writes this level into every point. It lies far below the secondary axis's -80
    // dB floor, so a cleared curve sits off the bottom of the graph.
    constexpr float silenceDb = -200.0f;
} // namespace

void BandSettings::writeToTree (juce::ValueTree params, int bandIndex, juce::UndoManager* undoManager) const
{
    // Only indices 0 to 3 match the four band property ids. Any other index, or a missing params
    // node, leaves the tree untouched.
    if (! params.isValid() || bandIndex < 0 || bandIndex > 3)
        return;
    params.setProperty (brivane::id::bandfreq[bandIndex], freq, undoManager);
    params.setProperty (brivane::id::bandbw[bandIndex], bw, undoManager);
    params.setProperty (brivane::id::bandgain[bandIndex], gain, undoManager);
    params.setProperty (brivane::id::bandmode[bandIndex], (int) mode, undoManager);
}

//==============================================================================
SpectrumDisplay::SpectrumDisplay (PluginEditor* editor)
    : PluginComponent (editor)
{
    backgroundColour = getColour (cid::dispbackground);
    gridColour = getColour (cid::dispruler);
    cachedImage.reset();
    repaint();

    // Callbacks from params run on the message thread, so they may touch components directly.
    paramsData.setDeliverOnMessageThread (true);
    paramsData.setTree (getStateChild (id::params), getUndoManager());

    // With no editor, the lookup starts from an invalid tree and yields an invalid one, so no
    // curve blocks ever arrive.
    curveTree = getGrandchildTree (editor != nullptr ? editor->pluginData : juce::ValueTree(), id::vd, brivane::id::acurvesetdata);
    curveTree.addListener (this);

    // Fills displayCurves with silence so the first paint has defined data before any block comes
    // in.
    clearCurves();

    primaryLevelAxis.min = -26.0;
    primaryLevelAxis.max = 26.0;
    primaryLevelAxis.update();
    secondaryLevelAxis.min = -80.0;
    secondaryLevelAxis.max = 0.0;
    secondaryLevelAxis.update();
    frequencyAxis.min = spectrumAxis::lowestFrequency;
    frequencyAxis.max = spectrumAxis::highestFrequency;
    frequencyAxis.update();

    setSize (400, 200);

    // The ghost has index -1 and starts hidden, since addChildComponent does not show it;
    // mouseMove shows and sizes it.
    ghostBand = std::make_unique<BandViewer> (this, -1, true);
    ghostBand->mode = bandOn;
    ghostBand->repaint();
    ghostBand->updateLayout();
    addChildComponent (*ghostBand);

    // The four viewers are owned by bandViewers and take indices 0 to 3, matching the band
    // property ids.
    for (int i = 0; i < 4; ++i)
    {
        auto* viewer = new BandViewer (this, i, false);
        addAndMakeVisible (viewer);
        bandViewers.add (viewer);
    }

    displayData.setDeliverOnMessageThread (true);
    // Display values are stored without an undo manager, so analysis data never enters the undo
    // history.
    displayData.setTree (getStateChild (id::vd), nullptr);

    // Moves the top of every track band to the tracked frequency, but never below trackBandTop.
    // Only viewers whose edge actually changed, and that are track viewers, repaint.
    displayData.addPropertyCallback (brivane::id::f0trackfreq, [this] (const juce::var& value)
    {
        const float upper = std::max (trackBandTop, (float) (double) value);
        for (auto* viewer : bandViewers)
            if (viewer->mode == bandTrack && upper != viewer->trackUpperFreq)
            {
                viewer->trackUpperFreq = upper;
                if (viewer->isTrack)
                    viewer->repaint();
            }
    });
    paramsData.addPropertyCallback (id::bypass, [this] (const juce::var& value)
    {
        // Leaving bypass drops the curves captured before it. paint skips the curves while
        // bypassed, so a repaint is needed either way.
        if (! (bool) value)
            clearCurves();
        repaint();
    });

    lowerEdgePoints.reserve (128);
    for (auto& row : curvePixels)
        row.setSize (numPoints);
}

SpectrumDisplay::~SpectrumDisplay()
{
    // The tree keeps a pointer to this listener, so it is removed before the display goes away.
    curveTree.removeListener (this);
}

void SpectrumDisplay::clearCurves()
{
    // Uses the same lock as paint and takeCurveBlock, so no reader sees a half-cleared set.
    const juce::SpinLock::ScopedLockType lock (curveLock);
    displayCurves.count = numCurves;
    for (int k = 0; k < numCurves; ++k)
    {
        displayCurves.ids[k] = k;
        std::fill (displayCurves.curves[k], displayCurves.curves[k] + numPoints, silenceDb);
    }
}

juce::ValueTree SpectrumDisplay::getGrandchildTree (const juce::ValueTree& tree, const juce::Identifier& child,
                                                    const juce::Identifier& grandchild)
{
    return tree.getChildWithName (child).getChildWithName (grandchild);
}

//==============================================================================
void SpectrumDisplay::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the vd property of the curve-set node carries curve blocks; other changes on that tree
    // are ignored.
    if (tree.getType() != brivane::id::acurvesetdata || property != id::vd)
        return;
    const auto* block = tree.getPropertyPointer (property)->getBinaryData();
    // A value that holds no binary block yields null and is skipped.
    if (block == nullptr)
        return;
    if (takeCurveBlock (block->getData(), block->getSize(), incomingCurves, displayCurves, curveLock))
        repaint();
}

//==============================================================================
FreeBandRange SpectrumDisplay::findFreeRange (float f, const BandViewer* exclude) const
{
    // Starts with the whole axis and narrows it to the nearest band edge on each side of f.
    FreeBandRange r;
    bool blocked = false;
    for (auto* v : bandViewers)
    {
        // Counts every band that is not off, the excluded one included, so callers can tell
        // whether a slot is free.
        if (v->mode != bandOff)
            ++r.activeBands;
        if (v == exclude || v->mode == bandOff)
            continue;

        // A track band takes the graph's low end up to its top.
        float lo = spectrumAxis::lowestFrequency, hi = trackBandTop;
        // A band drawn as a low-pass reaches down to the lowest frequency, whatever its lower
        // edge.
        if (v->mode != bandTrack)
        {
            const auto edges = bandEdges (v->freq, v->bw);
            hi = edges.high;
            lo = v->lowPassLook ? spectrumAxis::lowestFrequency : edges.low;
        }

        // A band wholly below f raises the lower limit, and one wholly above lowers the upper
        // limit. An f on or between a band's edges stops the search.
        if (f > hi)
            r.low = std::max (r.low, hi);
        else if (f < lo)
            r.high = std::min (r.high, lo);
        else
        {
            blocked = true;
            break;
        }
    }

    if (blocked)
    {
        r.low = r.high = r.maxBandwidth = 0.0f;
        return r;
    }
    // A band centred on f spans equal octaves on both sides, so the nearer limit decides. For
    // example, f 1000 Hz with low 250 and high 8000 gives ratios 4 and 8; log2 of 4 is 2, so the
    // widest band is 4 octaves.
    r.maxBandwidth = 2.0f * std::log2 (std::min (r.high / f, f / r.low));
    return r;
}

void SpectrumDisplay::addBand()
{
    ghostBand->setVisible (false);

    const auto params = paramsData.tree;
    for (int i = 0; i < 4; ++i)
    {
        // Takes the first slot that is off. With all four in use, nothing is written and no band
        // is selected.
        if ((int) params.getProperty (brivane::id::bandmode[i]) == bandOff)
        {
            // A new band starts on, at the ghost's frequency and width, with 0 dB gain, written
            // through the undo manager.
            BandSettings { bandOn, ghostBand->freq, ghostBand->bw, 0.0 }.writeToTree (params, i, getUndoManager());
            bandViewers[i]->setSelected (true);
            break;
        }
    }

    // mouseMove may have narrowed the ghost to fit a gap; restoring its preferred width keeps that
    // narrowing from carrying over to the next placement.
    if (ghostBand->bw != ghostBand->preferredBw)
    {
        ghostBand->bw = ghostBand->preferredBw;
        ghostBand->repaint();
        ghostBand->updateLayout();
    }
}

void SpectrumDisplay::attachBandViewers()
{
    for (int i = 0; i < bandViewers.size(); ++i)
    {
        // Viewer i listens to band i's four properties. Each viewer and the ghost cover the whole
        // display, so they can draw a band anywhere on it.
        bandViewers[i]->attachToVT (paramsData.tree, brivane::id::bandfreq[i], brivane::id::bandbw[i],
                                    brivane::id::bandgain[i], brivane::id::bandmode[i]);
        bandViewers[i]->setBounds (getLocalBounds());
    }
    ghostBand->setBounds (getLocalBounds());
}

//==============================================================================
void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto& freqs = brivane::bandFreqRange;
    // The pointer's frequency is clamped to the band parameter range before the free range is
    // measured.
    const float f = juce::jlimit (freqs.getMinimum(), freqs.getMaximum(), (float) frequencyAxis.toValue (e.position.x));
    const auto r = findFreeRange (f, nullptr);

    // Pointing at free space clears any band selection.
    if (r.maxBandwidth > 0.0f)
        for (auto* v : bandViewers)
            if (v->selected)
                v->setSelected (false);

    auto& ghost = *ghostBand;
    // With four bands active there is no slot left, so the ghost hides.
    if (r.maxBandwidth > 0.0f && r.activeBands < 4)
    {
        if (ghost.preferredBw > r.maxBandwidth)
        {
            // The ghost shrinks to fit a narrower gap, but a gap of 0.2 octave or less hides it.
            // For example, a preferred 2 octaves in a 1.5-octave gap gives a 1.5-octave ghost, and
            // a 0.1-octave gap gives none.
            if (r.maxBandwidth <= 0.2f)
            {
                ghost.setVisible (false);
                return;
            }
            ghost.bw = r.maxBandwidth;
        }
        else
        {
            ghost.bw = ghost.preferredBw;
        }
        ghost.freq = f;
        ghost.gain = 0.0f;
        ghost.repaint();
        ghost.updateLayout();
        ghost.setVisible (true);
    }
    else
    {
        ghost.setVisible (false);
    }
}

void SpectrumDisplay::mouseExit (const juce::MouseEvent&)
{
    ghostBand->setVisible (false);
}

void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    for (auto* v : bandViewers)
        if (v->selected)
            v->setSelected (false);
    // Any click clears the selection. Only a left click while mouseMove has the ghost shown adds a
    // band.
    if (e.mods.isLeftButtonDown() && ghostBand->isVisible())
        addBand();
}

void SpectrumDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel events go to the ghost, translated into its own coordinates.
    if (ghostBand->isVisible())
        ghostBand->mouseWheelMove (e.getEventRelativeTo (ghostBand.get()), wheel);
}

//==============================================================================
void SpectrumDisplay::resized()
{
    for (auto* axis : { &primaryLevelAxis, &secondaryLevelAxis })
    {
        // The level axes run upward: the axis minimum maps to the bottom edge and the maximum to
        // the top, both offset by half a pixel.
        axis->pixelStart = (float) getHeight() + 0.5f;
        axis->pixelEnd = 0.5f;
        axis->update();
    }
    frequencyAxis.pixelStart = 0.0f;
    frequencyAxis.pixelEnd = (float) getWidth();
    frequencyAxis.update();
    attachBandViewers();
}

void SpectrumDisplay::paintGrid (juce::Graphics& g)
{
    paintFrequencyGrid (g);
}

void SpectrumDisplay::addLinearRamp (AlignedBuffer<float>& pixels, float slope, float offset, float scale)
{
    float* p = pixels.data;
    const int n = pixels.size;
    int i = 0;
    // Works four values per step, then the remainder, with the same result as a plain loop. For
    // example, n = 10 runs blocks at 0 and 4, then 8 and 9 singly.
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            p[i + j] += ((float) (i + j) * slope + offset) * scale;
    for (; i < n; ++i)
        p[i] += ((float) i * slope + offset) * scale;
}

void SpectrumDisplay::paint (juce::Graphics& g)
{
    // Without width the axis has no scale, and the tilt would turn into NaN pixels.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const bool bypassed = (bool) paramsData.tree.getProperty (id::bypass);
    const float width = (float) getWidth(), height = (float) getHeight();
    g.fillAll (getColour (cid::dispbackground));

    if (! bypassed)
    {
        {
            // 3 dB per octave around 1 kHz: the tilt that makes pink noise flat.
            const float L = (float) frequencyAxis.log2Min, S = (float) frequencyAxis.scale;
            const float P = frequencyAxis.pixelStart, I = (float) frequencyAxis.inverseScale;
            // Point i lies at x = i × slope. offset and scale take that x through the frequency
            // axis's inverse scale, then 3 dB per unit, then level-axis pixels, giving a tilt
            // linear in x.
            const float slope = width / (float) numPoints;
            const float offset = (L - 9.965784072875977f) * S - P;
            const float scale = I * 3.0f * (float) secondaryLevelAxis.scale;

            // The lock covers only the conversion out of displayCurves, not the drawing, so the
            // curve writer never waits for path filling.
            const juce::SpinLock::ScopedLockType lock (curveLock);
            for (int k = 0; k < numCurves; ++k)
            {
                secondaryLevelAxis.floatValuesToPixels (displayCurves.curves[k], curvePixels[k].data, numPoints);
                sanitiseSamples (curvePixels[k].data, numPoints, 1.0e6f);
                addLinearRamp (curvePixels[k], slope, offset, scale);
            }
        }

        // The smallest y is the highest point on screen, since level pixels grow downward.
        auto top = [] (const AlignedBuffer<float>& row)
        { return row.size > 0 ? *std::min_element (row.data, row.data + row.size) : 0.0f; };
        // Curve 5 is drawn as a faint outline, and only when it rises above curve 0 somewhere.
        if (top (curvePixels[5]) < top (curvePixels[0]))
            paintCurve (g, curvePixels[5], getColour (cid::harmonic1graph), true);

        // Layers go from the top pair down, each filling between curve k and curve k+1 in harmonic
        // k+2's colour. Curve 0 is filled last, so its area down to the bottom lies over the lower
        // edges of the layers above.
        paintCurveBand (g, curvePixels[3], curvePixels[4], getColour (cid::harmonic5graph));
        paintCurveBand (g, curvePixels[2], curvePixels[3], getColour (cid::harmonic4graph));
        paintCurveBand (g, curvePixels[1], curvePixels[2], getColour (cid::harmonic3graph));
        paintCurveBand (g, curvePixels[0], curvePixels[1], getColour (cid::harmonic2graph));
        paintCurve (g, curvePixels[0], getColour (cid::harmonic1graph), false);
    }

    g.setColour (getColour (cid::dispruler));
    g.setFont (regularFont10());
    // Labels sit at fixed frequencies. Values of 1000 Hz and up are shown in thousands, so 5000
    // gives 5k.
    for (int v : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = frequencyAxis.toPixel (v);
        const auto text = v >= 1000 ? juce::String (v / 1000) + "k" : juce::String (v);
        g.drawText (text, juce::Rectangle<float> (x - 10.0f, height - 15.0f, 20.0f, 10.0f), juce::Justification::centred, true);
    }
}

void SpectrumDisplay::paintCurve (juce::Graphics& g, const AlignedBuffer<float>& p, juce::Colour colour, bool outlineOnly)
{
    scratchPath.clear();
    const int n = p.size;
    if (n < 1)
        return;
    const float width = (float) getWidth(), height = (float) getHeight();
    const float step = width / (float) n;

    // The line starts 2 pixels left of the view and ends 2 pixels right of it, so its ends and
    // shadow stay out of sight.
    scratchPath.startNewSubPath (-2.0f, p.data[0]);
    for (int i = 0; i < n; ++i)
        scratchPath.lineTo ((float) i * step, p.data[i]);
    scratchPath.lineTo (width + 2.0f, p.data[n - 1]);

    if (! outlineOnly)
    {
        // Closing the path below the bottom edge turns the line into the filled area under the
        // curve.
        scratchPath.lineTo (width + 2.0f, height + 2.0f);
        scratchPath.lineTo (-2.0f, height + 2.0f);
        scratchPath.closeSubPath();
        // The shadow is drawn before the fill, so only its fringe shows beyond the curve.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 128), 1, {}).drawForPath (g, scratchPath);
        g.setColour (colour);
        g.fillPath (scratchPath);
    }
    else
    {
        g.setColour (colour.withAlpha ((juce::uint8) 128));
        g.strokePath (scratchPath, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void SpectrumDisplay::paintCurveBand (juce::Graphics& g, const AlignedBuffer<float>& lowerCurve,
                                      const AlignedBuffer<float>& upperCurve, juce::Colour colour)
{
    const int n = std::min (lowerCurve.size, upperCurve.size);
    if (n < 1)
        return;
    const float* A = lowerCurve.data;
    const float* B = upperCurve.data;
    const float width = (float) getWidth();
    const float dx = width / (float) n;

    scratchPath.clear();
    lowerEdgePoints.clear();

    auto closeBack = [this]
    {
        for (auto it = lowerEdgePoints.rbegin(); it != lowerEdgePoints.rend(); ++it)
            scratchPath.lineTo (it->x, it->y + 2.0f);
        scratchPath.closeSubPath();
        lowerEdgePoints.clear();
    };

    // A column is inside when the lower curve's y exceeds the upper curve's by more than a quarter
    // pixel. With A 100 and B 99.5 it is inside; with B 99.8, or B above 100, it is not.
    auto isInside = [&] (int l) { return A[l] - std::min (A[l], B[l]) > 0.25f; };
    // Lies halfway between A and the smaller of A and B; outside the band, this is where a region
    // ends or starts.
    auto midpoint = [&] (int l) { return (std::min (A[l], B[l]) + A[l]) * 0.5f; };

    bool inside = isInside (0);
    if (inside)
    {
        scratchPath.startNewSubPath (0.0f, B[0]);
        lowerEdgePoints.push_back ({ 0.0f, A[0] });
    }
    float px = 0.0f, pl = A[0];

    for (int l = 1; l < n; ++l)
    {
        const float x = (float) l * dx;
        const bool now = isInside (l);
        // When entering a region, the outline starts at the previous column's end point, so the
        // region opens tapered.
        if (now && ! inside)
        {
            scratchPath.startNewSubPath (px, pl);
            scratchPath.lineTo (x, B[l]);
            lowerEdgePoints.push_back ({ x, A[l] });
        }
        else if (now)
        {
            scratchPath.lineTo (x, B[l]);
            lowerEdgePoints.push_back ({ x, A[l] });
        }
        else if (inside)
        {
            // When leaving a region, the outline runs to the midpoint, then back along the saved
            // lower points set 2 pixels lower, and closes.
            scratchPath.lineTo (x, midpoint (l));
            closeBack();
        }
        inside = now;
        px = x;
        pl = now ? A[l] : midpoint (l);
    }

    // A region still open at the right edge is carried 5 pixels past it before closing.
    if (inside)
    {
        scratchPath.lineTo (width + 5.0f, B[n - 1]);
        scratchPath.lineTo (width + 5.0f, A[n - 1]);
        closeBack();
    }

    // Non-zero winding makes overlapping sub-paths fill together instead of cancelling each other.
    scratchPath.setUsingNonZeroWinding (true);
    g.setColour (colour);
    g.fillPath (scratchPath);
    scratchPath.clear();
}

void SpectrumDisplay::paintOverChildren (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const int width = getWidth(), height = getHeight();
    // Blurs a strip just below the display, 20 pixels wider on each side, so its shadow reaches up
    // into the bottom edge.
    const juce::DropShadow bottom (juce::Colours::black.withAlpha ((juce::uint8) 153), 8, {});
    const juce::Rectangle<int> below (-20, height, width + 40, 20);
    // Normally a gradient fades the top 10 pixels out from the background colour. In screenshot
    // mode, both edges are drawn as path shadows instead, the top one in backgroundColour.
    if (! screenshotMode)
    {
        bottom.drawForRectangle (g, below);
        const auto bg = getColour (cid::dispbackground);
        g.setGradientFill (juce::ColourGradient::vertical (bg, 0.0f, bg.withAlpha ((juce::uint8) 0), 10.0f));
        g.fillRect (0, 0, width, 10);
    }
    else
    {
        juce::Path shadowPath;
        shadowPath.addRectangle (below);
        bottom.drawForPath (g, shadowPath);

        juce::Path topPath;
        topPath.addRectangle (0.0f, -5.0f, (float) width, 10.0f);
        juce::DropShadow (backgroundColour, 10, {}).drawForPath (g, topPath);
    }
}
} // namespace qrel
