/*
 * Tests for the shared look-and-feel: which typeface a font resolves to, ligature substitution,
 * tooltip markup, layout and placement, popup menu and button sizing, and how scrollbars, toggles,
 * text editors and buttons paint. Most tests use the fixture, which installs the look-and-feel as
 * the default in SetUp and removes it in TearDown; the install test does this by hand because it
 * must resolve a font first. The embedded font data is also read with FreeType directly, so its
 * glyphs are checked apart from JUCE. Painting tests render into software images inside a
 * SchemeOwnerComponent and read back pixel alpha and colours.
 */
#include "editor/ColourIds.h"
#include "tests/editor/KitTestSupport.h"

#include "BrivaneFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace
{
// A single character, U+FB01; these two strings are the expected output of applyLigatures in the
// ligature cases.
const juce::String fiLigature = juce::String::charToString ((juce::juce_wchar) 0xFB01);
const juce::String flLigature = juce::String::charToString ((juce::juce_wchar) 0xFB02);

using LookNFeelFonts = WithLookNFeel;

// The cases show the matching rules: the family name must be "Kelmor" in exactly that case, "Bold"
// and "Bold Italic" pick the bold face, every other Kelmor style (Italic, SemiBold, Book) picks
// the regular one, and the default sans-serif name maps the same way while the serif default does
// not.
TEST_F (LookNFeelFonts, KelmorAndUnnamedFontsResolveToTheEmbeddedFaces)
{
    ASSERT_NE (lnf.regularTypeface, nullptr);
    ASSERT_NE (lnf.boldTypeface, nullptr);

    enum Face { regular, bold, other };
    const struct
    {
        juce::String name, style;
        Face face;
    } cases[] = {
        { "Kelmor", "Regular", regular },        { "Kelmor", "Bold", bold },
        { "Kelmor", "Bold Italic", bold },       { "Kelmor", "Italic", regular },
        { "Kelmor", "SemiBold", regular },       { "Kelmor", "Book", regular },
        { juce::Font::getDefaultSansSerifFontName(), "Bold", bold },
        { juce::Font::getDefaultSansSerifFontName(), "Regular", regular },
        { "kelmor", "Bold", other },             { "KELMOR", "Regular", other },
        { "DejaVu Sans", "Regular", other },     { juce::Font::getDefaultSerifFontName(), "Bold", other },
    };

    for (const auto& c : cases)
    {
        const auto face = lnf.getTypefaceForFont (juce::Font (c.name, c.style, 13.0f));
        const auto expected = c.face == bold ? lnf.boldTypeface : lnf.regularTypeface;
        // For foreign fonts the test only requires that neither embedded face is returned, not
        // which face JUCE picks instead.
        if (c.face == other)
        {
            EXPECT_NE (face, lnf.regularTypeface) << c.name << " / " << c.style;
            EXPECT_NE (face, lnf.boldTypeface) << c.name << " / " << c.style;
        }
        else
        {
            EXPECT_EQ (face, expected) << c.name << " / " << c.style;
        }
    }

    // The library's own fonts, resolved the way JUCE resolves every font.
    EXPECT_EQ (regularFont13().getTypefacePtr(), lnf.regularTypeface);
    // boldened() on a regular font must switch to the bold face, so resolution follows the font's
    // bold flag as well as its style string.
    EXPECT_EQ (regularFont15().boldened().getTypefacePtr(), lnf.boldTypeface);
    EXPECT_EQ (makeFont (13.0f, juce::Font::bold).getTypefacePtr(), lnf.boldTypeface);
    EXPECT_EQ (makeFont (10.0f).getTypefacePtr(), lnf.regularTypeface);
}

TEST (LookNFeelInstall, FontsResolvedBeforeInstallingFollowTheNewDefault)
{
    // Resolve the default face while JUCE's own look-and-feel is in charge...
    juce::Font (13.0f).getTypefacePtr();
    qrel::LookNFeel lnf;
    qrel::setDefaultLookAndFeel (&lnf);
    // ...then a fresh font of the same kind must not come from the stale cache.
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), lnf.regularTypeface);
    // After uninstalling, the default font must stop resolving to the embedded face, so removal
    // refreshes the typeface choice too.
    qrel::setDefaultLookAndFeel (nullptr);
    EXPECT_NE (juce::Font (13.0f).getTypefacePtr(), lnf.regularTypeface);
}

// Reads the embedded face data with FreeType itself, independently of JUCE.
struct FaceData
{
    // Expected FreeType style name for the face, checked against face->style_name.
    const char* name;
    const char* data;
    // Length of the embedded data in bytes, passed to FT_New_Memory_Face.
    int size;
};

TEST (EmbeddedFaces, CarryTheLigaturesAndTheThinSpace)
{
    FT_Library library = nullptr;
    ASSERT_EQ (FT_Init_FreeType (&library), 0);

    const FaceData faces[] = { { "Book", BrivaneFonts::KelmorBook_ttf, BrivaneFonts::KelmorBook_ttfSize },
                               { "Bold", BrivaneFonts::KelmorBold_ttf, BrivaneFonts::KelmorBold_ttfSize } };
    for (const auto& data : faces)
    {
        SCOPED_TRACE (data.name);
        FT_Face face = nullptr;
        // Face index 0 of the in-memory font; FreeType reads from this buffer until FT_Done_Face,
        // which the static embedded data outlives.
        ASSERT_EQ (FT_New_Memory_Face (library, (const FT_Byte*) data.data, data.size, 0, &face), 0);
        EXPECT_STREQ (face->family_name, "Kelmor");
        EXPECT_STREQ (face->style_name, data.name);

        // FT_Get_Char_Index returns 0 for a missing character, hence the check. FT_LOAD_NO_SCALE
        // keeps metrics in font units, so advances of different glyphs compare directly. The
        // returned slot is reused by the next load, which is why the space advance is copied out
        // before the thin space is loaded.
        auto load = [&] (FT_ULong c)
        {
            const auto index = FT_Get_Char_Index (face, c);
            EXPECT_NE (index, 0u) << std::hex << c << " has no glyph";
            EXPECT_EQ (FT_Load_Glyph (face, index, FT_LOAD_NO_SCALE), 0);
            return face->glyph;
        };

        for (FT_ULong c : { 0xFB01ul, 0xFB02ul })
        {
            const auto* glyph = load (c);
            EXPECT_GE (glyph->outline.n_contours, 3) << std::hex << c; // f plus i (stem and dot) or l
            EXPECT_GT (glyph->metrics.horiAdvance, 0) << std::hex << c;
        }

        const auto spaceAdvance = load (0x20)->metrics.horiAdvance;
        const auto* thin = load (0x2009);
        // The thin space must be blank (no contours) yet take up room, and less room than an
        // ordinary space.
        EXPECT_EQ (thin->outline.n_contours, 0);
        EXPECT_GT (thin->metrics.horiAdvance, 0);
        EXPECT_LT (thin->metrics.horiAdvance, spaceAdvance);
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);
}

// Outline of one glyph in the typeface's height-normalised units; the bool from getOutlineForGlyph
// is ignored, so the caller judges the glyph by the path's bounds.
juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Path p;
    face.getOutlineForGlyph ((int) c, p);
    return p;
}

TEST_F (LookNFeelFonts, BothFacesDrawTheLigaturesAsComposites)
{
    for (auto* face : { lnf.regularTypeface.get(), lnf.boldTypeface.get() })
    {
        SCOPED_TRACE (face == lnf.boldTypeface.get() ? "bold" : "regular");
        // Advance of "f" in the same normalised units as the outlines, used to place the second
        // letter where it would stand after f.
        const float advanceF = face->getStringWidth ("f");
        for (auto [ligature, second] : { std::pair { (juce::juce_wchar) 0xFB01, (juce::juce_wchar) 'i' },
                                         std::pair { (juce::juce_wchar) 0xFB02, (juce::juce_wchar) 'l' } })
        {
            const auto bounds = outlineOf (*face, ligature).getBounds();
            ASSERT_FALSE (bounds.isEmpty());
            // f, then the second letter placed after f's advance.
            const auto expected = outlineOf (*face, 'f').getBounds().getUnion (
                outlineOf (*face, second).getBounds().translated (advanceF, 0.0f));
            // Each edge of the ligature's bounds must match the union of f and the shifted second
            // letter within 1e-3, i.e. the ligature is drawn as f followed by i or l.
            EXPECT_NEAR (bounds.getX(), expected.getX(), 1.0e-3f);
            EXPECT_NEAR (bounds.getRight(), expected.getRight(), 1.0e-3f);
            EXPECT_NEAR (bounds.getY(), expected.getY(), 1.0e-3f);
            EXPECT_NEAR (bounds.getBottom(), expected.getBottom(), 1.0e-3f);
        }

        // The same thin-space rule as the FreeType test, here measured through JUCE's typeface.
        const float thin = face->getStringWidth (juce::String::charToString ((juce::juce_wchar) 0x2009));
        EXPECT_GT (thin, 0.0f);
        EXPECT_LT (thin, face->getStringWidth (" "));
    }
}

// Substitution runs left to right on lower-case pairs only: in "ffi" the first f stays and "fi" is
// replaced, "Filter" and "Flat" keep their capitals, "often" is untouched since f is followed by
// t, and empty text stays empty.
TEST (Ligatures, FiAndFlBecomeSingleCharacters)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "fi", fiLigature },
        { "fl", flLigature },
        { "ffi", "f" + fiLigature },
        { "ffl", "f" + flLigature },
        { "Filter fine", "Filter " + fiLigature + "ne" },
        { "Flat fluid", "Flat " + flLigature + "uid" },
        { "fifl", fiLigature + flLigature },
        { "f", "f" },
        { "often", "often" },
        { "", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (applyLigatures (text), expected) << text;
}

// The cases bound the rule: Bold and Bold Italic at 21 px and 12 px get kerning 0.03, 22 px gets
// none, a font that already has kerning keeps its own factor, SemiBold and Regular get none, and
// the height is never changed.
TEST_F (LookNFeelFonts, SmallBoldLabelFontsGetKerning)
{
    const struct
    {
        juce::Font font;
        float kerning;
    } cases[] = {
        { makeFont ("Kelmor", "Bold", 21.0f), 0.03f },
        { makeFont ("Kelmor", "Bold Italic", 12.0f), 0.03f },
        { makeFont ("Kelmor", "Bold", 22.0f), 0.0f },
        { makeFont ("Kelmor", "Bold", 13.0f).withExtraKerningFactor (0.1f), 0.1f },
        { makeFont ("Kelmor", "SemiBold", 13.0f), 0.0f },
        { makeFont ("Kelmor", "Regular", 13.0f), 0.0f },
    };
    for (const auto& c : cases)
    {
        juce::Label label;
        label.setFont (c.font);
        const auto font = lnf.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning) << c.font.getTypefaceStyle() << " " << c.font.getHeight();
        EXPECT_FLOAT_EQ (font.getHeight(), c.font.getHeight());
    }
}

// "**" toggles between regular and bold pieces, starting regular, so a leading marker yields an
// empty first piece and an unclosed marker runs bold to the end. A single star is literal; in
// "x***y" the first two stars form the marker, leaving "*y"; two markers in a row yield an empty
// bold piece; empty text yields one empty piece.
TEST (TooltipMarkup, DoubleAsterisksSwitchBetweenRegularAndBold)
{
    const std::pair<juce::String, juce::StringArray> cases[] = {
        { "plain text", { "plain text" } },
        { "a **bold** word", { "a ", "bold", " word" } },
        { "**start** here", { "", "start", " here" } },
        { "open **to the end", { "open ", "to the end" } },
        { "a * star", { "a * star" } },
        { "x***y", { "x", "*y" } },
        { "two****markers", { "two", "", "markers" } },
        { "", { "" } },
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ (splitTooltipMarkup (text), pieces) << text;
}

TEST_F (LookNFeelFonts, TooltipLayoutHasBoldRunsAndWrapsAt250Pixels)
{
    // One line with three runs, regular, bold, regular, all at 13 px.
    const auto layout = layoutTooltipMarkup ("a **bold** word", juce::Colours::black);
    ASSERT_EQ (layout.getNumLines(), 1);
    const auto& line = layout.getLine (0);
    ASSERT_EQ (line.runs.size(), 3);
    const bool expectedBold[] = { false, true, false };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (line.runs[i]->font.isBold(), expectedBold[i]) << i;
        EXPECT_FLOAT_EQ (line.runs[i]->font.getHeight(), 13.0f);
    }

    // 40 repeats of "harmonics " cannot fit 250 px, so the layout must wrap onto more than four
    // lines without exceeding that width.
    const auto longText = juce::String::repeatedString ("harmonics ", 40);
    const auto wrapped = layoutTooltipMarkup (longText, juce::Colours::black);
    EXPECT_GT (wrapped.getNumLines(), 4);
    EXPECT_LE (wrapped.getWidth(), 250.0f);
    // Whole words per line: each line starts with "h".
    for (int i = 0; i < wrapped.getNumLines(); ++i)
        EXPECT_EQ (longText[wrapped.getLine (i).stringRange.getStart()], 'h') << "line " << i;
}

TEST_F (LookNFeelFonts, TooltipSitsBesideThePointerInsideTheParentArea)
{
    // An empty tip still gets a 12 by 10 box, the same padding added to w and h below, placed 24
    // px right of and 6 px below the pointer.
    EXPECT_EQ (lnf.getTooltipBounds ("", { 10, 10 }, { 0, 0, 500, 400 }), juce::Rectangle<int> (34, 16, 12, 10));

    const juce::String tip ("Level of the **second** harmonic");
    const auto layout = layoutTooltipMarkup (tip, juce::Colours::black);
    // Tooltip size is the layout size plus 12 px across and 10 px down, truncated to int.
    const int w = (int) (layout.getWidth() + 12.0f), h = (int) (layout.getHeight() + 10.0f);
    const juce::Rectangle<int> parent (0, 0, 500, 400);

    const struct
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    } cases[] = {
        { { 100, 100 }, { 124, 106, w, h } },                  // upper left: right of and below
        { { 300, 300 }, { 300 - w - 12, 300 - h - 6, w, h } }, // lower right: left of and above
        { { 250, 200 }, { 274, 206, w, h } },                  // exactly at the centre counts as left/top
        { { 490, 5 }, { 490 - w - 12, 11, w, h } },
        { { 480, 395 }, { 480 - w - 12, 395 - h - 6, w, h } },
        { { 5, 395 }, { 29, 395 - h - 6, w, h } },
        { { 495, 100 }, { 495 - w - 12, 106, w, h } },
    };
    // Each axis is chosen separately from the parent's centre: in the left or top half the box
    // goes 24 px right or 6 px below the pointer, otherwise w + 12 left or h + 6 above; the centre
    // itself counts as left and top.
    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTooltipBounds (tip, c.pointer, parent), c.expected) << c.pointer.toString();

    // Pushed inside near an edge, cut to an area smaller than the tip.
    EXPECT_EQ (lnf.getTooltipBounds (tip, { 480, 10 }, { 0, 0, 500, 400 }).getY(), 16);
    // When the parent is smaller than the tip, the result is cut to the whole parent, here 0, 0,
    // 40, 20.
    EXPECT_EQ (lnf.getTooltipBounds (tip, { 5, 5 }, { 0, 0, 40, 20 }), juce::Rectangle<int> (0, 0, 40, 20));
    // In a parent only 200 px wider than the tip, the box must still lie within the parent
    // horizontally.
    const auto pushed = lnf.getTooltipBounds (tip, { 450, 10 }, { 0, 0, w + 200, 400 });
    EXPECT_GE (pushed.getX(), 0);
    EXPECT_LE (pushed.getRight(), w + 200);
}

TEST_F (LookNFeelFonts, PopupMenuItemSizes)
{
    int w = 0, h = 0;
    // With the separator flag set, standard height 30 gives 50 by 15, and standard height 0 gives
    // height 10.
    lnf.getIdealPopupMenuItemSize ("x", true, 30, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 15);
    lnf.getIdealPopupMenuItemSize ("x", true, 0, w, h);
    EXPECT_EQ (h, 10);

    const juce::String text ("Load preset");
    // Standard height 0: font 15 px, width is the text width rounded up plus 40.
    lnf.getIdealPopupMenuItemSize (text, false, 0, w, h);
    EXPECT_EQ (h, 20); // 15 px * 1.3 = 19.5, halves to even
    EXPECT_EQ (w, (int) std::ceil (juce::Font ("Kelmor", "Regular", 15.0f).getStringWidthFloat (text)) + 40);

    // A standard height of 16 is used as the item height, with the font scaled to 16 / 1.3, about
    // 12.3 px, and 32 px padding instead of 40.
    lnf.getIdealPopupMenuItemSize (text, false, 16, w, h);
    EXPECT_EQ (h, 16);
    EXPECT_EQ (w, (int) std::ceil (juce::Font ("Kelmor", "Regular", 16.0f / 1.3f).getStringWidthFloat (text)) + 32);
    EXPECT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f);

    // Section headers: upper case, 13 px with kerning 0.03, 17 px high.
    lnf.getIdealPopupMenuItemSize ("GUI Size", false, -1, w, h);
    // A standard height of -1 gives the section-header sizing described above.
    EXPECT_EQ (h, 17);
    const int textWidth = (int) std::ceil (
        juce::Font ("Kelmor", "Regular", 13.0f).withExtraKerningFactor (0.03f).getStringWidthFloat ("GUI SIZE"));
    const int unreduced = 17 + textWidth + 8;
    // Integer division removes a fifth: an unreduced width of 100 becomes 80.
    EXPECT_EQ (w, unreduced - unreduced / 5);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 0);
}

TEST_F (LookNFeelFonts, TextButtonFontFollowsItsHeight)
{
    juce::TextButton button ("Save fine");
    // The font is the button height minus 1, capped at 13 px: 15 gives 12, 14 gives 11, 5 gives 4,
    // and 16 or 30 give 13.
    const std::pair<int, float> cases[] = { { 30, 13.0f }, { 16, 13.0f }, { 15, 12.0f }, { 14, 11.0f }, { 5, 4.0f } };
    for (auto [buttonHeight, fontHeight] : cases)
        EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, buttonHeight).getHeight(), fontHeight) << buttonHeight;

    // Measured without ligatures.
    EXPECT_EQ (lnf.getTextButtonWidthToFitText (button, 16),
               (int) (juce::Font ("Kelmor", "Regular", 13.0f).getStringWidthFloat ("Save fine") + 8.0f));
}

// Paints with the look-and-feel into an image and reads pixels back.
juce::Image paintInto (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    // ARGB cleared to transparent, in a software image so getPixelAt reads the painted pixels.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    paint (g);
    return image;
}

TEST_F (LookNFeelFonts, ScrollBarThumbIsInsetAndBrightensUnderTheMouse)
{
    // The scrollbar sits inside a scheme owner so the look-and-feel can take its colours from that
    // scheme.
    SchemeOwnerComponent editor;
    juce::ScrollBar bar (true);
    editor.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 16, 100);

    // A vertical bar with the thumb at 20 and 40 px long, painted idle and then with the mouse
    // over it.
    const auto idle = paintInto (16, 100, [&] (juce::Graphics& g) { lnf.drawScrollbar (g, bar, 0, 0, 16, 100, true, 20, 40, false, false); });
    const auto hover = paintInto (16, 100, [&] (juce::Graphics& g) { lnf.drawScrollbar (g, bar, 0, 0, 16, 100, true, 20, 40, true, false); });

    // An 8 px wide thumb from x = 4, 4 px inside both ends of its range.
    EXPECT_EQ (idle.getPixelAt (8, 40).getAlpha(), 0x40);
    EXPECT_EQ (hover.getPixelAt (8, 40).getAlpha(), 0x60);
    for (auto [x, y] : { std::pair { 3, 40 }, { 12, 40 }, { 8, 23 }, { 8, 56 } })
        EXPECT_EQ (idle.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    // The thumb covers x 4 to 11 and y 24 to 55: 20 + 4 = 24 and 20 + 40 - 4 = 56, exclusive.
    for (auto [x, y] : { std::pair { 4, 40 }, { 11, 40 }, { 8, 24 }, { 8, 55 } })
        EXPECT_GT (idle.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    // Rounded ends: the corner pixel of the thumb's box stays clear.
    EXPECT_LT (idle.getPixelAt (4, 24).getAlpha(), 0x20);
}

TEST_F (LookNFeelFonts, ToggleButtonSwitchGeometry)
{
    SchemeOwnerComponent editor;
    juce::ToggleButton toggle ("Phase");
    editor.addAndMakeVisible (toggle);
    toggle.setBounds (0, 0, 120, 20);
    toggle.setToggleState (true, juce::dontSendNotification);

    // Drawn switched on, not highlighted and not pressed.
    const auto image = paintInto (120, 20, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
    // A circle of diameter 14.025 whose square starts at (5.2375, 2.9875).
    const float cx = 5.2375f + 7.0125f, cy = 2.9875f + 7.0125f;
    const auto selection = editor.scheme.getColour (cid::selectionmain);
    // x 16 at the centre row lies inside the circle, centred at (12.25, 10.0), so it must be the
    // scheme's selection colour exactly.
    EXPECT_EQ (image.getPixelAt (16, (int) cy).getARGB(), selection.getARGB());
    // One pixel above the circle's top, y about 1.99 truncated to 1, must be clear, as must x 3 to
    // its left.
    EXPECT_EQ (image.getPixelAt ((int) cx, (int) (cy - 7.0125f - 1.0f)).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, (int) cy).getAlpha(), 0);
    // The cross sits on the switch's centre.
    EXPECT_NE (image.getPixelAt (12, 9).getARGB(), selection.getARGB());

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto off = paintInto (120, 20, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
    // 191 is 0.75 × 255, truncated.
    EXPECT_EQ (off.getPixelAt (12, 9).getAlpha(), 191); // light grey at 75 %, no cross
}

// Painting the background has a side effect: it sets the editor's highlight and focused-outline
// colours to the scheme's selection colour, which the first check shows they were not before.
TEST_F (LookNFeelFonts, TextEditorTakesTheSelectionColourWhenPainted)
{
    SchemeOwnerComponent editor;
    juce::TextEditor text;
    editor.addAndMakeVisible (text);
    text.setBounds (0, 0, 100, 20);
    const auto selection = editor.scheme.getColour (cid::selectionmain);
    EXPECT_NE (text.findColour (juce::TextEditor::highlightColourId), selection);

    paintInto (100, 20, [&] (juce::Graphics& g) { lnf.fillTextEditorBackground (g, 100, 20, text); });
    EXPECT_EQ (text.findColour (juce::TextEditor::highlightColourId), selection);
    EXPECT_EQ (text.findColour (juce::TextEditor::focusedOutlineColourId), selection);
}
} // namespace

namespace
{
TEST_F (LookNFeelFonts, TextButtonShapeInsetsCornersAndFill)
{
    SchemeOwnerComponent editor;
    juce::TextButton button ("b");
    editor.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);
    // An arbitrary opaque colour standing for the one JUCE hands to drawButtonBackground.
    const auto passed = juce::Colour (0xFF2040C0);

    auto draw = [&] (bool highlighted, bool down)
    {
        return paintInto (40, 20, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, passed, highlighted, down); });
    };

    // Coverage of the first two columns at mid-height: inset 1 (idle), 0.5
    // (hovered), 1.5 (pressed).
    const struct
    {
        bool highlighted, down;
        // alpha0 and alpha1 are the expected coverages of columns 0 and 1: an inset of 1 leaves
        // column 0 empty and column 1 full, 0.5 half-covers column 0, and 1.5 half-covers column
        // 1. Column 39 mirrors column 0, and the tolerance of 2 allows for antialiasing.
        int alpha0, alpha1;
    } insets[] = { { false, false, 0, 255 }, { true, false, 128, 255 }, { false, true, 0, 128 } };
    for (const auto& c : insets)
    {
        const auto image = draw (c.highlighted, c.down);
        EXPECT_NEAR (image.getPixelAt (0, 10).getAlpha(), c.alpha0, 2) << c.highlighted << c.down;
        EXPECT_NEAR (image.getPixelAt (1, 10).getAlpha(), c.alpha1, 2) << c.highlighted << c.down;
        EXPECT_NEAR (image.getPixelAt (39, 10).getAlpha(), c.alpha0, 2) << c.highlighted << c.down;
    }

    // Idle and untoggled: the colour JUCE passes; pressed: the selection colour.
    EXPECT_EQ (draw (false, false).getPixelAt (20, 10).getARGB(), passed.getARGB());
    // Pressed, the fill ignores the passed colour and uses the selection colour.
    EXPECT_EQ (draw (false, true).getPixelAt (20, 10).getARGB(), editor.scheme.getColour (cid::selectionmain).getARGB());

    // Toggled and disabled: the disabled selection colour.
    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);
    // Toggled and disabled, the fill is the disabled selection colour; both states are reset
    // afterwards so the connected-edge check sees an idle, untoggled button.
    EXPECT_EQ (draw (false, false).getPixelAt (20, 10).getARGB(),
               editor.scheme.getColour (cid::selectiondisabled).getARGB());
    button.setToggleState (false, juce::dontSendNotification);
    button.setEnabled (true);

    // Connected on the left: square left corners, 0.5 px horizontal inset;
    // the right corners stay rounded.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connected = draw (false, false);
    // Column 0 is half covered both near the top and at mid-height, so the left corner is square
    // at a 0.5 px inset.
    EXPECT_NEAR (connected.getPixelAt (0, 1).getAlpha(), 128, 2);
    EXPECT_NEAR (connected.getPixelAt (0, 10).getAlpha(), 128, 2);
    // Near the top right, coverage stays below half because that corner is still rounded.
    EXPECT_LT (connected.getPixelAt (38, 1).getAlpha(), 128);
}
} // namespace
