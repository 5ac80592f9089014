#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// The library's look-and-feel, shared by every open editor of the loaded
// library and installed as JUCE's default. It sets every font named "Kelmor"
// (or left without a name) in the two embedded Kelmor faces.
class LookNFeel : public juce::LookAndFeel_V3
{
public:
    enum ColourIds
    {
        callOutFillColourId = 0x70000000,
        callOutOutlineColourId = 0x70000001,
        tooltipBackgroundColourId = 0x70000002,
        tooltipTextColourId = 0x70000003
    };

    LookNFeel();
    ~LookNFeel() override;

    // Scroll bars.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 20; }
    int getDefaultScrollbarWidth() override { return 16; }
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 10; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    const juce::Drawable* getDefaultFolderImage() override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;

    // Popup menus.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override { return 0; }

    // Combo boxes.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Labels and slider text boxes.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Tooltips.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Tabs.
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton&, juce::Rectangle<int>& textArea,
                                                           juce::Component& extraComponent) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    // Table headers and call-out boxes.
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path& path,
                                   juce::Image& cachedImage) override;

    // The caption of a tab, laid out for its length and depth.
    static void layoutTabText (juce::TabBarButton& button, float length, float depth, juce::Colour colour,
                               juce::TextLayout& layout);

    std::unique_ptr<juce::Drawable> folderImage;
    float guiScale = 1.0f; // written by the scalable window; no drawing reads it
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
};

// Makes lnf JUCE's default look-and-feel (null restores JUCE's own) and
// forgets the typefaces JUCE resolved before, which it would keep otherwise.
void setDefaultLookAndFeel (juce::LookAndFeel* lnf);
} // namespace qrel

// A font the way JUCE 7 builds one: typeface name, style and height; other
// settings at their defaults.
juce::Font makeFont (const juce::String& typefaceName, const juce::String& style, float height);
// A font without typeface name (the default face), with style flags.
juce::Font makeFont (float height, int styleFlags = juce::Font::plain);

// Kelmor regular at 10, 13 and 15 px.
juce::Font regularFont10();
juce::Font regularFont13();
juce::Font regularFont15();

// "fi" becomes U+FB01 and "fl" U+FB02, left to right, case-sensitive.
juce::String applyLigatures (const juce::String& text);

// Tooltip text split at "**": pieces alternate regular and bold, starting
// regular.
juce::StringArray splitTooltipMarkup (const juce::String& text);
// Tooltip text with **bold** runs, 13 px, wrapped at 250 px.
juce::TextLayout layoutTooltipMarkup (const juce::String& text, juce::Colour colour);
