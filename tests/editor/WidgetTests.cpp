/*
 * Tests the editor's small widgets off screen. CachedImagePainter keeps a rendered image and
 * renders again only when its key or pixel size changes. PathButton and IconButtonVT place and
 * cache their icons, and GUIBlocker reports a click on release. shortenTextFromLeft and
 * LabelLeftEllipses show the end of a long name behind "..". paintAtScale paints through a scaled
 * Graphics, so the painter sees the pixel size a window at that display scale would give.
 */
#include "editor/Buttons.h"
#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/LabelLeftEllipses.h"
#include "tests/editor/KitTestSupport.h"
#include "tests/support/PeerMouse.h"

namespace
{
using Widgets = WithLookNFeel;

// Paints a component the way its window would, at a given display scale.
void paintAtScale (juce::Component& c, float scale)
{
    // The pixel size is rounded and kept at least 1 x 1, since an empty image cannot be made; a 40
    // px wide component at 2.5 gives 100.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
}

struct CountingComponent : juce::Component
{
    CachedImagePainter painter;
    int renders = 0;
    int stateKey = 0;

    void paint (juce::Graphics& g) override
    {
        // The lambda counts real renders. stateKey is passed as the key, so changing it forces a
        // new render.
        painter.draw (*this, g, [this] (juce::Graphics& ig) { ++renders; ig.fillAll (juce::Colours::red); }, stateKey, {});
    }
};

TEST_F (Widgets, CachedPainterRendersOnlyWhenPixelSizeOrKeyChange)
{
    CountingComponent c;
    c.setBounds (0, 0, 40, 20);

    const struct
    {
        float scale;
        int key;
        int rendersAfter;
        int imageWidth;
    } steps[] = {
        { 1.0f, 0, 1, 40 },  // first paint renders
        { 1.0f, 0, 1, 40 },  // repaint draws the stored image
        { 1.0f, 3, 2, 40 },  // new key
        { 1.0f, 3, 2, 40 },
        { 2.0f, 3, 3, 80 },  // new scale: new pixel size
        { 2.0f, 3, 3, 80 },
        { 2.5f, 3, 4, 100 },
        { 1.0f, 0, 5, 40 },
    };
    // The last step, back at scale 1 with key 0, renders again, because only the latest image is
    // kept.
    for (const auto& step : steps)
    {
        c.stateKey = step.key;
        paintAtScale (c, step.scale);
        EXPECT_EQ (c.renders, step.rendersAfter) << "scale " << step.scale << " key " << step.key;
        ASSERT_NE (c.painter.image, nullptr);
        EXPECT_EQ (c.painter.image->getWidth(), step.imageWidth);
    }

    // Below one pixel nothing is rendered or drawn (JUCE rejects empty images).
    CountingComponent empty;
    // At zero width the painter must skip both rendering and drawing.
    empty.setBounds (0, 0, 0, 10);
    paintAtScale (empty, 1.0f);
    EXPECT_EQ (empty.renders, 0);
    EXPECT_EQ (empty.painter.image, nullptr);
}

TEST_F (Widgets, CachedPainterSpriteRendersOnSizeChangeOnly)
{
    CachedImagePainter painter;
    int renders = 0;
    const auto routine = [&] (juce::Graphics& g) { ++renders; g.fillAll (juce::Colours::blue); };

    juce::Image target (juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    // The sprite is 32 x 32 at each position. The second call only draws the stored image at 50,
    // 20, so pixel 60, 30 is blue.
    painter.drawAt (g, { 32.0f, 32.0f }, { 10.0f, 10.0f }, routine);
    painter.drawAt (g, { 32.0f, 32.0f }, { 50.0f, 20.0f }, routine);
    EXPECT_EQ (renders, 1);
    EXPECT_EQ (target.getPixelAt (60, 30).getBlue(), 255);

    g.addTransform (juce::AffineTransform::scale (2.5f));
    painter.drawAt (g, { 32.0f, 32.0f }, { 0.0f, 0.0f }, routine);
    EXPECT_EQ (renders, 2);
    // Under a 2.5 transform, 32 units need 80 pixels. That is a new size, so the sprite renders
    // again.
    EXPECT_EQ (painter.image->getWidth(), 80);
}

TEST_F (Widgets, PathButtonRerendersForEveryLookChange)
{
    qrel::PathButton button ("bypass");
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    button.setPath (square, juce::Colours::black, juce::Colours::orange);
    button.setBounds (0, 0, 30, 30);

    const struct
    {
        juce::Button::ButtonState state;
        bool toggled;
        // Keys are normal 0, over 1 and down 3, plus 4 when toggled. Every combination must give a
        // new image, so the image pointer differs at each step.
        int key;
    } steps[] = {
        { juce::Button::buttonNormal, false, 0 }, { juce::Button::buttonOver, false, 1 },
        { juce::Button::buttonDown, false, 3 },   { juce::Button::buttonNormal, true, 4 },
        { juce::Button::buttonOver, true, 5 },    { juce::Button::buttonDown, true, 7 },
    };
    const juce::Image* previous = nullptr;
    for (const auto& step : steps)
    {
        button.setToggleState (step.toggled, juce::dontSendNotification);
        button.setState (step.state);
        paintAtScale (button, 1.0f);
        EXPECT_EQ (button.painter.key, step.key);
        EXPECT_NE (button.painter.image.get(), previous) << "key " << step.key << " was not re-rendered";
        previous = button.painter.image.get();
    }

    // Idle icon: 24 x 24 in the middle of the 30 px button, in the normal colour.
    button.setToggleState (false, juce::dontSendNotification);
    button.setState (juce::Button::buttonNormal);
    paintAtScale (button, 1.0f);
    const auto& image = *button.painter.image;
    // A 24 x 24 icon centred in the 30 px button spans pixels 3 to 26 in opaque black, while
    // columns 2 and 27 stay clear.
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xFF000000u);
    EXPECT_EQ (image.getPixelAt (26, 26).getARGB(), 0xFF000000u);
    EXPECT_EQ (image.getPixelAt (2, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (27, 15).getAlpha(), 0);
}

TEST_F (Widgets, IconButtonPlacesItsImageByPaddingAndOffset)
{
    qrel::IconButtonVT button ("undo");
    button.setBounds (0, 0, 40, 30);
    button.padding = 1.5f;
    button.imageOffset = { 0.0f, 0.25f };
    // Padding 1.5 moves the image 4.5 in from each side, giving 40 - 9 = 31 by 30 - 9 = 21. The
    // 0.25 offset moves it down to 4.75.
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (4.5f, 4.75f, 31.0f, 21.0f));

    button.setButtonStyle (juce::DrawableButton::ImageAboveTextLabel);
    // With a text label below the image, 8 units of height go to the label.
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (4.5f, 4.75f, 31.0f, 21.0f - 8.0f));
    button.setButtonStyle (juce::DrawableButton::ImageStretched);
    // Stretched ignores padding and offset and fills the whole button.
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 30.0f));
}

// Padding set on a laid-out button moves its image at once, as if the button
// had been laid out with it.
TEST_F (Widgets, IconButtonPaddingSetLaterPlacesTheImageAgain)
{
    const auto icon = createUndoRedoIcon (0, juce::Colours::black);
    qrel::IconButtonVT before ("before"), after ("after");
    before.setImages (icon.get());
    after.setImages (icon.get());
    before.setPadding (4.0f);
    before.setBounds (0, 0, 40, 30);
    after.setBounds (0, 0, 40, 30);
    const auto unpadded = after.getCurrentImage()->getBoundsInParent();
    after.setPadding (4.0f);
    EXPECT_EQ (after.getCurrentImage()->getBoundsInParent(), before.getCurrentImage()->getBoundsInParent());
    // The padding set later really moved the image away from where it sat without padding.
    EXPECT_NE (after.getCurrentImage()->getBoundsInParent(), unpadded);
}

TEST_F (Widgets, BlockerClickCallsOnceOnReleaseAndMayDeleteTheBlocker)
{
    juce::Component editor;
    editor.setBounds (0, 0, 600, 400);
    auto blocker = std::make_unique<qrel::GUIBlocker>();
    editor.addAndMakeVisible (*blocker);
    int clicks = 0;
    blocker->onClick = [&]
    {
        ++clicks;
        // The handler deletes its own blocker; the click must still count once and nothing must
        // touch the blocker afterwards.
        blocker.reset(); // the overlay closes and takes its blocker with it
    };

    editor.addToDesktop (0);
    editor.setVisible (true);
    PeerMouse mouse (editor);
    mouse.press (editor, { 10.0f, 10.0f });
    // The press alone must not call onClick.
    EXPECT_EQ (clicks, 0);
    mouse.release (editor, { 10.0f, 10.0f });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (blocker, nullptr);
}

TEST_F (Widgets, LeftEllipsisKeepsTheEndOfLongNames)
{
    const auto font = makeFont (15.0f);
    const juce::String name ("Factory\\Bass\\Warm low end");
    const float full = font.getStringWidthFloat (name);

    bool shortened = true;
    // At exactly the full width nothing is cut, and shortened is cleared.
    EXPECT_EQ (shortenTextFromLeft (font, name, full, shortened), name);
    EXPECT_FALSE (shortened);

    const auto cut = shortenTextFromLeft (font, name, full - 1.0f, shortened);
    EXPECT_TRUE (shortened);
    EXPECT_TRUE (cut.startsWith (".."));
    EXPECT_TRUE (name.endsWith (cut.substring (2)));
    // The cut text plus a margin of 0.5 must fit in the width.
    EXPECT_LE (font.getStringWidthFloat (cut) + 0.5f, full - 1.0f + 1.0e-3f);
    // As much of the end as fits: one more character would not.
    const auto longer = name.substring (name.length() - cut.length() + 1);
    EXPECT_GT (font.getStringWidthFloat ("..") + font.getStringWidthFloat (longer) + 0.5f, full - 1.0f);

    // Not even one character fits beside ".." in 2 units, so the whole text comes back
    // unshortened.
    EXPECT_EQ (shortenTextFromLeft (font, "W", 2.0f, shortened), "W");
    EXPECT_FALSE (shortened);

    // Characters outside ASCII are dropped whole.
    const auto accented = juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xc3\xa0 \xc3\xa9\xc3\xa9");
    // At each width, in steps of 3, the shown tail must be a true end of the name, so no character
    // is split.
    for (float w = 5.0f; w < font.getStringWidthFloat (accented); w += 3.0f)
    {
        const auto shown = shortenTextFromLeft (font, accented, w, shortened);
        if (shortened)
        {
            EXPECT_TRUE (accented.endsWith (shown.substring (2))) << w;
        }
    }
}

TEST_F (Widgets, LeftEllipsisShowsTheLongestEndThatFitsAtAnyLength)
{
    // Characters of one to four bytes, names of 13 to 130,000 characters, and
    // widths that show from none to some hundred of them (past the first tails
    // measured).
    const auto font = makeFont (15.0f);
    const auto unit = juce::String::fromUTF8 ("Bass\\W\xc3\xa9 \xe2\x82\xac\xf0\x9d\x84\x9e m ");
    const float ellipsis = font.getStringWidthFloat ("..");
    // Repeating the unit gives names from 13 characters up to 130,000.
    for (int repeats : { 1, 5, 7, 9, 30, 10000 })
    {
        const auto name = juce::String::repeatedString (unit, repeats);
        const float full = font.getStringWidthFloat (name);
        for (float width : { 3.0f, 20.0f, 120.0f, 230.0f, 600.0f, 1500.0f })
        {
            SCOPED_TRACE (juce::String (name.length()) + " characters in " + juce::String (width));
            bool shortened = false;
            const auto shown = shortenTextFromLeft (font, name, width, shortened);
            if (! shortened) // it fits whole, or not even its last character fits beside ".."
            {
                EXPECT_EQ (shown, name);
                // An unshortened result means the name fits whole, or not even its last character
                // fits beside "..".
                EXPECT_TRUE (full <= width || ellipsis + font.getStringWidthFloat (name.getLastCharacters (1)) + 0.5f > width);
                continue;
            }
            EXPECT_GT (full, width);
            ASSERT_TRUE (shown.startsWith (".."));
            const auto end = shown.substring (2);
            EXPECT_TRUE (name.endsWith (end));
            EXPECT_LE (ellipsis + font.getStringWidthFloat (end) + 0.5f, width);
            const auto oneMore = name.substring (name.length() - end.length() - 1);
            // One more character of the name would overflow, so the tail is the longest one that
            // fits.
            EXPECT_GT (ellipsis + font.getStringWidthFloat (oneMore) + 0.5f, width);
        }
    }
}

TEST_F (Widgets, LeftEllipsisLabelDrawsTheEndRightAligned)
{
    qrel::LabelLeftEllipses label;
    label.setFont (makeFont (15.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setBorderSize ({});
    label.setJustificationType (juce::Justification::centredLeft);
    label.setText ("A rather long preset name that cannot fit", juce::dontSendNotification);
    label.setBounds (0, 0, 120, 40);

    juce::Image image (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    label.paintEntireComponent (g, false);

    auto inkInRows = [&] (int y0, int y1, int x0, int x1)
    {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        return ink;
    };
    // Columns 100 to 118 must hold ink: the shown tail ends at the right edge, even though the
    // label is justified left.
    EXPECT_GT (inkInRows (0, 40, 100, 119), 0); // the end of the name reaches the right edge
}

TEST_F (Widgets, IconsAndTextPaths)
{
    EXPECT_TRUE (createTextPath ("", 0).isEmpty());
    const auto regular = createTextPath ("Solo", 0).getBounds();
    const auto bold = createTextPath ("Solo", juce::Font::bold).getBounds();
    EXPECT_FALSE (regular.isEmpty());
    EXPECT_GT (bold.getWidth(), regular.getWidth());
    // A negative top means the text sits on a baseline at y 0.
    EXPECT_LT (regular.getY(), 0.0f); // set on a baseline at the origin

    // Redo is undo mirrored about x = 20.
    const auto undo = createUndoRedoIcon (0, juce::Colours::black)->getPath().getBounds();
    const auto redo = createUndoRedoIcon (1, juce::Colours::black)->getPath().getBounds();
    // Mirroring about x = 20 maps x to 40 - x, so the left edge of redo is 40 minus the right edge
    // of undo.
    EXPECT_NEAR (redo.getX(), 40.0f - undo.getRight(), 1.0e-3f);
    EXPECT_NEAR (redo.getRight(), 40.0f - undo.getX(), 1.0e-3f);
    EXPECT_NEAR (redo.getY(), undo.getY(), 1.0e-3f);
    EXPECT_NEAR (redo.getHeight(), undo.getHeight(), 1.0e-3f);

    std::unique_ptr<juce::DrawablePath> previous (createPresetPreviousIcon (juce::Colours::red));
    const auto prev = previous->getPath().getBounds();
    EXPECT_NEAR (prev.getCentreX(), 0.0f, 1.0e-3f);
    // The previous-preset icon is centred on x 0 and is at most 10 units wide.
    EXPECT_LE (prev.getWidth(), 10.0f);

    std::unique_ptr<juce::DrawablePath> remove (createRemoveBandIcon());
    const auto cross = remove->getPath().getBounds();
    EXPECT_GT (cross.getWidth(), 20.0f); // the 4-unit strokes reach past the square's corners
    EXPECT_LT (cross.getWidth(), 20.0f + 4.0f * 1.4143f);
}
} // namespace
