#include "editor/LabelLeftEllipses.h"

#include <cstring>
#include <vector>

namespace qrel
{
void LabelLeftEllipses::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));

    if (! isBeingEdited())
    {
        const float alpha = isEnabled() ? 1.0f : 0.5f;
        g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (getLookAndFeel().getLabelFont (*this));

        const auto textArea = getBorderSize().subtractedFrom (getLocalBounds());
        drawTextWithLeftEllipsis (g, getText(), textArea, getJustificationType(), getMinimumHorizontalScale());

        g.setColour (findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (juce::Label::outlineColourId));
    }

    g.drawRect (getLocalBounds());
}
} // namespace qrel

juce::String shortenTextFromLeft (const juce::Font& font, const juce::String& text, float width, bool& shortened)
{
    shortened = false;

    // Only the end of the text can show, so it is measured from the end: a tail
    // that doubles until it is wider than the area, then a binary search in it
    // for the longest end that fits beside "..". A name of any length costs what
    // its visible part costs. Widths grow with every character added in front,
    // so this finds what trying one character after another would.
    const char* const begin = text.toRawUTF8();
    const char* const end = begin + std::strlen (begin); // a vectorised scan, where JUCE counts characters
    std::vector<const char*> starts { end }; // starts[n]: where the last n characters begin
    const auto lastCharacters = [&] (size_t n) { return juce::String::fromUTF8 (starts[n], (int) (end - starts[n])); };
    const auto widthOfLast = [&] (size_t n) { return font.getStringWidthFloat (lastCharacters (n)); };
    const auto walkBackTo = [&] (size_t n) {
        for (auto p = starts.back(); starts.size() <= n && p != begin;)
        {
            do
                --p;
            while (p != begin && (*p & 0xc0) == 0x80); // continuation bytes belong to the character
            starts.push_back (p);
        }
    };

    for (size_t tail = 64;; tail *= 2)
    {
        walkBackTo (tail);
        const bool whole = starts.back() == begin;
        if (widthOfLast (starts.size() - 1) > width)
            break;
        if (whole)
            return text;
    }

    // The text is wider than the area. Its longest end that fits beside "..":
    // shorter than the tail measured last, and never the whole text.
    const float ellipsis = font.getStringWidthFloat ("..");
    const auto fits = [&] (size_t n) { return ellipsis + widthOfLast (n) + 0.5f <= width; };
    size_t lo = 0, hi = starts.size() - 1; // fits (lo) or lo == 0; ! fits (hi)
    while (hi - lo > 1)
    {
        const size_t mid = lo + (hi - lo) / 2;
        (fits (mid) ? lo : hi) = mid;
    }
    if (lo == 0)
        return text;
    shortened = true;
    return ".." + lastCharacters (lo);
}

void drawTextWithLeftEllipsis (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification justification, float minimumHorizontalScale)
{
    bool shortened = false;
    const auto shown = shortenTextFromLeft (g.getCurrentFont(), text, (float) area.getWidth(), shortened);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), shown, (float) area.getX(), (float) area.getY(),
                          (float) area.getWidth(), (float) area.getHeight(),
                          shortened ? juce::Justification (juce::Justification::right) : justification, 1,
                          minimumHorizontalScale);
    glyphs.draw (g);
}
