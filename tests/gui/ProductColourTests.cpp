/*
 * Checks the colours the product lays over the library's colour scheme, and how they combine with
 * a scheme file on disk. Each test gets an empty schemes folder inside a scoped temporary folder.
 * The first test applies the product defaults to a bare scheme and compares every product colour
 * and two Okhsl entries with fixed values. The second test replays the window's order: load the
 * file, apply the product colours, then load the file again.
 */
#include "editor/ColourIds.h"
#include "editor/ColourScheme.h"
#include "gui/ProductColours.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
struct ProductColours : ::testing::Test
{
    // Declared before folder because folder is initialised from it, and members are built in
    // declaration order.
    const brivane::test::ScopedTempFolder temp;
    juce::File folder = temp.folder.getChildFile ("schemes");
    // ASSERT in SetUp stops the test before any scheme is built over a missing folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};

TEST_F (ProductColours, DefaultsWithoutASchemeFile)
{
    ColourScheme scheme (folder);
    applyProductDefaultColours (scheme);
    // The count covers the library's ids and the product's together.
    EXPECT_EQ (scheme.colourIds.size(), 72u);

    // The product's 30 colours, each exactly as its Okhsl or RGB value gives it.
    const std::pair<juce::Identifier, juce::uint32> expected[] = {
        { cid::horivertlockrails, 0x13000000 }, { cid::dispbackground, 0xFF221D2C }, { cid::presettext, 0xFF221D2C },
        { cid::presetbackground, 0xFFCFCFC9 },  { cid::texttitle, 0xFFCFCFC9 },      { cid::textlabels, 0xFFCFCFC9 },
        { cid::toprowbuttonbg, 0xFF443C56 },    { cid::buttoncontent, 0xFF1C5262 },  { cid::handle, 0xFFCFCFC9 },
        { cid::dispruler, 0xFF221D2C },         { cid::bandwidthfill, 0x80FFFFFF },  { cid::popupbackground, 0xFFCFCFC9 },
        { cid::popuptext, 0xFF221D2C },         { cid::harmonic1slider, 0xFFDADBD5 }, { cid::harmonic2slider, 0xFFEE6262 },
        { cid::harmonic3slider, 0xFFE0CC37 },   { cid::harmonic4slider, 0xFF42F4B1 }, { cid::harmonic5slider, 0xFF6EACF4 },
        { cid::harmonic1graph, 0xFFCFCFC9 },    { cid::harmonic2graph, 0xFFEE6262 }, { cid::harmonic3graph, 0xFFE0CC37 },
        { cid::harmonic4graph, 0xFF42F4B1 },    { cid::harmonic5graph, 0xFF6EACF4 }, { cid::horisliders, 0xFF48A6C3 },
        { cid::bottomtext, 0xFF0B2C35 },        { cid::selectiondisabled, 0xA0388DA7 }, { cid::bgcontrols, 0xFF25677B },
        { cid::dialogbg, 0xFF49405C },          { cid::dialogtext, 0xFFDADBD5 },     { cid::dialogbuttonbg, 0xFF625879 },
    };
    // Ties the table to the 30 colours named in the comment, so a dropped row fails at compile
    // time.
    static_assert (std::size (expected) == 30);
    for (const auto& [id, argb] : expected)
        EXPECT_EQ (scheme.getColour (id), juce::Colour (argb)) << id.toString() << ": " << scheme.getColour (id).toDisplayString (true);
    EXPECT_EQ (scheme.getColour (cid::textmain), juce::Colour (0xFF141414)) << "a library colour the product leaves alone";
    // The last value of each entry matches the alpha byte of its expected colour: 255 here, 160
    // (0xA0) for selectiondisabled.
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
    // The file sets two ids, harmonic2slider and dispbackground, which the product's colours treat
    // in opposite ways.
    ASSERT_TRUE (scheme.loadFromFile ("mine"));
    applyProductDefaultColours (scheme);
    EXPECT_EQ (scheme.getColour (cid::harmonic2slider).getARGB(), 0xFF010203u) << "fill keeps the file's colour";
    EXPECT_NE (scheme.getColour (cid::dispbackground).getARGB(), 0xFF040506u) << "replace overrides it";
    // Loading the file a second time puts back what the replace step overwrote.
    ASSERT_TRUE (scheme.loadFromFile ("mine"));
    EXPECT_EQ (scheme.getColour (cid::dispbackground).getARGB(), 0xFF040506u);
    // harmonic2slider was last set from the file's r, g, b values, which leaves it no Okhsl entry.
    EXPECT_EQ (scheme.okhslEntries.count (cid::harmonic2slider), 0u) << "an RGB entry drops the Okhsl values";
}
} // namespace
