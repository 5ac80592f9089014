/*
 * Builds the look-and-feel and the font and tooltip helpers it uses. The constructor loads the two
 * embedded faces and sets colours; getTypefaceForFont then hands those faces to any font named
 * "Kelmor" or carrying the default sans-serif name, and passes other fonts to the base class.
 * Tooltips are measured and painted from one layout, built by layoutTooltipMarkup from the pieces
 * splitTooltipMarkup returns. setDefaultLookAndFeel clears JUCE's typeface cache, so fonts
 * resolved before the switch are looked up again through the new look-and-feel.
 */
#include "editor/LookNFeel.h"

#include "BrivaneFonts.h"

namespace qrel
{
LookNFeel::LookNFeel()
{
    // Both faces are created from in-memory font data; if either comes back null,
    // getTypefaceForFont falls back to the base lookup for that weight.
    regularTypeface = juce::Typeface::createSystemTypefaceFor (BrivaneFonts::KelmorBook_ttf,
                                                               (size_t) BrivaneFonts::KelmorBook_ttfSize);
    boldTypeface = juce::Typeface::createSystemTypefaceFor (BrivaneFonts::KelmorBold_ttf,
                                                            (size_t) BrivaneFonts::KelmorBold_ttfSize);

    // callOutFillColourId and callOutOutlineColourId are this class's own ids;
    // drawCallOutBoxBackground reads them back through the box.
    setColour (juce::TextButton::buttonColourId, juce::Colours::lightgrey.withAlpha (0.75f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId,
               juce::Colours::green.interpolatedWith (juce::Colours::white, 0.5f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::TextEditor::highlightColourId, juce::Colours::orange);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::orange);
    setColour (callOutFillColourId, juce::Colour (0xFFE7E7E7));
    setColour (callOutOutlineColourId, juce::Colours::black.withAlpha ((juce::uint8) 64));

    // Native on platforms that have native alert windows; JUCE draws them
    // with this look-and-feel elsewhere.
    setUsingNativeAlertWindows (true);

    // Fitted text is wrapped or cut, never squeezed sideways.
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);
}

// Typeface::Ptr is reference counted, so clearing these releases this object's hold; a face is
// freed only once no other holder remains.
LookNFeel::~LookNFeel()
{
    folderImage.reset();
    regularTypeface = nullptr;
    boldTypeface = nullptr;
}

juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "Kelmor")
    {
        // Style is matched as a whole word, so "Bold Italic" picks the bold face but "Semibold"
        // does not.
        const bool bold = font.getTypefaceStyle().indexOfWholeWord ("Bold") >= 0;
        if (auto face = bold ? boldTypeface : regularTypeface)
            return face;
    }
    return juce::LookAndFeel::getTypefaceForFont (font);
}

juce::Font LookNFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // Only small bold text (under 22 px) whose kerning is still zero gets 0.03 extra; a label that
    // sets its own kerning keeps it.
    if (font.getTypefaceStyle().indexOfWholeWord ("Bold") >= 0 && font.getHeight() < 22.0f
        && font.getExtraKerningFactor() == 0.0f)
        return font.withExtraKerningFactor (0.03f);
    return font;
}

juce::Rectangle<int> LookNFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                  juce::Rectangle<int> parentArea)
{
    // Sized from the same layout drawTooltip paints: 12 px of width and 10 px of height are added
    // around the text, and drawTooltip moves the text 6 px in from the left.
    const auto layout = layoutTooltipMarkup (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 12.0f);
    const int h = (int) (layout.getHeight() + 10.0f);

    // The tip goes to the side of the pointer facing the area's centre: with the centre at x=500
    // and w=200, a pointer at x=900 gives x=688 and a pointer at x=100 gives x=124, before
    // constrainedWithin pulls it back inside parentArea.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookNFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto background = findColour (tooltipBackgroundColourId);
    // The half-pixel offset puts the 0.5 px outline on pixel centres; jmax keeps the rectangle's
    // size non-negative for a zero-sized tip.
    auto r = juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));

    g.setColour (background);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (background.darker (0.4f));
    g.drawRoundedRectangle (r, 4.0f, 0.5f);

    r.removeFromLeft (juce::jmin (6.0f, r.getWidth()));
    layoutTooltipMarkup (text, findColour (tooltipTextColourId)).draw (g, r);
}

void setDefaultLookAndFeel (juce::LookAndFeel* lnf)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (lnf);
    juce::Typeface::clearTypefaceCache();
}
} // namespace qrel

juce::Font makeFont (const juce::String& typefaceName, const juce::String& style, float height)
{
    return juce::Font (typefaceName, style, height);
}

juce::Font makeFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

juce::Font regularFont10() { return makeFont ("Kelmor", "Regular", 10.0f); }
juce::Font regularFont13() { return makeFont ("Kelmor", "Regular", 13.0f); }
juce::Font regularFont15() { return makeFont ("Kelmor", "Regular", 15.0f); }

juce::String applyLigatures (const juce::String& text)
{
    return text.replace ("fi", juce::String::charToString ((juce::juce_wchar) 0xFB01))
        .replace ("fl", juce::String::charToString ((juce::juce_wchar) 0xFB02));
}

juce::StringArray splitTooltipMarkup (const juce::String& text)
{
    juce::StringArray pieces;
    int start = 0;
    for (;;)
    {
        // Each "**" ends one piece: "a **b** c" gives "a ", "b", " c". Text without a marker
        // yields one piece (empty text yields one empty piece), and an unmatched "**" leaves the
        // rest of the text bold.
        const int marker = text.indexOf (start, "**");
        if (marker < 0)
            break;
        pieces.add (text.substring (start, marker));
        start = marker + 2;
    }
    pieces.add (text.substring (start));
    return pieces;
}

juce::TextLayout layoutTooltipMarkup (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setReadingDirection (juce::AttributedString::natural);

    const auto pieces = splitTooltipMarkup (text);
    for (int i = 0; i < pieces.size(); ++i)
        s.append (pieces[i], makeFont (13.0f, (i % 2) != 0 ? juce::Font::bold : juce::Font::plain), colour);

    juce::TextLayout layout;
    layout.createLayout (s, 250.0f);
    return layout;
}
