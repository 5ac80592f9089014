/*
 * Paints three button kinds and a dimming layer. PathButton scales a stored vector icon into
 * iconArea and caches the result in a CachedImagePainter keyed by hover, press and toggle state;
 * BrivaneSoloButton draws directly, a rounded box with the icon either cut out of it when toggled
 * or filled on top. IconButtonVT supplies image bounds and a background in the toggle colour,
 * leaving the drawable to DrawableButton. GUIBlocker covers 600 by 400 with translucent black and
 * passes a mouse release on to onClick.
 */
#include "editor/Buttons.h"

#include "editor/ColourIds.h"
#include "editor/SchemeColour.h"

namespace qrel
{
namespace
{
// The icon area of both path buttons: inset by 3 + padding, half a pixel
// smaller when pressed and larger when hovered, recentred.
juce::Rectangle<float> iconArea (float width, float height, float padding, bool highlighted, bool down)
{
    // For 24 by 24 with padding 2 the inset is 5, giving 14 by 14 at 5, 5; pressed gives 13.5 at
    // 5.25, hovered 14.5 at 4.75.
    const float inset = padding + 3.0f;
    float x = inset, y = inset;
    float w = juce::jmax (0.0f, width - 2.0f * inset), h = juce::jmax (0.0f, height - 2.0f * inset);
    if (down)
    {
        w = juce::jmax (0.0f, w - 0.5f);
        h = juce::jmax (0.0f, h - 0.5f);
        x += 0.25f;
        y += 0.25f;
    }
    else if (highlighted)
    {
        w += 0.5f;
        h += 0.5f;
        x -= 0.25f;
        y -= 0.25f;
    }
    return { x, y, w, h };
}
} // namespace

PathButton::PathButton (const juce::String& name) : juce::Button (name)
{
    painter.clearImage = true;
}

PathButton::~PathButton() = default;

void PathButton::setPath (const juce::Path& path, const juce::Colour& normal, const juce::Colour& toggled)
{
    icon = path;
    // Bounds are measured once here so each paint can scale without measuring again.
    iconBounds = path.getBounds();
    normalColour = normal;
    toggledColour = toggled;
    // The glow uses the toggled colour.
    glowColour = toggled;
}

void PathButton::setPadding (float px)
{
    padding = px;
    repaint();
}

void PathButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool toggled = getToggleState();
    // stateKeyFor turns the three flags into the painter's key, keeping one cached look per
    // combination.
    painter.draw (*this, g,
                  [this, highlighted, down, toggled] (juce::Graphics& ig)
                  {
                      const auto area = iconArea ((float) getWidth(), (float) getHeight(), padding, highlighted, down);
                      auto shape = icon;
                      const float bw = iconBounds.getWidth(), bh = iconBounds.getHeight();
                      // An icon with empty bounds is drawn unscaled.
                      if (bw > 0.0f && bh > 0.0f)
                      {
                          // Uniform scale by the smaller ratio, then centred: icon bounds 10 by 20
                          // in a 14 by 14 area give k 0.7, a 7 by 14 shape shifted 3.5 px right.
                          const float k = juce::jmin (area.getWidth() / bw, area.getHeight() / bh);
                          shape.applyTransform (juce::AffineTransform (
                              k, 0.0f, (area.getWidth() - bw * k) / 2.0f + area.getX() - k * iconBounds.getX(),
                              0.0f, k, (area.getHeight() - bh * k) / 2.0f + area.getY() - k * iconBounds.getY()));
                      }

                      ig.setColour (toggled ? toggledColour : normalColour);
                      ig.fillPath (shape);
                      if (toggled)
                          juce::DropShadow (glowColour, 1, {}).drawForPath (ig, shape);
                  },
                  stateKeyFor (highlighted, down, toggled), {});
}

BrivaneSoloButton::BrivaneSoloButton (const juce::String& name) : PathButton (name) {}

void BrivaneSoloButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool toggled = getToggleState();
    // The box sits 3 px inside each edge, shrinking 0.5 and moving 0.25 px inward when pressed,
    // growing when hovered, the same steps as iconArea.
    float w = juce::jmax (0.0f, (float) getWidth() - 6.0f), h = juce::jmax (0.0f, (float) getHeight() - 6.0f);
    float m = 3.0f;
    if (down)
    {
        w = juce::jmax (0.0f, w - 0.5f);
        h = juce::jmax (0.0f, h - 0.5f);
        m = 3.25f;
    }
    else if (highlighted)
    {
        w += 0.5f;
        h += 0.5f;
        m = 2.75f;
    }

    juce::Path box;
    box.addRoundedRectangle (m, m, w, h, 0.15f * w);

    // Only the raised state, neither toggled nor pressed, casts a shadow.
    if (! toggled && ! down)
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 128), 1, { 0, 1 }).drawForPath (g, box);

    // Toggled boxes take normalColour; otherwise the scheme's horisliders colour.
    g.setColour (toggled ? normalColour : getSchemeColour (this, cid::horisliders));
    g.fillPath (box);

    const auto area = iconArea ((float) getWidth(), (float) getHeight(), padding, highlighted, down);
    auto shape = icon;
    if (! iconBounds.isEmpty())
        shape.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                  .getTransformToFit (iconBounds, area));

    if (toggled)
    {
        // Adding the icon to the box with even-odd winding makes the icon a hole in the toggled
        // box.
        auto cut = box;
        cut.addPath (shape);
        cut.setUsingNonZeroWinding (false);
        g.setColour (toggledColour);
        g.fillPath (cut);
        juce::DropShadow (toggledColour, 3, {}).drawForPath (g, cut);
        // The icon is then filled over the hole with normalColour at half its alpha; alpha 255
        // gives 128.
        const auto half = juce::jmin (255, juce::roundToInt ((float) normalColour.getAlpha() * 0.5f));
        g.setColour (normalColour.withAlpha ((juce::uint8) half));
    }
    else
    {
        g.setColour (normalColour);
    }
    g.fillPath (shape);
}

IconButtonVT::IconButtonVT (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
{
    addListener (this);
}

IconButtonVT::~IconButtonVT()
{
    removeListener (this);
}

juce::Rectangle<float> IconButtonVT::getImageBounds() const
{
    const float W = (float) getWidth();
    float H = (float) getHeight();
    // Stretched images use the whole button; an image above a label gives up a quarter of the
    // height, at most 16 px, so height 40 loses 10.
    if (getStyle() == ImageStretched)
        return { 0.0f, 0.0f, W, H };
    if (getStyle() == ImageAboveTextLabel)
        H = juce::jmax (0.0f, H - (float) juce::jmin (juce::roundToInt (H / 4.0f), 16));

    // The offset moves the image area without changing its size.
    const float inset = padding + 3.0f;
    return { inset + imageOffset.x, inset + imageOffset.y, juce::jmax (0.0f, W - 2.0f * inset),
             juce::jmax (0.0f, H - 2.0f * inset) };
}

void IconButtonVT::setPadding (float px)
{
    padding = px;
    // resized runs so the drawable is placed again with the new padding.
    resized();
    repaint();
}

void IconButtonVT::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = findColour (getToggleState() ? juce::TextButton::buttonOnColourId
                                                     : juce::TextButton::buttonColourId);
    // Only the background is painted here; the drawable itself comes from DrawableButton.
    getLookAndFeel().drawButtonBackground (g, *this, colour, highlighted, down);
}

GUIBlocker::GUIBlocker()
{
    // Fixed bounds from the top-left corner of the parent.
    setBounds (0, 0, 600, 400);
}

GUIBlocker::~GUIBlocker() = default;

void GUIBlocker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x3F000000));
}

void GUIBlocker::mouseUp (const juce::MouseEvent&)
{
    // The handler usually closes the overlay and deletes this blocker: call a
    // copy, and touch nothing of this object afterwards.
    if (auto handler = onClick)
        handler();
}
} // namespace qrel
