/*
 * Builds the about page as child widgets in the constructor, places them at fixed pixel offsets in
 * resized, and paints a shadowed rounded panel under a title with individually tinted letters. The
 * panel goes through backgroundPainter; the title is laid out again on every paint. The four text
 * buttons report to buttonClicked, which opens web pages or the manual PDF from the data folder,
 * and warns instead when the manual can't be opened. The tooltips toggle is bound through
 * ToggleBinding to the tooltips property of the global parameters tree, with the editor's undo
 * manager. A mouse release that reaches the page itself asks the editor to close its overlay and
 * then detaches the page from its parent.
 */
#include "editor/AboutScreen.h"

#include "editor/ColourIds.h"
#include "editor/LinkLauncher.h"
#include "editor/LookNFeel.h"
#include "framework/DataFolder.h"
#include "framework/Identifiers.h"
#include "gui/HelpTexts.h"

namespace qrel
{
namespace
{
// Version string from the plugin build macro, shared by the update address and the painted title.
const juce::String productVersion { JucePlugin_VersionString };

// The label is added to parent and made visible, but the returned pointer owns it; the parent only
// refers to it, so the member holding it decides its lifetime.
std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& name, const juce::String& text,
                                        float height, juce::Colour colour)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    parent.addAndMakeVisible (*label);
    label->setFont (makeFont ({}, "Regular", height));
    label->setJustificationType (juce::Justification::centredTop);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, colour);
    label->setText (text, juce::dontSendNotification);
    return label;
}
} // namespace

// Concatenates makerWebsiteUrl, a fixed path and the product version as the value of the v query
// parameter.
juce::String AboutScreen::updateCheckUrl()
{
    return makerWebsiteUrl + "/brivane/updatecheck.php?v=" + productVersion;
}

AboutScreen::AboutScreen (PluginEditor* editor) : PluginComponent (editor)
{
    // The dialog text colour is read once and reused for every label, button and the toggle below.
    const auto text = getColour (cid::dialogtext);
    // The year comes from the compilation date, so it changes only when the code is rebuilt.
    const auto year = juce::Time::getCompilationDate().formatted ("%Y");
    makersLabel = makeLabel (*this, "makers", juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + year + " Quenrill\n", 14.0f, text);
    creditLabel1 = makeLabel (*this, "credit1", "Typeface based on\nJost* by indestructible type*", 14.0f, text);
    creditLabel2 = makeLabel (*this, "credit2", "Design and development\nQuenrill", 14.0f, text);
    // Build info comes from the editor when there is one; with a null editor the label shows only
    // the prefix and the separator character.
    buildLabel = makeLabel (*this, "build", "buildinfo:" + juce::String::charToString ((juce::juce_wchar) 0x2009)
                                                + (editor != nullptr ? editor->getBuildInfo() : juce::String()),
                            11.0f, text);

    tooltipsToggle = std::make_unique<juce::ToggleButton> ("tooltips");
    addAndMakeVisible (*tooltipsToggle);
    tooltipsToggle->setButtonText ("tooltips");
    tooltipsToggle->setTooltip (helpTooltips);

    // One row per button (target member, component name, caption, tooltip) so the loop below gives
    // all four the same setup; each slot points at a member unique_ptr that is filled in place.
    const struct { std::unique_ptr<juce::TextButton>* slot; const char* name; const char* caption; const juce::String* tip; } buttons[] = {
        { &updateButton, "update", "update check..", &helpUpdateCheck },
        { &manualButton, "manual", "view manual..", &helpManual },
        { &websiteButton, "quenrill website", "Quenrill website..", &helpWebsite },
        { &contributorButton, "jost website", "IT website..", &helpContributorWebsite },
    };
    for (const auto& b : buttons)
    {
        *b.slot = std::make_unique<juce::TextButton> (b.name);
        auto& button = **b.slot;
        addAndMakeVisible (button);
        button.setTooltip (*b.tip);
        button.setButtonText (b.caption);
        button.addListener (this);
    }
    contributorButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFE7E7E7));

    setOpaque (false);
    // Fixed size; resized uses absolute offsets laid out for 210 by 254.
    setSize (210, 254);

    // The binding edits the tooltips property of the global params child through the undo manager;
    // sendInitialUpdate makes the toggle show the stored value straight away.
    globalParams = getStateChild (id::globalparams);
    tooltipsBinding = std::make_unique<ToggleBinding> (*tooltipsToggle, globalParams, id::tooltips, getUndoManager());
    tooltipsBinding->sendInitialUpdate();

    for (auto* button : { updateButton.get(), manualButton.get(), websiteButton.get(), contributorButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, getColour (cid::dialogbuttonbg));
        button->setColour (juce::TextButton::buttonOnColourId, getColour (cid::selectionmain));
        button->setColour (juce::TextButton::textColourOnId, text);
        button->setColour (juce::TextButton::textColourOffId, text);
    }
    tooltipsToggle->setColour (juce::ToggleButton::textColourId, text);
    tooltipsToggle->setColour (juce::ToggleButton::tickColourId, getColour (cid::dialogbg));
    tooltipsToggle->setColour (juce::TextButton::buttonColourId, getColour (cid::dialogbuttonbg));
    tooltipsToggle->setColour (juce::TextButton::buttonOnColourId, getColour (cid::selectionmain));
}

// Members are released in an explicit order: the binding before the toggle it drives, then the
// buttons and labels.
AboutScreen::~AboutScreen()
{
    tooltipsBinding.reset();
    tooltipsToggle.reset();
    manualButton.reset();
    contributorButton.reset();
    websiteButton.reset();
    updateButton.reset();
    buildLabel.reset();
    creditLabel2.reset();
    creditLabel1.reset();
    makersLabel.reset();
}

// All vertical positions are fixed offsets from the top except the build label, which follows the
// bottom edge at h - 24. Buttons centre on w / 2; at width 210 the 100 px website button sits at x
// = 55.
void AboutScreen::resized()
{
    const int w = getWidth(), h = getHeight();
    makersLabel->setBounds (0, 37, w, 20);
    creditLabel1->setBounds (0, 61, w, 35);
    contributorButton->setBounds (w / 2 - 50, 95, 100, 18);
    creditLabel2->setBounds (0, 121, w, 35);
    websiteButton->setBounds (w / 2 - 50, 155, 100, 18);
    tooltipsToggle->setBounds (w / 2 - 30, 181, 60, 18);
    manualButton->setBounds (w / 2 - 90, 208, 86, 18);
    updateButton->setBounds (w / 2 + 4, 208, 86, 18);
    buildLabel->setBounds (0, h - 24, w, 20);
}

// The panel is inset by 4 px on each side to leave room for the drop shadow; jmax keeps its size
// non-negative when the component is under 8 px.
void AboutScreen::paintBackground (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    juce::Path path;
    path.addRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (w - 8, 0), (float) juce::jmax (h - 8, 0), 10.0f);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 128), 4, { 0, 1 }).drawForPath (g, path);
    g.setColour (getColour (cid::dialogbg));
    g.fillPath (path);
}

void AboutScreen::paint (juce::Graphics& g)
{
    // The panel is drawn through the cached painter on a cleared image; everything after it is
    // drawn directly each time.
    backgroundPainter.clearImage = true;
    backgroundPainter.draw (*this, g, [this] (juce::Graphics& ig) { paintBackground (ig); }, 0, {});

    const auto text = getColour (cid::dialogtext);
    const juce::String title = "Brivane " + productVersion;
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    const auto font = makeFont ({}, "Bold", 18.0f);
    // The four characters after the first three are each blended toward one harmonic graph colour
    // by the given amount. With the title "Brivane 1.2.3", "Bri" uses the plain text colour, "v",
    // "a", "n" and "e" are tinted, and " 1.2.3" is plain again.
    const std::pair<juce::Identifier, float> tints[] { { cid::harmonic2graph, 0.75f }, { cid::harmonic3graph, 0.95f },
                                                      { cid::harmonic4graph, 0.85f }, { cid::harmonic5graph, 0.85f } };
    s.append (title.substring (0, 3), font, text);
    for (int i = 0; i < 4; ++i)
        s.append (title.substring (3 + i, 4 + i), font, text.interpolatedWith (getColour (tints[i].first), tints[i].second));
    s.append (title.substring (7), font, text);
    // A 120 px wide box centred on the component's width.
    s.draw (g, { (float) getWidth() * 0.5f - 60.0f, 14.0f, 120.0f, 25.0f });
}

// Closes the page on a click that reaches it: first the editor's overlay, then removal from the
// parent.
void AboutScreen::mouseUp (const juce::MouseEvent&)
{
    if (auto* editor = findParentComponentOfClass<PluginEditor>())
        editor->closeOverlay();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void AboutScreen::buttonClicked (juce::Button* button)
{
    if (button == updateButton.get())
    {
        LinkLauncher::openWebPage (updateCheckUrl());
    }
    else if (button == websiteButton.get())
    {
        LinkLauncher::openWebPage (makerWebsiteUrl);
    }
    else if (button == contributorButton.get())
    {
        LinkLauncher::openWebPage (contributorWebsiteUrl);
    }
    else if (button == manualButton.get())
    {
        // An empty data folder path gives a default File, which the check below treats as a
        // missing manual.
        const auto folder = getDataFolder();
        const auto manual = folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile ("Brivane Manual.pdf");
        // A file that could run as a program is not opened either.
        if (manual == juce::File() || ! LinkLauncher::isOpenableDocument (manual))
        {
            // Asynchronous warning with no callback; the return means nothing is opened.
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle ("Manual pdf file not found.")
                                              .withMessage ("Please run the Brivane installer again to re-install the manual to the correct location.")
                                              .withButton (" OK ")
                                              .withAssociatedComponent (this),
                                          nullptr);
            return;
        }
        // Reached only for an existing folder path and a file that passes isOpenableDocument.
        LinkLauncher::openDocument (manual);
    }
}
} // namespace qrel
