// Renders sheets of the drawing kit into PNG files under the build tree
// (tests/editor/gallery/<scheme>/<sheet>@<scale>x.png) for a person to look
// at, and checks that each sheet drew something.
#include "editor/Buttons.h"
#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/LabelLeftEllipses.h"
#include "tests/editor/KitTestSupport.h"
#include "tests/support/SnapshotPng.h"

namespace
{
// A sheet: the editor stand-in that owns the scheme, with a background.
struct Sheet : SchemeOwnerComponent
{
    using SchemeOwnerComponent::SchemeOwnerComponent;
    // Owns every component added to the sheet, so they are destroyed along with it.
    std::vector<std::unique_ptr<juce::Component>> parts;
    // Optional drawing on top of the background, used by sheets that paint look-and-feel parts
    // directly.
    std::function<void (juce::Graphics&)> extraPaint;

    // Builds C from args, adds it visible at bounds and keeps ownership in parts, then returns a
    // reference for further setup.
    template <typename C, typename... Args>
    C& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto c = std::make_unique<C> (std::forward<Args> (args)...);
        auto& ref = *c;
        addAndMakeVisible (ref);
        ref.setBounds (bounds);
        parts.push_back (std::move (c));
        return ref;
    }

    void paint (juce::Graphics& g) override
    {
        // This background colour is the one the test later counts as untouched pixels.
        g.fillAll (scheme.getColour (cid::backgroundtop, {}));
        if (extraPaint)
            extraPaint (g);
    }
};

// What the editor base does with the scheme: popup-menu and tooltip colours
// go into the shared look-and-feel.
void pushSchemeColours (juce::LookAndFeel& lnf, const ColourScheme& scheme)
{
    lnf.setColour (juce::PopupMenu::highlightedBackgroundColourId, scheme.getColour (cid::selectionlist));
    // Pushed with alpha 0.99, which is an alpha byte of 0xFC, as the editor-base test expects.
    lnf.setColour (juce::PopupMenu::backgroundColourId, scheme.getColour (cid::popupbackground).withAlpha (0.99f));
    lnf.setColour (juce::PopupMenu::textColourId, scheme.getColour (cid::popuptext));
    lnf.setColour (juce::PopupMenu::highlightedTextColourId, scheme.getColour (cid::popuptext));
    lnf.setColour (juce::PopupMenu::headerTextColourId, scheme.getColour (cid::popuptext));
    lnf.setColour (qrel::LookNFeel::tooltipTextColourId, scheme.getColour (cid::tooltiptext));
    lnf.setColour (qrel::LookNFeel::tooltipBackgroundColourId, scheme.getColour (cid::tooltipbackground));
}

void buildControls (Sheet& s)
{
    s.setSize (420, 260);
    // Text colour from the scheme. Only controls that are given it explicitly below use it.
    const auto text = s.scheme.getColour (cid::textmain);

    auto& idle = s.add<juce::TextButton> ({ 10, 10, 90, 24 }, "Save fine");
    idle.setColour (juce::TextButton::textColourOffId, text);
    auto& on = s.add<juce::TextButton> ({ 110, 10, 90, 24 }, "Toggled");
    on.setToggleState (true, juce::dontSendNotification);
    auto& disabled = s.add<juce::TextButton> ({ 210, 10, 90, 24 }, "Disabled on");
    disabled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);
    // A taller button, to show a caption with a line break.
    auto& twoLines = s.add<juce::TextButton> ({ 310, 4, 100, 36 }, "Two\nlines");
    twoLines.setColour (juce::TextButton::textColourOffId, text);

    auto& left = s.add<juce::TextButton> ({ 10, 44, 60, 22 }, "Left");
    // Connected edges make the pair draw as one segmented control.
    left.setConnectedEdges (juce::Button::ConnectedOnRight);
    auto& right = s.add<juce::TextButton> ({ 70, 44, 60, 22 }, "Right");
    right.setConnectedEdges (juce::Button::ConnectedOnLeft);
    right.setToggleState (true, juce::dontSendNotification);
    auto& hover = s.add<juce::TextButton> ({ 140, 44, 120, 22 }, "A very long caption that does not fit");
    // Forced into the hover state, so the snapshot shows hover drawing on a caption too long for
    // the button.
    hover.setState (juce::Button::buttonOver);

    for (int i = 0; i < 3; ++i)
    {
        // Three toggles: ticked, unticked, and ticked but disabled.
        auto& t = s.add<juce::ToggleButton> ({ 10 + 130 * i, 76, 125, 20 }, i == 0 ? "Phase match" : i == 1 ? "Off" : "Disabled");
        t.setToggleState (i != 1, juce::dontSendNotification);
        t.setColour (juce::ToggleButton::textColourId, text);
        t.setEnabled (i != 2);
    }

    auto& label = s.add<juce::Label> ({ 10, 106, 190, 22 }, "label", "Filter fine flow (ligatures)");
    label.setColour (juce::Label::textColourId, text);
    label.setColour (juce::Label::outlineColourId, text.withAlpha (0.3f));
    auto& boldLabel = s.add<juce::Label> ({ 210, 106, 200, 22 }, "bold", "BOLD LABEL 15 PX");
    boldLabel.setFont (makeFont ("Kelmor", "Bold", 15.0f));
    boldLabel.setColour (juce::Label::textColourId, text);

    auto& leftEllipsis = s.add<qrel::LabelLeftEllipses> ({ 10, 136, 190, 22 });
    // A path text much longer than the 190 px label, to show how it is shortened.
    leftEllipsis.setText ("Factory\\Bass\\Very long folder\\Warm low end", juce::dontSendNotification);
    leftEllipsis.setFont (regularFont15());
    leftEllipsis.setColour (juce::Label::textColourId, text);

    auto& editor = s.add<juce::TextEditor> ({ 210, 136, 200, 22 });
    editor.setText ("Text editor");

    auto& combo = s.add<juce::ComboBox> ({ 10, 168, 190, 24 });
    combo.addItem ("Normal 125 %", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    combo.setColour (juce::ComboBox::backgroundColourId, s.scheme.getColour (cid::backgroundmiddle));
    combo.setColour (juce::ComboBox::textColourId, text);
    combo.setColour (juce::ComboBox::arrowColourId, text);

    auto& vertical = s.add<juce::ScrollBar> ({ 390, 168, 16, 86 }, true);
    vertical.setRangeLimits (0.0, 100.0);
    vertical.setCurrentRange (20.0, 40.0);
    auto& horizontal = s.add<juce::ScrollBar> ({ 210, 200, 170, 16 }, false);
    horizontal.setRangeLimits (0.0, 100.0);
    // setCurrentRange takes a start and a size, so the thumb covers 50 to 80.
    horizontal.setCurrentRange (50.0, 30.0);

    auto& slider = s.add<juce::Slider> ({ 10, 204, 190, 40 }, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.25);
}

void buildMenus (Sheet& s, qrel::LookNFeel& lnf)
{
    s.setSize (460, 300);
    // Static so the icon outlives this call, because extraPaint draws it later during the
    // snapshot. Each build replaces it.
    static std::unique_ptr<juce::DrawablePath> icon;
    icon = createUndoRedoIcon (0, s.scheme.getColour (cid::popuptext));

    // Captures by reference: lnf belongs to the fixture, and s outlives every paint.
    s.extraPaint = [&lnf, &s] (juce::Graphics& g)
    {
        // A menu in a window of its own, and one inside a parent component.
        for (int menu = 0; menu < 2; ++menu)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (10 + menu * 225, 10);
            juce::PopupMenu::Options options;
            // The second menu is drawn as if it sat inside a parent component; the first is drawn
            // as a menu of its own.
            if (menu == 1)
                options = options.withParentComponent (&s);
            lnf.drawPopupMenuBackgroundWithOptions (g, 215, 280, options);

            int y = 0;
            // Each call returns the next band of height h and moves y down by h, so the rows stack
            // without gaps.
            auto row = [&] (int h) { const juce::Rectangle<int> r (0, y, 215, h); y += h; return r; };
            lnf.drawPopupMenuSectionHeader (g, row (17 + 4), "GUI Size");
            // After the area, the flags are separator, active, highlighted, ticked and sub-menu,
            // in JUCE's parameter order.
            lnf.drawPopupMenuItem (g, row (20), false, true, false, true, false, "Normal ticked", "", nullptr, nullptr);
            lnf.drawPopupMenuItem (g, row (20), false, true, true, false, false, "Highlighted", "Ctrl+Z", nullptr, nullptr);
            lnf.drawPopupMenuItem (g, row (20), false, false, true, false, false, "Disabled (never highlighted)", "", nullptr, nullptr);
            // A 10 px separator row.
            lnf.drawPopupMenuItem (g, row (10), true, true, false, false, false, "", "", nullptr, nullptr);
            lnf.drawPopupMenuItem (g, row (20), false, true, false, true, false, "Icon wins over tick", "", icon.get(), nullptr);
            lnf.drawPopupMenuItem (g, row (20), false, true, false, false, true, "Sub-menu", "", nullptr, nullptr);
            lnf.drawPopupMenuItem (g, row (20), false, true, false, false, false, "Plain item with a long name that is cut", "", nullptr, nullptr);
            lnf.drawPopupMenuItem (g, row (16), false, true, true, false, true, "Small 16 px item", "", nullptr, nullptr);
            const auto red = juce::Colours::darkred;
            // A non-null colour pointer overrides the item's text colour.
            lnf.drawPopupMenuItem (g, row (20), false, true, false, false, false, "Own text colour", "", nullptr, &red);

            const juce::Rectangle<float> tree (10.0f, (float) y + 10.0f, 20.0f, 20.0f);
            lnf.drawTreeviewPlusMinusBox (g, tree, juce::Colours::white, false, false);
            lnf.drawTreeviewPlusMinusBox (g, tree.translated (30.0f, 0.0f), juce::Colours::white, true, true);
            lnf.drawTreeviewPlusMinusBox (g, tree.translated (60.0f, 0.0f), juce::Colours::black, true, false);
            lnf.getDefaultFolderImage()->drawWithin (g, tree.translated (100.0f, 0.0f), juce::RectanglePlacement::centred, 1.0f);
        }
    };
}

void buildTabsAndHeader (Sheet& s)
{
    s.setSize (460, 300);
    auto& top = s.add<juce::TabbedComponent> ({ 10, 10, 280, 110 }, juce::TabbedButtonBar::TabsAtTop);
    auto& leftTabs = s.add<juce::TabbedComponent> ({ 300, 10, 150, 180 }, juce::TabbedButtonBar::TabsAtLeft);
    auto& rightTabs = s.add<juce::TabbedComponent> ({ 10, 130, 280, 100 }, juce::TabbedButtonBar::TabsAtRight);
    for (auto* tabs : { &top, &leftTabs, &rightTabs })
    {
        tabs->setTabBarDepth (26);
        for (auto name : { "Presets", "Settings", "Info" })
            tabs->addTab (name, s.scheme.getColour (cid::backgroundtop), new juce::Component(), true);
        // Selecting the middle tab shows a selected tab between two unselected ones.
        tabs->setCurrentTabIndex (1);
    }
    // Hover is set on the third top tab only.
    top.getTabbedButtonBar().getTabButton (2)->setState (juce::Button::buttonOver);

    auto& header = s.add<juce::TableHeaderComponent> ({ 10, 250, 440, 24 });
    header.addColumn ("Preset file", 1, 180);
    header.addColumn ("Modified", 2, 120);
    header.addColumn ("Flags", 3, 100);
}

struct CallOutContent : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::black);
        g.setFont (regularFont13());
        g.drawText ("Preset description", getLocalBounds(), juce::Justification::centred);
    }
};

void buildCallOut (Sheet& s)
{
    s.setSize (300, 200);
    // Static so the content outlives both the sheet and the box that refer to it. Each build
    // resizes it and uses it again.
    static CallOutContent content;
    content.setSize (180, 60);
    // The box places itself inside its parent, pointing at the area.
    auto box = std::make_unique<juce::CallOutBox> (content, juce::Rectangle<int> (130, 20, 40, 20), &s);
    box->setVisible (true);
    // The sheet's parts own the box, so the box goes with the sheet.
    s.parts.push_back (std::move (box));
}

void buildIconsAndTooltips (Sheet& s, qrel::LookNFeel& lnf)
{
    s.setSize (460, 300);
    s.extraPaint = [&lnf, &s] (juce::Graphics& g)
    {
        // Every icon except the remove-band one takes the scheme's button-content colour.
        const auto c = s.scheme.getColour (cid::buttoncontent);
        // Rebuilt on every paint, so each snapshot scale draws the icons afresh.
        std::vector<std::unique_ptr<juce::Drawable>> icons;
        icons.emplace_back (createRemoveBandIcon());
        icons.emplace_back (createPresetPreviousIcon (c));
        icons.emplace_back (createPresetNextIcon (c));
        icons.emplace_back (createBypassIcon (c));
        icons.emplace_back (createUndoRedoIcon (0, c));
        icons.emplace_back (createUndoRedoIcon (1, c));
        icons.emplace_back (createComboBoxArrowsIcon (c));
        icons.emplace_back (createPhaseMatchIcon (c));
        for (size_t i = 0; i < icons.size(); ++i)
        {
            // 45 px cells, 55 px apart along the top row. The faint frame shows the cell each icon
            // is fitted into, 6 px inside.
            const juce::Rectangle<float> cell (10.0f + 55.0f * (float) i, 10.0f, 45.0f, 45.0f);
            g.setColour (c.withAlpha (0.15f));
            g.drawRect (cell);
            icons[i]->drawWithin (g, cell.reduced (6.0f), juce::RectanglePlacement::centred, 1.0f);
        }

        g.setColour (c);
        const auto textPath = createTextPath ("S fi H2", juce::Font::bold);
        // The text path is scaled to fit 200 x 30 while keeping its proportions.
        g.fillPath (textPath, textPath.getTransformToScaleToFit ({ 10.0f, 65.0f, 200.0f, 30.0f }, true));

        const char* tips[] = { "Plain tooltip text", "Level of the **second** harmonic",
                               "**Drive:** how hard the band is pushed into the harmonic generator. "
                               "Long texts wrap at 250 pixels." };
        float y = 105.0f;
        for (auto* tip : tips)
        {
            // Bounds are asked for at the origin of a 1000 px square area; only the tip's size is
            // used.
            const auto bounds = lnf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 1000 });
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ({ 10, (int) y });
            lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
            // Tips stack downwards with 10 px between them.
            y += (float) bounds.getHeight() + 10.0f;
        }
    };
}

void buildButtons (Sheet& s)
{
    s.setSize (420, 170);
    const auto content = s.scheme.getColour (cid::buttoncontent);
    const auto selection = s.scheme.getColour (cid::selectionmain);

    // Kept alive for the whole loop, so every bypass button takes its path from one icon.
    std::unique_ptr<juce::DrawablePath> bypass (createBypassIcon (content));
    const auto phase = createPhaseMatchIcon (content);
    const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                 juce::Button::buttonDown };
    for (int toggled = 0; toggled < 2; ++toggled)
        for (int i = 0; i < 3; ++i)
        {
            // Columns 0 to 2 are normal, over and down while unticked, and columns 3 to 5 are the
            // same states ticked, so x runs 10, 50, ... up to 210.
            const int x = 10 + 40 * (i + 3 * toggled);
            auto& path = s.add<qrel::PathButton> ({ x, 10, 34, 34 }, "bypass");
            path.setPath (bypass->getPath(), content, selection);
            path.setToggleState (toggled != 0, juce::dontSendNotification);
            // setState forces the drawn state without any mouse input.
            path.setState (states[i]);

            auto& solo = s.add<qrel::BrivaneSoloButton> ({ x, 54, 34, 34 }, "solo");
            solo.setPath (createTextPath ("S", juce::Font::bold), content, selection);
            solo.setPadding (4.0f);
            solo.setToggleState (toggled != 0, juce::dontSendNotification);
            solo.setState (states[i]);

            auto& match = s.add<qrel::BrivaneSoloButton> ({ x, 98, 34, 24 }, "match");
            match.setPath (phase->getPath(), content, selection);
            match.setPadding (2.0f);
            match.setToggleState (toggled != 0, juce::dontSendNotification);
            match.setState (states[i]);
        }

    const char* names[] = { "undo", "redo", "previous", "next" };
    for (int i = 0; i < 4; ++i)
    {
        // Four 32 px buttons, 38 px apart, starting at x = 260.
        auto& b = s.add<qrel::IconButtonVT> ({ 260 + 38 * (i % 4), 10, 32, 26 }, names[i]);
        std::unique_ptr<juce::Drawable> image;
        // createUndoRedoIcon returns a smart pointer, while the previous and next creators return
        // a raw pointer that reset takes over.
        if (i < 2)
            image = createUndoRedoIcon (i, content);
        else
            image.reset (i == 2 ? createPresetPreviousIcon (content) : createPresetNextIcon (content));
        b.setImages (image.get());
        b.setPadding (1.5f);
    }

    // A GUIBlocker over the lower right, there only to be drawn.
    auto& blocker = s.add<qrel::GUIBlocker> ({ 260, 60, 150, 100 });
    juce::ignoreUnused (blocker);
}

struct GalleryCase
{
    const char* scheme; // "default" or a fixture file name
};

using Gallery = WithLookNFeel;

TEST_F (Gallery, RendersEverySheetAtScalesOneAndTwo)
{
    // One subfolder per scheme under the gallery directory.
    const juce::File out (BRIVANE_GALLERY_DIR);
    for (const juce::String scheme : { "default", "sample" })
    {
        const auto dir = out.getChildFile (scheme);
        ASSERT_TRUE (dir.createDirectory());

        // Sheets that need the look-and-feel capture the fixture in order to reach lnf.
        const std::pair<const char*, std::function<void (Sheet&)>> sheets[] = {
            { "controls", [] (Sheet& s) { buildControls (s); } },
            { "menus", [this] (Sheet& s) { buildMenus (s, lnf); } },
            { "tabs-header", [] (Sheet& s) { buildTabsAndHeader (s); } },
            { "callout", [] (Sheet& s) { buildCallOut (s); } },
            { "icons-tooltips", [this] (Sheet& s) { buildIconsAndTooltips (s, lnf); } },
            { "buttons", [] (Sheet& s) { buildButtons (s); } },
        };

        for (const auto& [name, build] : sheets)
        {
            // Built on the fixtures folder, so "sample" loads the same sample.xml that the scheme
            // tests copy.
            Sheet sheet (juce::File (BRIVANE_FIXTURES_DIR));
            if (scheme != "default")
            {
                ASSERT_TRUE (sheet.scheme.loadFromFile (scheme));
            }
            // The colours go into the look-and-feel before the sheet is built, so components and
            // drawn parts pick up this scheme.
            pushSchemeColours (lnf, sheet.scheme);
            build (sheet);

            for (float scale : { 1.0f, 2.0f })
            {
                const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
                // The width check confirms that the scale was applied to the snapshot.
                ASSERT_EQ (image.getWidth(), juce::roundToInt ((float) sheet.getWidth() * scale));

                // Something besides the background was drawn.
                const auto background = sheet.scheme.getColour (cid::backgroundtop).getARGB();
                int differing = 0;
                // Every third pixel in each direction is compared, and more than 50 samples off
                // the background counts as drawn content. A 420 x 260 sheet at scale 1 gives 140 x
                // 87 = 12180 samples.
                for (int y = 0; y < image.getHeight(); y += 3)
                    for (int x = 0; x < image.getWidth(); x += 3)
                        differing += image.getPixelAt (x, y).getARGB() != background ? 1 : 0;
                EXPECT_GT (differing, 50) << name;

                // Files are named by sheet and scale, as in controls@2x.
                brivane::test::writeSnapshotPng (image, dir, juce::String (name) + "@" + juce::String ((int) scale) + "x");
            }
        }
    }
}
} // namespace
