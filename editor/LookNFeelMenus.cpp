// The look-and-feel's drawing and sizing of popup menus, combo boxes, tabs,
// table headers, tree views, call-out boxes and the folder icon.
#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/LookNFeel.h"
#include "editor/SchemeColour.h"

#include <cmath>

namespace qrel
{
namespace
{
// Rounds halves to even, as the sizing rules ask.
int roundHalfEven (float v)
{
    // std::nearbyint uses the current rounding mode, round-to-nearest-even by default: 2.5 gives 2
    // and 3.5 gives 4.
    return (int) std::nearbyint (v);
}

juce::Font sectionHeaderFont()
{
    return regularFont13().withExtraKerningFactor (0.03f);
}
} // namespace

const juce::Drawable* LookNFeel::getDefaultFolderImage()
{
    // Built once on first request and owned by folderImage; the pointer returned stays valid until
    // the destructor resets it.
    if (folderImage == nullptr)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (6.0f, 0.0f);
        p.lineTo (8.0f, 2.0f);
        p.lineTo (20.0f, 2.0f);
        p.lineTo (20.0f, 16.0f);
        p.lineTo (0.0f, 16.0f);
        p.closeSubPath();

        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath (p.createPathWithRoundedCorners (1.0f));
        drawable->setFill (juce::Colours::black);
        folderImage = std::move (drawable);
    }
    return folderImage.get();
}

void LookNFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                          juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    juce::Path p;
    // A unit-square triangle pointing down when open and right when closed; it is scaled into
    // target when filled.
    if (isOpen)
        p.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        p.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // A dark arrow on light backgrounds and a light one on dark, each more opaque under the mouse.
    if (backgroundColour.getPerceivedBrightness() >= 0.5f)
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (isMouseOver ? 153 : 102)));
    else
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isMouseOver ? 204 : 153)));

    const float w = juce::jmax (area.getWidth(), 0.0f);
    // The target drops up to 2 px on the left and keeps the middle half of the height; jmax keeps
    // both sizes non-negative.
    const float c = juce::jmin (w, 2.0f);
    const juce::Rectangle<float> target (area.getX() + c, area.getY() + 0.25f * area.getHeight(), w - c,
                                         juce::jmax (0.5f * area.getHeight(), 0.0f));
    g.fillPath (p, p.getTransformToScaleToFit (target, true, juce::Justification::centred));
}

juce::Font LookNFeel::getPopupMenuFont()
{
    return makeFont (15.0f);
}

void LookNFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LookNFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                    const juce::PopupMenu::Options& options)
{
    // Menus with no parent component get a plain fill. Menus shown inside a parent get rounded
    // corners and a thin outline inset by half its 0.42 px width, so the stroke stays inside the
    // bounds.
    if (options.getParentComponent() == nullptr)
    {
        drawPopupMenuBackground (g, width, height);
        return;
    }

    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
    g.drawRoundedRectangle (0.21f, 0.21f, juce::jmax ((float) width - 0.42f, 0.0f),
                            juce::jmax ((float) height - 0.42f, 0.0f), 4.0f, 0.42f);
}

void LookNFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                   bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                   const juce::String& text, const juce::String& shortcutKeyText,
                                   const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The separator is a faint line at mid height, 10 px in from each side.
        const float y = (float) (area.getY() + area.getHeight() / 2);
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.drawLine (10.0f, y, (float) area.getWidth() - 10.0f, y, 0.57f);
        return;
    }

    // A per-item textColour replaces the menu's text colour, but a highlighted active item always
    // uses highlightedTextColourId.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    auto font = getPopupMenuFont();
    // The font is capped at 1/1.3 of the row height, the inverse of the 1.3 factor
    // getIdealPopupMenuItemSize uses: a 20 px row allows about 15.4 px, so the 15 px menu font
    // stays as it is.
    const float maxHeight = (float) area.getHeight() * 0.7692308f;
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    g.setFont (font);

    // The icon cell is 5/4 of the row height wide (never more than the row's width) and inset 3
    // px; icons are drawn no larger than their own size, while the tick is scaled to fill the
    // cell.
    const int iconWidth = juce::jmin (r.getWidth(), r.getHeight() * 5 / 4);
    const auto iconArea = r.removeFromLeft (iconWidth).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the uncapped menu font's ascent; its strip is cut from the
        // right first, so the text and shortcut areas end before it.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = r.removeFromRight (juce::jmin ((int) a, r.getWidth()));
        const float x = (float) strip.getX();
        const float cy = (float) (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x, cy - a / 2.0f, x, cy + a / 2.0f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    // A 3 px right margin comes off before the text. The shortcut shares that area, right-aligned
    // at 75% of the font's height and 0.95 horizontal scale.
    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void LookNFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            const juce::String& sectionName)
{
    g.setFont (sectionHeaderFont());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // Headers are upper-cased, start 12 px in, stop 4 px short of the right edge and sit on the
    // bottom of the upper 80% of the row.
    g.drawFittedText (sectionName.toUpperCase(), area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1, 0.0f);
}

void LookNFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                           int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A zero or negative standard height falls back to 10 px.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    if (standardMenuItemHeight < 0)
    {
        // JUCE asks this way for section headers.
        const auto font = sectionHeaderFont();
        // Worked: the 13 px header font gives 16.9, rounded to 17; with 60 px of text the width is
        // 17+60+8=85, less a fifth (17), so 68.
        idealHeight = roundHalfEven (font.getHeight() * 1.3f);
        const int textWidth = (int) std::ceil (font.getStringWidthFloat (text.toUpperCase()));
        idealWidth = idealHeight + textWidth + idealHeight / 2;
        idealWidth -= idealWidth / 5;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight == 0)
    {
        // With no standard height, the row is about 1.3 times the 15 px menu font's height.
        idealHeight = roundHalfEven (font.getHeight() * 1.3f);
    }
    else
    {
        // Uses the same cap as drawPopupMenuItem, so the width is measured with the font that will
        // be drawn.
        const float maxHeight = (float) standardMenuItemHeight * 0.7692308f;
        if (font.getHeight() > maxHeight)
            font.setHeight (maxHeight);
        idealHeight = standardMenuItemHeight;
    }
    // Text width plus twice the row height, which covers the icon cell on the left and the margin
    // on the right.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookNFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                              int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);

    // Disabled boxes draw their arrows at 30% alpha; the icon is stretched over the middle half of
    // the button's width and its middle 60% in height.
    const auto arrowColour = box.findColour (juce::ComboBox::arrowColourId)
                                 .withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f);
    const auto arrows = createComboBoxArrowsIcon (arrowColour);
    arrows->drawWithin (g,
                        { (float) buttonX + 0.25f * (float) buttonW, (float) buttonY + 0.2f * (float) buttonH,
                          0.5f * (float) buttonW, 0.6f * (float) buttonH },
                        juce::RectanglePlacement::stretchToFit, 1.0f);
}

juce::Font LookNFeel::getComboBoxFont (juce::ComboBox& box)
{
    return makeFont (juce::jmin ((float) box.getHeight() * 0.9f, 15.0f));
}

juce::Label* LookNFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    // The border leaves no gap on the right; the box's explicit colours are copied onto the new
    // label.
    label->setBorderSize ({ 2, 2, 2, 0 });
    box.copyAllExplicitColoursTo (*label);
    return label;
}

void LookNFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label's width is the box width less its height, plus 3, which leaves roughly a square on
    // the right for the arrow button.
    label.setBounds (1, 0, box.getWidth() - box.getHeight() + 3, box.getHeight());
    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
}

int LookNFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // Worked: with a 30 px depth the font is 16.5 px and the result is kept between 60 and 240 px,
    // whatever the text, the overlaps and any extra component add.
    const auto font = makeFont ((float) tabDepth * 0.55f);
    int width = (int) std::ceil (font.getStringWidthFloat (button.getButtonText().trim()))
                + 2 * getTabButtonOverlap (tabDepth) + 12;

    // The extra component adds its size along the bar: its height on a vertical bar, its width
    // otherwise.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    return juce::jlimit (2 * tabDepth, 8 * tabDepth, width + 2);
}

juce::Rectangle<int> LookNFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                                  juce::Rectangle<int>& textArea,
                                                                  juce::Component& extraComponent)
{
    const auto r = juce::LookAndFeel_V2::getTabButtonExtraComponentBounds (button, textArea, extraComponent);
    // The extra component is shrunk by 4 px at top and bottom, its height never below zero.
    return { r.getX(), r.getY() + 4, r.getWidth(), juce::jmax (0, r.getHeight() - 8) };
}

juce::Font LookNFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return regularFont15().boldened();
}

void LookNFeel::layoutTabText (juce::TabBarButton& button, float length, float depth, juce::Colour colour,
                               juce::TextLayout& layout)
{
    auto font = makeFont (depth * 0.55f);
    // The underline marks the tab that has keyboard focus.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (button.getButtonText().trim(), font, colour);
    layout.createLayout (s, length);
}

void LookNFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.getToggleState();

    // The front tab fills the active area less 1.5 px at top and bottom. Other tabs are inset
    // further by 2 px when pressed, 1.5 when idle and 1 on hover, so a hovered tab looks slightly
    // larger.
    g.setColour (getSchemeColour (&button, front ? cid::backgroundtop : cid::backgroundmiddle));
    if (front)
    {
        g.fillRect (area.getX(), area.getY() + 1.5f, area.getWidth(), juce::jmax (area.getHeight() - 3.0f, 0.0f));
    }
    else
    {
        const float d = isMouseDown ? 2.0f : (isMouseOver ? 1.0f : 1.5f);
        g.fillRect (area.getX() + d, area.getY() + d + 1.5f, juce::jmax (area.getWidth() - 2.0f * d, 0.0f),
                    juce::jmax (juce::jmax (area.getHeight() - 2.0f * d, 0.0f) - 3.0f, 0.0f));
    }

    auto& bar = button.getTabbedButtonBar();
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    // The default text colour contrasts with the tab's background and is faded for idle (0.8) and
    // disabled (0.3) tabs; an explicit colour on the bar, then on the look-and-feel, replaces it
    // at full strength.
    auto colour = bar.getTabBackgroundColour (button.getIndex()).contrasting (1.0f).withMultipliedAlpha (alpha);

    if (auto* parentBar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
    {
        const auto id = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                            : juce::TabbedButtonBar::tabTextColourId;
        if (parentBar->isColourSpecified (id))
            colour = parentBar->findColour (id);
        else if (button.getLookAndFeel().isColourSpecified (id))
            colour = button.getLookAndFeel().findColour (id);
    }

    const auto textArea = button.getTextArea().toFloat();
    float length = textArea.getWidth();
    float depth = textArea.getHeight();
    const auto orientation = bar.getOrientation();
    // On vertical bars the layout is built along the tab's length and then rotated: for TabsAtLeft
    // by -90° about the text area's bottom-left corner, so the text reads upward, and for
    // TabsAtRight by +90° about its top-right corner.
    if (bar.isVertical())
        std::swap (length, depth);

    juce::TextLayout layout;
    layoutTabText (button, length, depth, colour, layout);

    juce::AffineTransform t;
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (juce::MathConstants<float>::pi * -0.5f).translated (textArea.getX(), textArea.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::pi * 0.5f).translated (textArea.getRight(), textArea.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            t = t.translated (textArea.getX(), textArea.getY());
            break;
    }

    g.addTransform (t);
    layout.draw (g, { length, depth });
}

void LookNFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.fillAll (getSchemeColour (&header, cid::backgroundtop));
    // Left set on purpose: the columns are drawn afterwards and inherit it.
    g.setColour (getSchemeColour (&header, cid::textmain));
}

void LookNFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                       int, int width, int height, bool, bool, int)
{
    g.setFont (makeFont (13.0f, juce::Font::bold));
    // The column name is inset 4 px on each side and ends in an ellipsis when it is too wide.
    g.drawText (applyLigatures (columnName), juce::Rectangle<float> (4.0f, 0.0f, (float) width - 8.0f, (float) height),
                juce::Justification::centredLeft, true);
}

void LookNFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                          juce::Image&)
{
    g.setColour (box.findColour (callOutFillColourId));
    g.fillPath (path);
    // withAlpha replaces the colour's alpha instead of scaling it, so the outline is always drawn
    // at alpha 153, whatever alpha the colour id holds.
    g.setColour (box.findColour (callOutOutlineColourId).withAlpha ((juce::uint8) 153));
    g.strokePath (path, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace qrel
