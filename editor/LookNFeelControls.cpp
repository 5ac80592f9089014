// The look-and-feel's drawing of scroll bars, buttons, labels, text editors
// and slider text boxes.
#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"

#include <cmath>

namespace qrel
{
namespace
{
juce::Colour withAlphaScaled (juce::Colour c, float factor)
{
    // Only alpha changes, clamped at 255: alpha 200 scaled by 1.5 gives 300, stored as 255.
    const auto a = juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor));
    return c.withAlpha ((juce::uint8) a);
}
} // namespace

void LookNFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                               bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                               bool isMouseOver, bool isMouseDown)
{
    // Nothing is drawn when there is no thumb.
    if (thumbSize <= 0)
        return;

    // q, a quarter of the bar's thickness, insets the thumb on every side: a 16 px vertical bar
    // gives q=4, an 8 px wide thumb and a corner x-radius of 4.
    const float d = (float) (isScrollbarVertical ? width : height);
    const float q = d * 0.25f;
    juce::Path thumb;

    if (isScrollbarVertical)
    {
        const float left = (float) x + q;
        const float T = (float) width - 2.0f * q;
        const float right = left + T;
        const float top = (float) thumbStartPosition + q;
        const float L = (float) thumbSize - 2.0f * q;
        const float bottom = top + L;
        const float rx = T / 2.0f;
        // ry is capped at half the thumb's length, so a very short thumb gets flatter ends instead
        // of corners that overlap; the four cubics form the rounded ends.
        const float ry = juce::jmin (L / 2.0f, rx);
        constexpr float c = 0.45f;

        thumb.startNewSubPath (left, top + ry);
        thumb.cubicTo (left, top + c * ry, left + c * rx, top, left + rx, top);
        thumb.lineTo (right - rx, top);
        thumb.cubicTo (right - c * rx, top, right, top + c * ry, right, top + ry);
        thumb.lineTo (right, bottom - ry);
        thumb.cubicTo (right, bottom - c * ry, right - c * rx, bottom, right - rx, bottom);
        thumb.lineTo (left + rx, bottom);
        thumb.cubicTo (left + c * rx, bottom, left, bottom - c * ry, left, bottom - ry);
        thumb.closeSubPath();
    }
    else
    {
        // The horizontal thumb is a pill whose corner radius is half its thickness.
        const float thickness = (float) height - 2.0f * q;
        thumb.addRoundedRectangle ((float) thumbStartPosition + q, (float) y + q, (float) thumbSize - 2.0f * q,
                                   thickness, thickness / 2.0f, thickness / 2.0f, true, true, true, true);
    }

    // An explicit thumb colour wins over the scheme colour; hovering or pressing raises its alpha
    // by half.
    auto colour = bar.isColourSpecified (juce::ScrollBar::thumbColourId)
                      ? bar.findColour (juce::ScrollBar::thumbColourId)
                      : getSchemeColour (&bar, cid::scrollbarinternal);
    if (isMouseOver || isMouseDown)
        colour = withAlphaScaled (colour, 1.5f);

    g.setColour (colour);
    g.fillPath (thumb);
}

void LookNFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The inset shrinks the shape when pressed (1.5) and grows it on hover (0.5). On a side joined
    // to another button the inset drops to 0.5 along that axis and the shape's corners there stay
    // square.
    const float inset = shouldDrawButtonAsDown ? 1.5f : (shouldDrawButtonAsHighlighted ? 0.5f : 1.0f);
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    float ix = inset, iy = inset;
    if (left || right)
        ix = 0.5f;
    else if (top || bottom)
        iy = 0.5f;

    juce::Path shape;
    shape.addRoundedRectangle (ix, iy, juce::jmax ((float) button.getWidth() - 2.0f * ix, 0.0f),
                               juce::jmax ((float) button.getHeight() - 2.0f * iy, 0.0f), 4.0f, 4.0f,
                               ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    // A button that is neither pressed nor toggled on is filled with backgroundColour and nothing
    // else.
    if (! shouldDrawButtonAsDown && ! button.getToggleState())
    {
        g.setColour (backgroundColour);
        g.fillPath (shape);
        return;
    }

    // For the on state an explicit buttonOnColourId wins over the scheme's selection colour; a
    // disabled button uses selectiondisabled instead of either.
    const auto onColour = button.isColourSpecified (juce::TextButton::buttonOnColourId)
                              ? button.findColour (juce::TextButton::buttonOnColourId)
                              : getSchemeColour (&button, cid::selectionmain);
    g.setColour (button.isEnabled() ? onColour : getSchemeColour (&button, cid::selectiondisabled));
    g.fillPath (shape);
}

juce::Font LookNFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Height is 80% of the button's, capped at 13 and rounded: a 14 px button gets 11 (from 11.2),
    // a 20 px button gets 13.
    return makeFont (std::round (juce::jmin ((float) buttonHeight * 0.8f, 13.0f)));
}

int LookNFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    return (int) (getTextButtonFont (button, buttonHeight).getStringWidthFloat (button.getButtonText()) + 8.0f);
}

void LookNFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const bool on = shouldDrawButtonAsDown || button.getToggleState();
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto text = applyLigatures (button.getButtonText());
    const juce::Rectangle<int> area (0, 0, button.getWidth(), button.getHeight());

    // Text with a line break is fitted over up to 100 lines; a single line is drawn centred and
    // ends in an ellipsis when it is too wide.
    if (text.containsChar ('\n'))
        g.drawFittedText (text, area, juce::Justification::centred, 100, 0.0f);
    else
        g.drawText (text, area, juce::Justification::centred, true);
}

void LookNFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float height = (float) button.getHeight();
    // Worked for a 20 px button: fontSize 15, circle cell t=16.5, vertical offset e=1.75, stroke s
    // about 1.24. The circle is inset by s inside the cell.
    const float fontSize = juce::jmin (height * 0.8f, 15.0f);
    const float t = fontSize * 1.1f;
    const float e = (height - t) * 0.5f;
    const float s = t * 0.075f;
    const bool on = button.getToggleState();

    g.setColour (on ? getSchemeColour (&button, cid::selectionmain)
                    : button.findColour (juce::TextButton::buttonColourId));
    const float side = juce::jmax (t - 2.0f * s, 0.0f);
    g.fillEllipse (4.0f + s, e + s, side, side);

    if (on)
    {
        g.setColour (button.isColourSpecified (juce::ToggleButton::tickColourId)
                         ? button.findColour (juce::ToggleButton::tickColourId)
                         : getSchemeColour (&button, cid::buttoncontent));
        const float h = t * 0.275f;
        juce::Path cross;
        // Both cross strokes start and end 27.5% of the cell inside its corners.
        cross.addLineSegment ({ 4.0f + h, e + h, 4.0f + t - h, e + t - h }, s);
        cross.addLineSegment ({ 4.0f + h, e + t - h, 4.0f + t - h, e + h }, s);
        g.fillPath (cross.createPathWithRoundedCorners (s / 2.0f));
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (fontSize);
    const int cell = (int) t;
    // The caption starts 6 px after the circle's cell and stops 2 px short of the right edge.
    g.drawFittedText (applyLigatures (button.getButtonText()), cell + 6, 0, button.getWidth() - cell - 8,
                      button.getHeight(), juce::Justification::centredLeft, 10, 0.0f);
}

void LookNFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // Each paint rewrites the editor's outline and highlight colours from the scheme, so they
    // replace whatever was set on that editor or in the constructor.
    const auto selection = getSchemeColour (&editor, cid::selectionmain);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, selection);
    editor.setColour (juce::TextEditor::highlightColourId, selection);
    g.fillAll (editor.findColour (juce::TextEditor::backgroundColourId));
}

void LookNFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited its text is not drawn here; when it is also disabled, the
    // outline uses the colour set last, the background's.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Allows as many lines as whole font heights fit, at least one: a 40 px text area with a
        // 13 px font takes up to 3 lines.
        g.drawFittedText (applyLigatures (label.getText()), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Label* LookNFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (slider);
    const auto font = makeFont (13.0f);
    // The font is set only when it differs, so an unchanged box is not set again.
    if (label->getFont() != font)
        label->setFont (font);
    return label;
}
} // namespace qrel
