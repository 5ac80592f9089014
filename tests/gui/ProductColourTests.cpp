#include "editor/ColourIds.h"
#include "editor/ColourScheme.h"
#include "gui/ProductColours.h"

#include <gtest/gtest.h>

namespace
{
struct ProductColours : ::testing::Test
{
    juce::TemporaryFile tmp;
    juce::File folder = tmp.getFile();
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (ProductColours, DefaultsWithoutASchemeFile)
{
    ColourScheme scheme (folder);
    applyProductDefaultColours (scheme);
    EXPECT_EQ (scheme.colourIds.size(), 72u);

    const std::pair<juce::Identifier, juce::uint32> expected[] = {
        { cid::dispbackground, 0xFF221D2C }, { cid::texttitle, 0xFFCFCFC9 }, { cid::bandwidthfill, 0x80FFFFFF },
        { cid::horivertlockrails, 0x13000000 }, { cid::textmain, 0xFF141414 }, { cid::toprowbuttonbg, 0xFF443C56 },
        { cid::harmonic1slider, 0xFFDADBD5 }, { cid::harmonic2graph, 0xFFEE6262 }, { cid::harmonic5slider, 0xFF6EACF4 },
        { cid::selectiondisabled, 0xA0388DA7 }, { cid::bgcontrols, 0xFF25677B }, { cid::dialogbuttonbg, 0xFF625879 },
    };
    for (const auto& [id, argb] : expected)
    {
        const auto actual = scheme.getColour (id).getARGB();
        // Okhsl conversion may land one step off in a channel.
        for (int shift : { 0, 8, 16, 24 })
            EXPECT_NEAR ((int) ((actual >> shift) & 0xFF), (int) ((argb >> shift) & 0xFF), 1) << id.toString();
    }
    EXPECT_EQ (scheme.okhslEntries[cid::harmonic1slider], (OkhslEntry { 107, 8, 87, 255 }));
    EXPECT_EQ (scheme.okhslEntries[cid::selectiondisabled], (OkhslEntry { 221, 68, 54, 160 }));
}

TEST_F (ProductColours, ASchemeFileWinsWhetherTheProductFillsOrReplaces)
{
    ASSERT_TRUE (folder.getChildFile ("mine.xml").replaceWithText (
        "<colorscheme><color id=\"harmonic2slider\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/>"
        "<color id=\"dispbackground\" r=\"4\" g=\"5\" b=\"6\" a=\"255\"/></colorscheme>"));

    // What the window does: library defaults and the file, the product's
    // colours, then the file again.
    ColourScheme scheme (folder);
    ASSERT_TRUE (scheme.loadFromFile ("mine"));
    applyProductDefaultColours (scheme);
    EXPECT_EQ (scheme.getColour (cid::harmonic2slider).getARGB(), 0xFF010203u) << "fill keeps the file's colour";
    EXPECT_NE (scheme.getColour (cid::dispbackground).getARGB(), 0xFF040506u) << "replace overrides it";
    ASSERT_TRUE (scheme.loadFromFile ("mine"));
    EXPECT_EQ (scheme.getColour (cid::dispbackground).getARGB(), 0xFF040506u);
    EXPECT_EQ (scheme.okhslEntries.count (cid::harmonic2slider), 0u) << "an RGB entry drops the Okhsl values";
}
} // namespace
