#include "editor/Okhsl.h"

#include <gtest/gtest.h>

namespace
{
struct OkhslCase
{
    float h, s, l, alpha;
    juce::uint32 argb;
};

// Reference values worked out with the published Okhsl conversion.
const OkhslCase okhslCases[] = {
    { 0.0f, 0.0f, 0.5f, 1.0f, 0xFF777777 },                 // grey
    { 68.0f / 360.0f, 1.0f, 0.76f, 1.0f, 0xFFFFA52A },      // selection orange
    { 68.0f / 360.0f, 1.0f, 0.76f, 89.0f / 255.0f, 0x59FFA52A },
    { 0.0f, 1.0f, 0.5f, 1.0f, 0xFFD70071 },
    { 120.0f / 360.0f, 1.0f, 0.5f, 1.0f, 0xFF6D8200 },     // a channel a hair outside 0..1 is clamped
    { 298.0f / 360.0f, 0.28f, 0.14f, 1.0f, 0xFF221D2C },
    { 23.0f / 360.0f, 0.84f, 0.62f, 1.0f, 0xFFEE6262 },
};

TEST (Okhsl, PublishedVectorsGiveExactBytes)
{
    for (const auto& c : okhslCases)
        EXPECT_EQ (okhslToColour (c.h, c.s, c.l, c.alpha).getARGB(), c.argb)
            << "h " << c.h * 360.0f << " s " << c.s << " l " << c.l << " alpha " << c.alpha;
}

TEST (Okhsl, LightnessEndsIgnoreHueAndSaturationAlphaIsClamped)
{
    for (float h : { 0.0f, 0.3f, 0.77f, 1.5f })
        for (float s : { 0.0f, 0.5f, 1.0f })
        {
            EXPECT_EQ (okhslToColour (h, s, 1.0f, 1.0f).getARGB(), 0xFFFFFFFFu);
            EXPECT_EQ (okhslToColour (h, s, 0.0f, 1.0f).getARGB(), 0xFF000000u);
        }

    EXPECT_EQ (okhslToColour (0.2f, 0.5f, 1.0f, 0.0f).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ (okhslToColour (0.0f, 0.0f, 1.0f, 1.2f).getAlpha(), 255);
    EXPECT_EQ (okhslToColour (0.0f, 0.0f, 1.0f, -0.1f).getAlpha(), 0);
    // 0.5 * 255 = 127.5 rounds to the even neighbour.
    EXPECT_EQ (okhslToColour (0.0f, 0.0f, 1.0f, 0.5f).getAlpha(), 128);
    EXPECT_EQ (okhslToColour (0.0f, 0.0f, 1.0f, 0.1f).getAlpha(), 26);
}

TEST (Okhsl, GreyHasEqualChannels)
{
    // A grey has equal channels; an Okhsl lightness of 0.5 is sRGB 0x77 / 255.
    const auto grey = okhslToSrgb (0.0f, 0.0f, 0.5f);
    EXPECT_NEAR (grey.r, grey.g, 1.0e-5f);
    EXPECT_NEAR (grey.g, grey.b, 1.0e-5f);
    EXPECT_NEAR (grey.r * 255.0f, 119.0f, 0.5f);
}
} // namespace
