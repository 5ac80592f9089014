#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// A label that, when its text is too wide, drops characters from the start
// ("..name") so the end of a long path stays visible.
class LabelLeftEllipses : public juce::Label
{
public:
    using juce::Label::Label;
    void paint (juce::Graphics& g) override;
};
} // namespace qrel

// One line of text in g's current font and colour; too wide, it becomes ".."
// plus as much of its end as fits, right-aligned at the top of the area.
void drawTextWithLeftEllipsis (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification justification, float minimumHorizontalScale);

// The text drawTextWithLeftEllipsis draws for a width, and its justification.
juce::String shortenTextFromLeft (const juce::Font& font, const juce::String& text, float width,
                                  bool& shortened);
