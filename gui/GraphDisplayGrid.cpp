// The grid building of the graph displays: general graph code that the
// product does not reach. The spectrum display paints itself whole
// (SpectrumDisplay::paint) and never calls paintCached, so none of this runs
// in the product; it is kept apart so that the product's drawing path reads
// alone.
#include "gui/GraphDisplay.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"

#include "editor/PluginEditor.h"

#include <cmath>

namespace qrel
{
// When the cache is off, the grid is rebuilt and drawn straight into g on every paint.
void GraphDisplay::paintCached (juce::Graphics& g)
{
    if (! useImageCache)
    {
        gridFills.clear();
        gridLabels.clear();
        paintGrid (g);
        paintItems (g);
        return;
    }

    // s is the number of device pixels per logical unit, for example 2 on a high-density screen.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Pixel alignment is judged in the coordinates of the window the host
    // scales; the top-level component stands in when there is none.
    const juce::Component* reference = findParentComponentOfClass<PluginEditor>();
    if (reference == nullptr)
        reference = getTopLevelComponent();
    const auto r = reference == this ? getLocalBounds() : reference->getLocalArea (this, getLocalBounds());

    // The component's rectangle, as seen from the reference component, is scaled to device pixels
    // and widened to whole pixels. Example: x 11 at s 1.5 gives 16.5, so left is 16 and fx is 0.5.
    const float left = std::floor ((float) r.getX() * s), top = std::floor ((float) r.getY() * s);
    const float right = std::ceil ((float) r.getRight() * s), bottom = std::ceil ((float) r.getBottom() * s);
    const float fx = (float) r.getX() * s - left, fy = (float) r.getY() * s - top;
    const int w = (int) (right - left), h = (int) (bottom - top);
    if (w < 1 || h < 1)
        return;

    // The image is rebuilt only when it is missing or its device size changes. Other changes reach
    // the screen only after cachedImage is reset.
    if (cachedImage == nullptr || cachedImage->getWidth() != w || cachedImage->getHeight() != h)
    {
        cachedImage = std::make_unique<juce::Image> (juce::Image::ARGB, w, h, false, juce::NativeImageType());
        juce::Graphics ig (*cachedImage);
        // Logical grid coordinates are scaled and then shifted by the fractional offset, so that
        // grid lines land on the device pixels they will cover once blitted.
        ig.addTransform (juce::AffineTransform::scale (s).translated (fx, fy));
        if (backgroundColour.getAlpha() != 0)
        {
            ig.setColour (backgroundColour);
            ig.fillAll();
        }
        gridFills.clear();
        gridLabels.clear();
        paintGrid (ig);
        paintItems (ig);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // This undoes the build transform, so the image maps one-to-one onto device pixels;
    // low-quality resampling is enough for that.
    g.drawImageTransformed (*cachedImage, juce::AffineTransform::translation (-fx, -fy).scaled (1.0f / s));
}

void GraphDisplay::paintItems (juce::Graphics& g)
{
    // The background goes first, so fills and labels draw over it.
    paintBackground (g);

    if (borderLeft || borderTop || borderRight || borderBottom)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        juce::Path strips;
        if (borderLeft)
            strips.addRectangle (-2.0f, 0.0f, 2.5f, h);
        if (borderRight)
            strips.addRectangle (w - 0.5f, 0.0f, 2.5f, h);
        if (borderTop)
            strips.addRectangle (0.0f, -2.0f, w, 2.5f);
        if (borderBottom)
            strips.addRectangle (0.0f, h - 0.5f, w, 2.5f);
        // An alpha of 26 out of 255 is about 10% opacity.
        g.setColour (getSchemeColour (this, cid::dispruler).withAlpha ((juce::uint8) 26));
        g.fillPath (strips);
    }

    for (const auto& fill : gridFills)
    {
        g.setColour (fill.colour);
        g.fillRect (fill.area);
    }

    g.setFont (regularFont10());
    for (const auto& label : gridLabels)
    {
        g.setColour (label.colour);
        g.drawText (label.text, label.area, juce::Justification (label.justification), false);
    }
}

void GraphDisplay::addGridLine (juce::Graphics& g, const DisplayAxis& axis, float value, const juce::String& text,
                                float extent, int style, juce::Colour colour)
{
    // Values outside the range, such as 10 Hz on a 30 Hz axis, add nothing.
    if (value < axis.min || value > axis.max)
        return;

    // A gridArea of zero width falls back to the whole component.
    const auto area = gridArea.getWidth() > 0.0f ? gridArea : getLocalBounds().toFloat();
    const float ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const float W = (float) getWidth(), L = labelWidth, q = extent;

    float p = 0.0f;
    const double v = value;
    axis.valuesToPixels (&v, &p, 1);
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // At scale 1, positions snap to whole pixels; at scale 2, to half pixels (57.8 becomes
    // floor(115.6) / 2 = 57.5). Other scales stay unsnapped.
    if (s == 1.0f)
        p = std::floor (p);
    else if (s == 2.0f)
        p = std::floor (2.0f * p) / 2.0f;

    // Styles 2 to 7 and 11 draw vertical lines placed along x, so their limit is the area width;
    // the other styles use its height.
    const bool vertical = (style >= 2 && style <= 7) || style == 11;
    const float limit = vertical ? aw : ah;
    // The negated range test also rejects a NaN position.
    if (! (p > 1.0f && p < limit - 1.0f) || style < 0 || style > 13)
        return;

    // E is the larger pixel end, the bottom of a level axis. Labels within 8 pixels of it are
    // dropped so that they stay inside the component.
    const float E = std::max (axis.pixelStart, axis.pixelEnd);
    // Full-length lines use the colour blended 60% toward the background; ticks and labels keep
    // the full colour.
    const auto soft = colour.interpolatedWith (getSchemeColour (this, cid::dispbackground), 0.6f);
    constexpr int left = juce::Justification::left, right = juce::Justification::right;

    juce::Rectangle<float> line, box;
    juce::Colour lineColour = colour;
    int just = left;
    bool labelled = true, shown = true;

    switch (style)
    {
        // q is the tick length: style 0 draws a left-edge tick with a right-justified label L wide
        // beside it.
        case 0: line = { 0, p, q, 0.375f }; box = { 0, p + 0.5f, L, 10 }; just = right; break;
        case 1: line = { W - q, p, q, 0.375f }; box = { W - L, p + 0.5f, L, 10 }; shown = p < E - 8; break;
        case 2: line = { p, 0, 0.375f, q }; box = { p + 1, 5, 32, 10 }; break;
        case 3: line = { p, ah - q, 0.375f, q }; box = { p + 2, ah - 14, 32, 10 }; break;
        case 4:
        case 6:
            line = { p, 0, 0.75f, ah - q };
            lineColour = soft;
            box = { p + 2, ah - 10, 32, 10 };
            // Style 6 also keeps clear of the left label column (p > L + 2), while style 4 runs
            // closer to it.
            shown = p < W - L && (style == 4 || p > L + 2);
            break;
        case 5:
        case 7:
            line = { p, ay, 0.4f, ah - q };
            lineColour = soft;
            box = { p + 2, ah - 10, 32, 10 };
            shown = style == 5 || (p > L + 2 && p < W - L);
            break;
        case 8:
            // floor(p - 0.5) starts the 0.75-thick line on a whole pixel at or just above p.
            line = { 0, std::floor (p - 0.5f), W - q, 0.75f };
            lineColour = soft;
            box = { W - L - 2, p + 0.5f, L, 10 };
            just = right;
            shown = p < E - 8;
            break;
        case 9: line = { ax, p - 0.1f, aw - q, 0.4f }; lineColour = soft; labelled = false; break;
        case 10:
        case 12:
            // Both styles span from beyond the left label column to W - q; only style 10 snaps to
            // a whole pixel.
            line = { L + 2, style == 10 ? std::floor (p - 0.5f) : p, W - q - L - 2, 0.75f };
            lineColour = soft;
            box = { W - L - 2, p + 0.5f, L, 10 };
            just = right;
            shown = p < E - 8;
            break;
        case 11: line = { p, ah - q, 0.375f, q }; box = { p + 2, ah - 10, 32, 10 }; break;
        case 13: line = { W - q, p, q, 0.375f }; box = { W - L - 0.5f, p + 0.5f, L, 10 }; just = right; break;
        default: return;
    }

    if (! shown)
        return;
    gridFills.push_back ({ line, lineColour });
    // Style 9 and empty texts add a line only.
    if (labelled && text.isNotEmpty())
        gridLabels.push_back ({ box, text, just, colour });
}

//==============================================================================
void FreqDisplay::paintLevelGrid (juce::Graphics& g, const DisplayAxisLinear& axis, int style, bool majorOnly)
{
    struct Step
    {
        float major, minor;
        bool halfWay;
    };
    // Each entry holds a major step, a minor step, and whether the midpoint minor tick is longer.
    // halfWay is set only where major / minor is 4, so i % n == 2 is the midpoint.
    static constexpr Step steps[] = { { 1, 0.5f, false }, { 2, 0.5f, true }, { 5, 1, false },
                                      { 10, 5, false },   { 20, 5, true },   { 50, 10, false } };

    // This is the number of units that 24 pixels cover. Example: height 200 over 80 units is 2.5
    // pixels per unit, so 9.6 units, and the first major of at least 9.6 is 10, with minor step 5.
    const float unitsPer24 = 24.0f / ((float) getHeight() / (float) (axis.max - axis.min));
    // If no step is wide enough, the largest one is used.
    Step step = steps[std::size (steps) - 1];
    for (const auto& candidate : steps)
        if (candidate.major >= unitsPer24)
        {
            step = candidate;
            break;
        }

    const int n = juce::roundToInt (step.major / step.minor);
    const float E = std::max (axis.pixelStart, axis.pixelEnd);
    // Starts at the multiple of major at or below min: -35 with major 10 gives -40. Lines below
    // min are then dropped by addGridLine.
    float m = std::floor ((float) axis.min / step.major) * step.major;
    for (int i = 0; m < (float) axis.max; ++i, m += step.minor)
    {
        if (i % n == 0)
        {
            juce::String text;
            if (axis.toPixel (m) < E - 8.0f)
                text = juce::String (std::abs (m));
            // An extent of 0 lets a full-length style span the whole width; otherwise the tick is
            // 11 pixels long.
            addGridLine (g, axis, m, text, majorOnly ? 0.0f : 11.0f, style, gridColour);
        }
        else if (! majorOnly)
        {
            const bool half = step.halfWay && i % n == 2;
            addGridLine (g, axis, m, {}, half ? 6.0f : 3.0f, style, gridColour);
        }
    }
}

void FreqDisplay::paintFrequencyGrid (juce::Graphics& g)
{
    // Example: 9.45 octaves across 400 pixels is about 2.36 per 100 pixels, so only d = 1 and 5
    // are labelled.
    const double octavesPer100 = frequencyAxis.log2Range / ((double) getWidth() * 0.01);

    auto lines = [&] (float d, bool labelled)
    {
        // Candidates run from d × 10 Hz to d × 10 kHz; those outside the axis, such as 10 and 20
        // Hz at a 30 Hz minimum, are dropped.
        for (float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
            addFrequencyGridLine (g, d * decade, labelled);
    };

    if (octavesPer100 > 0.5)
    {
        for (int d = 1; d <= 9; ++d)
        {
            bool labelled = true;
            if (octavesPer100 > 4.0)
                labelled = d == 1;
            else if (octavesPer100 > 2.0)
                labelled = d == 1 || d == 5;
            else if (octavesPer100 > 0.8)
                labelled = d == 1 || d == 2 || d == 3 || d == 5;
            lines ((float) d, labelled);
        }
    }
    else if (octavesPer100 > 0.2)
    {
        // Half steps are exact in float, so the whole numbers 1 to 9 compare equal and get labels.
        for (float d = 1.0f; d < 10.0f; d += 0.5f)
            lines (d, d == std::floor (d));
    }
    else
    {
        for (float d = 1.0f; d < 10.0f; d += 0.1f)
        {
            // Adding 0.1 repeatedly drifts in float, so the tenths digit is found by rounding:
            // 1.2000001 gives floor(2.000001 + 0.5) = 2, which is even and labelled.
            const int digit = (int) std::floor ((d - std::floor (d)) * 10.0f + 0.5f);
            lines (d, digit % 2 == 0);
        }
    }
}

void FreqDisplay::addFrequencyGridLine (juce::Graphics& g, float value, bool labelled)
{
    juce::String text;
    if (labelled)
    {
        if (value >= 1000.0f)
        {
            const float k = value / 1000.0f;
            // The same rounding decides the format: 2500 gives k = 2.5 and "2.5k", while 2000
            // gives "2k".
            const int digit = (int) std::floor ((k - std::floor (k)) * 10.0f + 0.5f);
            text = (digit != 0 ? juce::String (k, 1) : juce::String (juce::roundToInt (k))) + "k";
        }
        else
        {
            text = juce::String (juce::roundToInt (value));
        }
    }

    // By default, bottom ticks are 12 pixels when labelled and 3 otherwise. In full-line mode,
    // labelled lines run the full height (extent 0) and the others stop 10 pixels above the
    // bottom.
    int style = 3;
    float extent = labelled ? 12.0f : 3.0f;
    if (drawFullGridLines)
    {
        style = keepClearOfLevelLabels ? 6 : 4;
        extent = labelled ? 0.0f : 10.0f;
    }
    addGridLine (g, frequencyAxis, value, text, extent, style, gridColour);
}
} // namespace qrel
