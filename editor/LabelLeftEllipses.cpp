#include "editor/LabelLeftEllipses.h"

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
    if (font.getStringWidthFloat (text) <= width)
        return text;

    const float ellipsis = font.getStringWidthFloat ("..");
    const int length = text.length(); // code points
    for (int i = 1; i < length; ++i)
    {
        const auto candidate = text.substring (i);
        if (ellipsis + font.getStringWidthFloat (candidate) + 0.5f <= width)
        {
            shortened = true;
            return ".." + candidate;
        }
    }
    return text;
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
