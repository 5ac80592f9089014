/*
 * Checks how FreqDisplay builds and caches its grid: which frequency and level lines and labels it
 * makes for a size, where lines land at each display scale, when the cached image is rebuilt, and
 * how a transparent background and borders paint. buildGrid paints into an off-screen image under
 * the scale transform. The tests then read the gridFills and gridLabels the display recorded. The
 * cache and background tests paint the whole display instead.
 */
#include "editor/ColourIds.h"
#include "gui/GraphDisplay.h"
#include "tests/editor/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using qrel::FreqDisplay;

namespace
{
// Builds the grid of a display as its cached painting would, at a given
// display scale, and returns what it collected.
void buildGrid (FreqDisplay& d, float scale, std::function<void (juce::Graphics&)> build = {})
{
    // The image is at least 1 px each way, so a display of zero size still gets a valid image to
    // paint into.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) d.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) d.getHeight() * scale)), true);
    juce::Graphics g (image);
    // The scale reaches the display only through this transform, and the snapping test depends on
    // it.
    g.addTransform (juce::AffineTransform::scale (scale));
    // The vectors are cleared first so they hold only what this build adds, since several tests
    // build more than once on one display.
    d.gridFills.clear();
    d.gridLabels.clear();
    // A test may paint just one part of the grid. With no callback, the whole grid is built.
    if (build)
        build (g);
    else
        d.paintGrid (g);
}

juce::StringArray labelTexts (const FreqDisplay& d)
{
    juce::StringArray texts;
    for (const auto& l : d.gridLabels)
        texts.add (l.text);
    return texts;
}

// Builds only the frequency grid, 200 px high. Sorting makes the comparison ignore the order in
// which lines are painted.
juce::StringArray frequencyLabels (int width)
{
    FreqDisplay d;
    d.setSize (width, 200);
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintFrequencyGrid (g); });
    auto texts = labelTexts (d);
    texts.sort (true);
    return texts;
}

// Sorted the same way, so the expected lists can be written in frequency order.
juce::StringArray sorted (juce::StringArray a)
{
    a.sort (true);
    return a;
}
} // namespace

TEST (FreqDisplay, FrequencyGridLabelsThinOutAsTheDisplayNarrows)
{
    // 600 px holds eleven labels. At 300 px only the values starting with 1 or 5 remain.
    EXPECT_EQ (frequencyLabels (600), sorted ({ "50", "100", "200", "300", "500", "1k", "2k", "3k", "5k", "10k", "20k" }));
    EXPECT_EQ (frequencyLabels (300), sorted ({ "50", "100", "500", "1k", "5k", "10k" }));
    // Very wide: half steps, whole numbers labelled; 1.5k gets its decimal.
    const auto wide = frequencyLabels (3000);
    EXPECT_TRUE (wide.contains ("40"));
    EXPECT_FALSE (wide.contains ("1.5k"));
    const auto widest = frequencyLabels (6000);
    EXPECT_TRUE (widest.contains ("1.2k"));
    EXPECT_FALSE (widest.contains ("1.1k"));
}

TEST (FreqDisplay, FrequencyLinesAtTheirPixelsAndNoneAtTheEdges)
{
    FreqDisplay d;
    d.setSize (600, 200);
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintFrequencyGrid (g); });

    // 40..90, 100..900, 1k..9k, 10k, 20k; 30 Hz falls on pixel 0.
    ASSERT_EQ (d.gridFills.size(), 6u + 9u + 9u + 2u);
    for (const auto& f : d.gridFills)
    {
        // No line may fall within a pixel of either edge of the 600 px display.
        EXPECT_GT (f.area.getX(), 1.0f);
        EXPECT_LT (f.area.getX(), 599.0f);
        EXPECT_EQ (f.area.getX(), std::floor (f.area.getX())); // snapped at scale 1
    }
    // 1 kHz: a tick 12 high at the bottom, at floor(600 * log2(1000/30) / log2(700)).
    const float p1k = std::floor (600.0f * (float) (std::log2 (1000.0 / 30.0) / std::log2 (700.0)));
    const auto it = std::find_if (d.gridLabels.begin(), d.gridLabels.end(), [] (auto& l) { return l.text == "1k"; });
    ASSERT_NE (it, d.gridLabels.end());
    EXPECT_EQ (it->area.getX(), p1k + 2.0f);
    bool found = false;
    for (const auto& f : d.gridFills)
        if (f.area.getX() == p1k)
        {
            found = true;
            EXPECT_EQ (f.area.getHeight(), 12.0f);
            EXPECT_EQ (f.area.getBottom(), 200.0f);
        }
    EXPECT_TRUE (found);
}

TEST (FreqDisplay, LinesSnapToDevicePixelsOnlyAtScalesOneAndTwo)
{
    FreqDisplay d;
    d.setSize (600, 200);
    const float exact = 600.0f * (float) (std::log2 (1000.0 / 30.0) / std::log2 (700.0));
    // With exact ≈ 321.16, scale 1 floors it to 321. Scale 2 floors 642.32 to 642 and halves it
    // back to 321. Scale 1.5 keeps 321.16.
    const std::pair<float, float> table[] = {
        { 1.0f, std::floor (exact) },
        { 2.0f, std::floor (2.0f * exact) / 2.0f },
        { 1.5f, exact },
    };
    for (const auto& [scale, expected] : table)
    {
        // buildGrid clears the fills on each pass, so exactly one line is expected per scale.
        buildGrid (d, scale, [&] (juce::Graphics& g) { d.addFrequencyGridLine (g, 1000.0f, true); });
        ASSERT_EQ (d.gridFills.size(), 1u) << scale;
        EXPECT_NEAR (d.gridFills[0].area.getX(), expected, 1e-3) << scale;
    }
}

TEST (FreqDisplay, LevelGridPicksItsStepFromThePixelsPerUnit)
{
    FreqDisplay d;
    d.setSize (400, 200);
    // 80 dB over 200 px is 2.5 px per dB, which gives major lines every 10 dB and minor lines
    // every 5. The labels show the values without the minus sign.
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintLevelGrid (g, d.secondaryLevelAxis, 0, false); });

    // Major 10, one minor between; -80 lies on the bottom edge, 0 is the maximum.
    EXPECT_EQ (labelTexts (d), juce::StringArray ({ "70", "60", "50", "40", "30", "20", "10" }));
    ASSERT_EQ (d.gridFills.size(), 15u); // -75 .. -5 in steps of 5
    EXPECT_EQ (d.gridFills[0].area.getWidth(), 3.0f);  // -75, minor
    EXPECT_EQ (d.gridFills[1].area.getWidth(), 11.0f); // -70, major

    // Major lines only: no minor lines and no extent.
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintLevelGrid (g, d.secondaryLevelAxis, 0, true); });
    EXPECT_EQ (d.gridFills.size(), 7u);

    // Too little room for even a 50 unit step: the last row still applies.
    d.setSize (400, 20);
    // At 20 px high the axis has only 0.25 px per dB, and 50 is the only label.
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintLevelGrid (g, d.secondaryLevelAxis, 0, false); });
    for (const auto& l : d.gridLabels)
        EXPECT_TRUE (l.text == "50") << l.text;

    // Half-way minor line for the 2 / 0.5 row: -40..40 over 1000 pixels.
    d.setSize (400, 1000);
    // -40..40 over 1000 px is 12.5 px per unit. That gives majors every 2 and minors every 0.5,
    // with a 6 px halfway line at each odd unit.
    buildGrid (d, 1.0f, [&] (juce::Graphics& g) { d.paintLevelGrid (g, d.primaryLevelAxis, 0, false); });
    ASSERT_GE (d.gridFills.size(), 4u);
    std::vector<float> widths;
    for (size_t i = 0; i < 8 && i < d.gridFills.size(); ++i)
        widths.push_back (d.gridFills[i].area.getWidth());
    // -40 lies on the bottom edge; then -39.5, -39 (half way), -38.5, -38 major, ...
    EXPECT_EQ (widths, (std::vector<float> { 3, 6, 3, 11, 3, 6, 3, 11 }));
}

// The cache follows the pixel size, which is the component size times the scale. The same size
// keeps the same image object, while a new scale or width brings a new one.
TEST (GraphDisplay, CachedGridIsRenderedOncePerPixelSize)
{
    FreqDisplay d;
    d.setSize (300, 120);
    d.backgroundColour = juce::Colours::darkblue;
    d.gridColour = juce::Colours::white;

    auto paintAt = [&] (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) d.getWidth() * scale), juce::roundToInt ((float) d.getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        d.paint (g);
        return image;
    };

    const auto first = paintAt (1.0f);
    ASSERT_NE (d.cachedImage, nullptr);
    const auto* cached = d.cachedImage.get();
    EXPECT_EQ (cached->getWidth(), 300);
    paintAt (1.0f);
    EXPECT_EQ (d.cachedImage.get(), cached);

    paintAt (2.0f);
    EXPECT_EQ (d.cachedImage->getWidth(), 600);

    d.setSize (301, 120);
    paintAt (2.0f);
    EXPECT_EQ (d.cachedImage->getWidth(), 602);

    // The image shows the background and some grid.
    EXPECT_EQ (first.getPixelAt (150, 5).getARGB(), juce::Colours::darkblue.getARGB());
    // (150, 5) has no grid, so it shows exactly the background. Row 115 lies within 12 px of the
    // bottom, where the frequency ticks sit, so several of its pixels are bright.
    int bright = 0;
    for (int x = 0; x < 300; ++x)
        bright += first.getPixelAt (x, 115).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (bright, 5);
}

TEST (GraphDisplay, TransparentBackgroundLeavesWhatLiesBehindAndBordersTintTheEdges)
{
    FreqDisplay d;
    d.setSize (200, 100);
    // Without the cache, paint draws straight over whatever fillAll left in the image.
    d.useImageCache = false;
    d.backgroundColour = juce::Colours::transparentBlack;

    auto paintOver = [&] (juce::Colour behind)
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        g.fillAll (behind);
        d.paint (g);
        return image;
    };

    // (100, 47) lies between grid lines.
    EXPECT_EQ (paintOver (juce::Colours::red).getPixelAt (100, 47).getARGB(), juce::Colours::red.getARGB());

    // Border strips in the ruler colour at alpha 26, half a pixel inside.
    SchemeOwnerComponent owner;
    owner.scheme.setColour (cid::dispruler, juce::Colours::white);
    // Adding the display to the owner is what lets its border take the owner's dispruler colour in
    // this test.
    owner.addAndMakeVisible (d);
    const auto without = paintOver (juce::Colours::black);
    d.borderLeft = d.borderBottom = true;
    const auto with = paintOver (juce::Colours::black);
    // (0, 47) lies on the left edge and (100, 99) on the bottom edge. White at alpha 26 would add
    // about 26 to red at full cover. Half a pixel inside covers only part of the pixel, so the
    // expected gain lies between 3 and 20.
    for (auto [x, y] : { std::pair { 0, 47 }, std::pair { 100, 99 } })
    {
        const int added = with.getPixelAt (x, y).getRed() - without.getPixelAt (x, y).getRed();
        EXPECT_GT (added, 3) << x << "," << y;
        EXPECT_LT (added, 20) << x << "," << y;
    }
    EXPECT_EQ (with.getPixelAt (199, 47), without.getPixelAt (199, 47)); // no right border
    EXPECT_EQ (with.getPixelAt (100, 47), without.getPixelAt (100, 47));
}
