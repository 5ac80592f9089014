/*
 * Builds the preset bar and the description editor it opens. The constructor binds the name
 * label's text to the "progname" property of params through the undo manager, and watches params
 * so the info button's tooltip follows "presetdesc". Clicks on the label reach mouseDown, which
 * waits one double-click timeout before opening the preset menu, so a double-click can edit the
 * name instead. The step buttons ask neighbourPreset for the file beside the current one and post
 * a loadprogram event with its path. PresetInfoEditor writes each text change to "presetdesc", and
 * the watch then updates the tooltip from it.
 */
#include "editor/PresetSection.h"

#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/LookNFeel.h"
#include "editor/PresetTree.h"
#include "framework/DataFolder.h"
#include "framework/Identifiers.h"

namespace qrel
{
namespace
{
// icon is owned here and deleted when this returns, so the button has to keep its own copy of the
// image from setImages.
void setUpStepButton (IconButtonVT& button, const juce::String& tooltip, juce::Drawable* icon, float yOffset)
{
    std::unique_ptr<juce::Drawable> image (icon);
    button.setTooltip (tooltip);
    button.setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);
    button.setPadding (1.5f);
    // The callers nudge the two arrows apart vertically: +0.25 for next, -0.25 for previous.
    button.imageOffset = { 0.0f, yOffset };
    button.setImages (image.get());
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
}
} // namespace

PresetSection::PresetSection (PluginEditor* editor) : PluginComponent (editor)
{
    // With no editor, params stays an invalid tree, and the watch, tooltip and name binding below
    // all work on that empty tree.
    if (editor != nullptr)
        params = editor->getStateChild (id::params);
    paramsWatch.setDeliverOnMessageThread (true);
    paramsWatch.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
    { valueTreePropertyChanged (tree, property); };
    paramsWatch.setTree (params, nullptr);

    const auto text = getColour (cid::presettext);
    const auto selection = getColour (cid::selectionmain);

    nextButton = std::make_unique<IconButtonVT> ("next preset");
    infoButton = std::make_unique<juce::TextButton> ("new button");
    infoLabel = std::make_unique<juce::Label> ("new label", "i");
    nameLabel = std::make_unique<LabelLeftEllipses> ("preset name", "Preset Name");
    prevButton = std::make_unique<IconButtonVT> ("prev preset");

    // The button shows no text of its own; the "i" is infoLabel, which is laid over it.
    infoButton->setButtonText ({});
    // This is only the starting tooltip; valueTreePropertyChanged replaces it whenever
    // "presetdesc" changes.
    infoButton->setTooltip (params.getProperty (id::presetdesc).toString());
    infoButton->setColour (juce::TextButton::textColourOnId, text);
    infoButton->setColour (juce::TextButton::textColourOffId, text);
    infoButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    infoButton->onClick = [this] { showInfoEditor(); };

    infoLabel->setTooltip ("Show a user-editable description of the current preset.");
    infoLabel->setFont (makeFont (17.0f, juce::Font::bold));
    infoLabel->setJustificationType (juce::Justification::centred);
    infoLabel->setEditable (false, false, false);
    infoLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // The label sits on top of infoButton but lets every click through, so clicking the "i"
    // presses the button underneath.
    infoLabel->setInterceptsMouseClicks (false, false);
    infoLabel->setColour (juce::Label::textColourId, text);

    nameLabel->setTooltip ("The name of the current preset.\nClick to switch presets. Double-click to edit the name.\n"
                           "This name is used when adding presets to the presets menu.");
    nameLabel->setFont (regularFont15());
    nameLabel->setJustificationType (juce::Justification::centred);
    // Editing starts only on a double-click, and losing focus keeps the typed text rather than
    // discarding it; the destructor relies on that behaviour.
    nameLabel->setEditable (false, true, false);
    nameLabel->setBorderSize ({ 1, 2, 1, 2 });
    // The label and "progname" share one Value: a rename is written through the undo manager, and
    // a name set elsewhere (a preset load) shows up in the label.
    nameLabel->getTextValue().referTo (params.getPropertyAsValue (id::progname, getUndoManager()));
    nameLabel->setColour (juce::Label::textColourId, text);
    nameLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffffu));
    nameLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel->setColour (juce::TextEditor::textColourId, text);
    nameLabel->setColour (juce::TextEditor::highlightColourId, selection);
    nameLabel->setColour (juce::TextEditor::highlightedTextColourId, text);
    nameLabel->setColour (juce::TextEditor::focusedOutlineColourId, selection);
    nameLabel->setColour (juce::CaretComponent::caretColourId, text);
    // The section hears the label's clicks through this listener; it never gets them itself,
    // because its own clicks are switched off below.
    nameLabel->addMouseListener (this, false);

    setUpStepButton (*nextButton,
                     "Replace the currently loaded preset file with the next one inside the same folder (alphabetically).",
                     createPresetNextIcon (text), 0.25f);
    nextButton->onClick = [this] { stepPreset (true); };
    setUpStepButton (*prevButton,
                     "Replace the currently loaded preset file with the previous one inside the same folder (alphabetically).",
                     createPresetPreviousIcon (text), -0.25f);
    prevButton->onClick = [this] { stepPreset (false); };

    addAndMakeVisible (*infoButton);
    addAndMakeVisible (*infoLabel);
    addAndMakeVisible (*nameLabel);
    addAndMakeVisible (*nextButton);
    addAndMakeVisible (*prevButton);

    // MenuDelay stops itself before calling this, so each started timer opens the menu at most
    // once.
    menuDelay.onExpired = [this] { openMenuNow(); };
    // The bar's background ignores clicks, but its child widgets still receive them.
    setInterceptsMouseClicks (false, true);
    setSize (280, 20);
}

// Cancels a pending menu so it cannot open for a section that is going away.
PresetSection::~PresetSection()
{
    menuDelay.stopTimer();
    // The field's own focus loss would commit the edit only later, when the
    // label is gone: commit it now, as a focus loss does.
    if (nameLabel->isBeingEdited())
        nameLabel->hideEditor (false);
    // The listener is removed while the label still exists. The children are then destroyed in a
    // fixed order, before the tree is detached.
    nameLabel->removeMouseListener (this);
    prevButton.reset();
    nameLabel.reset();
    infoLabel.reset();
    infoButton.reset();
    nextButton.reset();
    // Detaching ends deliveries to valueTreePropertyChanged, which dereferences infoButton.
    paramsWatch.setTree ({}, nullptr);
}

void PresetSection::mouseDown (const juce::MouseEvent& event)
{
    // Only clicks that started on the name label matter here; the section receives them because it
    // listens to the label's mouse events.
    if (event.originalComponent != nameLabel.get())
        return;
    // An open menu would take the second click of a double-click away from
    // the label (the pointer is on the menu's own target), so the menu waits
    // until the click can no longer become a double-click.
    if (event.getNumberOfClicks() > 1 || nameLabel->isBeingEdited())
        menuDelay.stopTimer();
    else
        menuDelay.startTimer (juce::MouseEvent::getDoubleClickTimeout());
}

// The timer may expire after the label has entered edit mode; in that case no menu opens.
void PresetSection::openMenuNow()
{
    if (nameLabel->isBeingEdited())
        return;
    if (auto* editor = getPluginEditor())
        editor->openPresetMenu (nameLabel.get());
}

// The background is a rounded rectangle with a 4 px corner radius, filling the whole bar.
void PresetSection::paint (juce::Graphics& g)
{
    g.setColour (getColour (cid::presetbackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

// For the default 280 x 20: the name spans x 16 to 246, previous sits at 246, next at 262, each 16
// wide. The name width w - 50 turns negative below 50 px.
void PresetSection::resized()
{
    const int w = getWidth(), h = getHeight();
    // The button is 15 px wide and the label 16 px, both at x 1, so the "i" covers the button.
    infoButton->setBounds (1, 0, 15, h);
    infoLabel->setBounds (1, 0, 16, h);
    nameLabel->setBounds (16, 1, w - 50, h - 2);
    prevButton->setBounds (w - 34, 0, 16, h);
    nextButton->setBounds (w - 18, 0, 16, h);
}

// The watch reports every property of params; only a description change affects this bar.
void PresetSection::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == params && property == id::presetdesc)
        infoButton->setTooltip (tree.getProperty (property).toString());
}

void PresetSection::showInfoEditor()
{
    auto* editor = getPluginEditor();
    if (editor == nullptr)
        return;

    // The call-out box receives this component and places it; the editor writes through the plugin
    // editor's undo manager.
    auto info = std::make_unique<PresetInfoEditor> (params, editor->getUndoManager());
    info->setColours (getColour (cid::popupbackground), getColour (cid::popuptext), getColour (cid::selectionmain));

    // The box is placed inside the plugin editor, so the "i" area is converted into the editor's
    // coordinates.
    const auto area = editor->getLocalArea (infoButton.get(), infoButton->getLocalBounds());
    // The box takes ownership of info and deletes both itself and the editor when it is dismissed.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (info), area, editor);
    box.setColour (LookNFeel::callOutFillColourId, getColour (cid::popupbackground));
    box.setColour (LookNFeel::callOutOutlineColourId, getColour (cid::popuptext));
    // Keyboard focus is cleared from every component, including a name label that is still in edit
    // mode.
    juce::Component::unfocusAllComponents();
}

// Nothing happens without an editor. Otherwise the current preset's neighbour is looked up by its
// "progname".
void PresetSection::stepPreset (bool forward)
{
    auto* editor = getPluginEditor();
    if (editor == nullptr)
        return;

    // The global "cycleallpresets" flag, false when unset, selects stepping through the whole tree
    // instead of only the current folder.
    const bool cycleAll = (bool) editor->getStateChild (id::globalparams).getProperty (id::cycleallpresets, false);
    const auto presets = getPresetsFolder();
    const auto name = params.getProperty (id::progname).toString();
    const auto next = neighbourPreset (presets, name, forward, cycleAll);
    // An empty File means there was nothing to step to, and then no event is posted.
    if (next != juce::File())
        postGuiEvent (editor->pluginData, id::loadprogram, next.getFullPathName());
}

//==============================================================================
PresetInfoEditor::PresetInfoEditor (juce::ValueTree paramsTree, juce::UndoManager* um)
    : params (std::move (paramsTree)), undoManager (um)
{
    textEditor = std::make_unique<juce::TextEditor> ("preset info editor");
    addAndMakeVisible (*textEditor);
    textEditor->setMultiLine (true, true);
    textEditor->setReturnKeyStartsNewLine (true);
    textEditor->setReadOnly (false);
    textEditor->setScrollbarsShown (true);
    textEditor->setCaretVisible (true);
    textEditor->setPopupMenuEnabled (true);
    // Passing false sends no change message, so the starting text is not written back; the
    // listener is also added only after this.
    textEditor->setText (params.getProperty (id::presetdesc).toString(), false);
    textEditor->addListener (this);
    setSize (300, 180);
}

PresetInfoEditor::~PresetInfoEditor()
{
    // Stops change callbacks before the editor and its tree handle go away.
    textEditor->removeListener (this);
}

void PresetInfoEditor::setColours (juce::Colour background, juce::Colour text, juce::Colour highlight)
{
    textEditor->setColour (juce::TextEditor::backgroundColourId, background);
    textEditor->setColour (juce::TextEditor::textColourId, text);
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, text);
    textEditor->setColour (juce::TextEditor::highlightColourId, highlight);
    textEditor->applyColourToAllText (text);
    textEditor->setColour (juce::CaretComponent::caretColourId, text);
}

void PresetInfoEditor::paint (juce::Graphics& g)
{
    // The outline colour is pulled from the scheme at each paint, through the box's parent chain;
    // outside any editor it comes out transparent black.
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, getSchemeColour (this, cid::selectionmain));
    g.fillAll (getSchemeColour (this, cid::popupbackground));
}

void PresetInfoEditor::resized()
{
    textEditor->setBounds (getLocalBounds());
}

void PresetInfoEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    // Each edit, even a single keystroke, becomes its own undoable property change.
    params.setProperty (id::presetdesc, editor.getText(), undoManager);
}
} // namespace qrel
