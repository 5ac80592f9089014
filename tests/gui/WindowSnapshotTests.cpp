// Renders the product window at its three sizes, and with the about page
// open, into PNG files under the build tree (tests/gui/snapshots) for a
// person to look at.
#include "editor/ColourIds.h"
#include "gui/BrivaneGUI.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/SnapshotPng.h"

namespace
{
using WindowSnapshots = WithProcessor;

void writePng (const juce::Image& image, const juce::String& name)
{
    brivane::test::writeSnapshotPng (image, juce::File (BRIVANE_SNAPSHOT_DIR), name);
}

// Equal but for the rounding of a resampled cached image.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
}

TEST_F (WindowSnapshots, WindowAtEverySizeAndTheAboutPage)
{
    auto editor = openEditor();
    auto* gui = dynamic_cast<BrivaneGUI*> (editor->getInnerEditor());
    ASSERT_NE (gui, nullptr);
    const auto controls = gui->getColour (cid::bgcontrols, {});
    const auto topRow = gui->getColour (cid::dispbackground, {});

    for (const int percent : { 90, 125, 200 })
    {
        params().setProperty (qrel::id::guiscaleinst, percent, nullptr);
        const float s = (float) percent / 100.0f;
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (500.0f * s));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (400.0f * s));

        auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * s), (int) (y * s)); };
        EXPECT_EQ (at (150, 14), topRow) << percent;         // top row, between the title and the preset bar
        EXPECT_EQ (at (5, 390), controls) << percent;        // lower left corner
        EXPECT_NE (at (40, 300), controls) << percent;       // the H1 slider's track area
        writePng (image, "window@" + juce::String (percent));
    }

    params().setProperty (qrel::id::guiscaleinst, 125, nullptr);
    gui->showGlobalSettings();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (near (image.getPixelAt (312, 250), gui->getColour (cid::dialogbg, {})))
        << "the page's background at the window's centre";
    writePng (image, "about@125");

    auto about = gui->aboutScreen->createComponentSnapshot (gui->aboutScreen->getLocalBounds(), true, 2.0f);
    writePng (about, "about-page@2x");
}
} // namespace
