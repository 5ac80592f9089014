/*
 * Builds and drives the plug-in's editor window: a top row with title, preset bar, undo, redo and
 * bypass, the spectrum display, five level columns with solo buttons and a phase-match switch,
 * four global sliders and a size button. Controls are bound to the "params" tree through the
 * editor's undo manager, and property callbacks keep enablement in step: Drive with Dynamics, the
 * harmonic levels with Strength and the solos, Spread with the output channel count. onTimer
 * reveals solo buttons under the pointer, keyPressed handles undo, redo and a screenshot, and a
 * change of colour scheme rebuilds the whole window inside its scalable wrapper.
 */
#include "gui/BrivaneGUI.h"

#include "editor/ColourIds.h"
#include "editor/Icons.h"
#include "editor/LookNFeel.h"
#include "editor/PresetGUIManager.h"
#include "editor/ScalablePluginEditor.h"
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"
#include "framework/DataFolder.h"
#include "framework/GlobalRanges.h"
#include "framework/PresetFiles.h"
#include "gui/HelpTexts.h"
#include "gui/ProductColours.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
namespace bid = brivane::id;

// The level columns, dry signal (H1) first: each a vertical slider with its
// solo button under it. Reset values: 20 log10 (1 / n^2) for harmonic n.
const struct
{
    // Scheme colour id of the column's slider.
    const juce::Identifier* colour;
    // Alt-click and double-click reset value in dB; for H2 that is 20 log10 (1/4) = -12.041.
    float resetDb;
    // Passed to setLook as the offset of the thumb's number, different per column.
    juce::Point<float> thumbTextOffset;
    const juce::String* levelHelp;
    const juce::String* soloHelp;
} levelColumns[5] {
    { &cid::harmonic1slider, 0.0f, { -0.6f, 0.0f }, &helpLevelH1, &helpSoloH1 },
    { &cid::harmonic2slider, -12.041f, { 0.0f, -0.1f }, &helpLevelH2, &helpSoloH2 },
    { &cid::harmonic3slider, -19.084f, { 0.0f, 0.0f }, &helpLevelH3, &helpSoloH3 },
    { &cid::harmonic4slider, -24.082f, { -0.7f, -0.2f }, &helpLevelH4, &helpSoloH4 },
    { &cid::harmonic5slider, -27.959f, { -0.2f, 0.1f }, &helpLevelH5, &helpSoloH5 },
};

// The global sliders, top to bottom, each under its caption. Strength's bar
// grows from 0 and resets to 100 %; the others reset to their range's default.
const struct
{
    // The component's name; caption is the label's text.
    const char* name;
    const char* caption;
    const juce::Identifier* property;
    const qrel::ParameterRange* range;
    const juce::String* help;
    // The parameter slot shared by the slider and its caption.
    int slot;
    // When set, the bar grows from 0 and the reset value is strengthResetPercent instead of the
    // range default.
    bool fromZero;
} globalSliders[4] {
    { "Dynamics", "DYNAMICS", &bid::dynamics, &qrel::pr::zeroToOne, &helpDynamics, brivane::slot::dynamics, false },
    { "Drive", "DRIVE", &qrel::id::drive, &brivane::driveRange, &helpDrive, brivane::slot::drive, false },
    { "Spread", "SPREAD", &bid::stereospread, &qrel::pr::minusOneToOne, &helpSpread, brivane::slot::spread, false },
    { "Strength", "STRENGTH", &bid::strength, &qrel::pr::percent0To200, &helpStrength, brivane::slot::strength, true },
};
// In the units of percent0To200, the range of Strength.
constexpr float strengthResetPercent = 100.0f;

// The size menu's rows, in menu order.
constexpr float guiSizePercents[3] { 200.0f, 125.0f, 90.0f };

// Screenshots render at 2.4 times the window: a 600 x 400 window gives a 1440 x 960 image.
constexpr float screenshotScale = 2.4f;

// The plain value is kept for the slider and also given normalised through the range as the
// double-click value; Alt-click resets as well.
void setResetValue (qrel::BrivaneSlider& slider, const qrel::ParameterRange& range, float plainValue)
{
    slider.hasDefaultValue = true;
    slider.defaultValue = plainValue;
    slider.setDoubleClickReturnValue (true, range.convertTo0to1 (plainValue), juce::ModifierKeys::altModifier);
}

// The window-size icon: a diagonal bar from the top-left to the bottom-right
// corner of a 45 x 45 square, with an arrow head at each end, 5 units wide
// with round ends.
juce::Path createWindowSizeIcon()
{
    juce::Path centreLines;
    centreLines.startNewSubPath (60.0f, 50.0f);
    centreLines.lineTo (40.0f, 50.0f);
    centreLines.lineTo (40.0f, 70.0f);
    centreLines.startNewSubPath (40.0f, 50.0f);
    centreLines.lineTo (80.0f, 90.0f);
    centreLines.startNewSubPath (60.0f, 90.0f);
    centreLines.lineTo (80.0f, 90.0f);
    centreLines.lineTo (80.0f, 70.0f);

    juce::Path icon;
    // Stroking turns the open centre lines into a fillable outline; non-zero winding fills the
    // overlaps at the corners once.
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (icon, centreLines);
    icon.setUsingNonZeroWinding (true);
    return icon;
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& property)
{
    // A missing property reads as false.
    return (bool) tree.getProperty (property, false);
}
} // namespace

// The window's controls in the order they are stacked: the top row, the
// display, the level columns, the global sliders, the size button.
BrivaneGUI::BrivaneGUI (BrivaneAudioProcessor* owner) : qrel::PluginEditor (owner)
{
    // builtScheme records the scheme this window was built with; valueTreePropertyChanged and
    // rebuildForScheme compare against it.
    applyProductDefaultColours (*colourScheme);
    // A scheme file overrides the product's colours as well as the library's.
    builtScheme = globalParams.getProperty (qrel::id::guicolorscheme).toString();
    colourScheme->loadFromFile (builtScheme);
    // The editor base passes globalparams changes on to
    // valueTreePropertyChanged, on the message thread.

    paramsData.setDeliverOnMessageThread (true);
    paramsData.setTree (getStateChild (qrel::id::params), getUndoManager());

    auto& lnf = getLookAndFeel();
    // The popup colours are read from the scheme once, here, so a scheme change needs the rebuild
    // below.
    lnf.setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (cid::selectionmain, {}));
    lnf.setColour (juce::PopupMenu::backgroundColourId, getColour (cid::presetbackground, {}).withAlpha ((juce::uint8) 252));
    lnf.setColour (juce::PopupMenu::highlightedTextColourId, getColour (cid::dispbackground, {}));
    lnf.setColour (juce::PopupMenu::textColourId, getColour (cid::dispbackground, {}));
    lnf.setColour (qrel::LookNFeel::callOutOutlineColourId, juce::Colour (0x66000000));

    addTopRow();

    // The preset manager works on pluginData with the product's preset extension and the "Presets"
    // data subfolder.
    presetManager = std::make_unique<qrel::PresetGUIManager> (pluginData, juce::String(), qrel::presetFileExtension,
                                                              qrel::PresetGUIManager::full, qrel::getDataSubfolder ("Presets"),
                                                              qrel::id::loadprogram, qrel::id::exportprogram);
    // The about page is added hidden; showGlobalSettings shows it.
    aboutScreen = std::make_unique<qrel::AboutScreen> (this);
    addChildComponent (*aboutScreen);

    spectrumDisplay = std::make_unique<qrel::SpectrumDisplay> (this);
    addAndMakeVisible (*spectrumDisplay);

    addLevelColumns();
    addGlobalSliders();

    sizeButton = std::make_unique<qrel::PathButton> ("resize");
    addAndMakeVisible (*sizeButton);
    sizeButton->setTooltip (helpWindowSize);
    sizeButton->setPath (createWindowSizeIcon(), getColour (cid::horisliders, {}), getColour (cid::selectionmain, {}));
    sizeButton->setPadding (3.0f);
    sizeButton->setClickingTogglesState (false);
    sizeButton->onClick = [this] { _resizeMenu(); };

    auto* undoManager = getUndoManager();
    // The call right after sets the undo and redo buttons' initial enabled state.
    undoManager->addChangeListener (this);
    changeListenerCallback (undoManager);

    // setSize triggers resized, which uses every control, so it comes after they all exist.
    setSize (baseWidth, baseHeight);
    setOpaque (true);
}

BrivaneGUI::~BrivaneGUI()
{
    // The listener must go before the buttons it enables are destroyed.
    getUndoManager()->removeChangeListener (this);
    // The members go in reverse order of declaration: the bindings, the
    // controls, then the state handles, the blocker and the about page.
}

//==============================================================================
// The title (which opens the about page), the preset bar, undo, redo and bypass.
void BrivaneGUI::addTopRow()
{
    titleButton = std::make_unique<juce::TextButton> ("title");
    addAndMakeVisible (*titleButton);
    titleButton->setTooltip (helpSettings);
    titleButton->setButtonText ({});
    // Both button colours have zero alpha, so the title painted in paint shows through.
    titleButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00FFFFFF));
    titleButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444FF));
    titleButton->onClick = [this] { showGlobalSettings(); };

    presetSection = std::make_unique<qrel::PresetSection> (this);
    addAndMakeVisible (*presetSection);

    // Direction 0 makes the undo icon, 1 the redo icon.
    const auto makeUndoRedo = [this] (std::unique_ptr<qrel::IconButtonVT>& button, const char* name, int direction, const juce::String& tip)
    {
        button = std::make_unique<qrel::IconButtonVT> (name);
        addAndMakeVisible (*button);
        button->setTooltip (tip);
        const auto icon = createUndoRedoIcon (direction, getColour (cid::presetbackground, {}));
        button->setImages (icon.get());
        button->setPadding (1.0f);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::buttonOnColourId, getColour (cid::toprowbuttonbg, {}));
    };
    makeUndoRedo (undoButton, "undo", 0, helpUndo);
    makeUndoRedo (redoButton, "redo", 1, helpRedo);
    // Both act on the editor's undo manager directly.
    undoButton->onClick = [this] { getUndoManager()->undo(); };
    redoButton->onClick = [this] { getUndoManager()->redo(); };

    // On while the plug-in processes: the inverse of "bypass".
    bypassButton = std::make_unique<qrel::PathButton> ("enabled");
    addAndMakeVisible (*bypassButton);
    bypassButton->setTooltip (helpBypass);
    {
        std::unique_ptr<juce::DrawablePath> icon (createBypassIcon (getColour (cid::buttoncontent, {})));
        bypassButton->setPath (icon->getPath(), getColour (cid::presetbackground, {}).withAlpha ((juce::uint8) 128),
                               getColour (cid::selectionmain, {}));
    }
    bypassButton->setPadding (1.5f);
    bypassButton->setClickingTogglesState (true);
    bypassBinding = std::make_unique<qrel::ToggleBinding> (*bypassButton, paramsData.tree, qrel::id::bypass, getUndoManager(), true);
    // The binding's click toggles the property through toggleBypass; sendInitialUpdate brings the
    // button in line with the tree's current value.
    bypassBinding->onClick = [this] { toggleBypass(); };
    bypassBinding->sendInitialUpdate();
    qrel::setParameterId (*bypassButton, brivane::slot::bypass);
}

// The level sliders with their solo buttons, and the phase-match switch
// between the first two.
void BrivaneGUI::addLevelColumns()
{
    // Slider slots follow levelH1 consecutively, and each bar grows from the range's minimum.
    for (int i = 0; i < 5; ++i)
    {
        const auto& column = levelColumns[i];
        auto& slider = *(levelSliders[(size_t) i] = std::make_unique<qrel::BrivaneSlider> ("h" + juce::String (i + 1)));
        slider.setLook ({ true, getColour (*column.colour, {}), getColour (cid::bgcontrols, {}), juce::String (i + 1),
                          column.thumbTextOffset, i == 0 });
        // Each column edits its own level_h property through the editor's undo manager.
        slider.attachWithParamRange (paramsData.tree, bid::level_h[i], &brivane::mixerLevelRange, getUndoManager());
        addAndMakeVisible (slider);
        slider.setBarOriginValue (brivane::mixerLevelRange.getMinimum());
        slider.setTooltip (*column.levelHelp);
        qrel::setParameterId (slider, brivane::slot::levelH1 + i);
        setResetValue (slider, brivane::mixerLevelRange, column.resetDb);
    }

    phaseMatchButton = std::make_unique<qrel::BrivaneSoloButton> ("h1 phase match");
    addAndMakeVisible (*phaseMatchButton);
    phaseMatchButton->setTooltip (helpPhaseMatch);
    {
        const auto icon = createPhaseMatchIcon (getColour (cid::buttoncontent, {}));
        phaseMatchButton->setPath (icon->getPath(), getColour (cid::buttoncontent, {}), getColour (cid::selectionmain, {}));
    }
    phaseMatchButton->setPadding (2.0f);
    phaseMatchButton->setClickingTogglesState (true);
    // The switch toggles phasemode through its binding and undo manager.
    phaseMatchBinding = std::make_unique<qrel::ToggleBinding> (*phaseMatchButton, paramsData.tree, bid::phasemode, getUndoManager());
    phaseMatchBinding->sendInitialUpdate();
    qrel::setParameterId (*phaseMatchButton, brivane::slot::phaseMode);

    // A click applies the solo rule (toggleSolo) rather than toggling the button.
    const auto glyph = createTextPath ("S", juce::Font::plain);
    for (int i = 0; i < 5; ++i)
    {
        // Solo slots follow soloH1 consecutively.
        auto& button = *(soloButtons[(size_t) i] = std::make_unique<qrel::BrivaneSoloButton> ("Solo " + juce::String (i + 1)));
        addAndMakeVisible (button);
        qrel::setParameterId (button, brivane::slot::soloH1 + i);
        button.setPath (glyph, getColour (cid::buttoncontent, {}), getColour (cid::selectionmain, {}));
        button.setPadding (3.0f);
        button.setTooltip (*levelColumns[i].soloHelp);
        auto& binding = *(soloBindings[(size_t) i] = std::make_unique<qrel::ToggleBinding> (button, paramsData.tree, bid::solo_h[i],
                                                                                             getUndoManager()));
        // Each solo change, from any source, updates which level sliders are enabled.
        binding.onClick = [this, i] { toggleSolo (i); };
        binding.onChange = [this] { updateLevelEnablement(); };
        binding.sendInitialUpdate();
    }
}

// The four global sliders with their captions; Drive follows Dynamics, the
// level sliders follow Strength, and Spread waits for a second output.
void BrivaneGUI::addGlobalSliders()
{
    // Labels and sliders share the row's parameter slot.
    for (size_t j = 0; j < 4; ++j)
    {
        const auto& row = globalSliders[j];
        createKnob (knobs[j], row.name, *row.property, row.range, *row.help, row.fromZero);
        if (row.fromZero)
            setResetValue (*knobs[j], *row.range, strengthResetPercent);
        createKnobLabel (knobLabels[j], row.caption, juce::Justification::bottomLeft, *row.help);
        qrel::setParameterId (*knobLabels[j], row.slot);
        qrel::setParameterId (*knobs[j], row.slot);
    }

    // Spread is rebound whenever the output channel count changes.
    paramsData.addPropertyCallback (qrel::id::numoutch, [this] (const juce::var& v) { bindSpreadControl (v); });
    paramsData.addPropertyCallback (bid::dynamics, [this] (const juce::var& v)
    {
        // Drive is usable only while Dynamics is above 0.
        const bool on = (float) v > 0.0f;
        knobs[1]->setEnabled (on);
        knobLabels[1]->setEnabled (on);
    });
    paramsData.addPropertyCallback (bid::strength, [this] (const juce::var&) { updateLevelEnablement(); });
}

void BrivaneGUI::createKnob (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::Identifier& property,
                             const qrel::ParameterRange* range, const juce::String& tooltip, bool fromZero)
{
    slot = std::make_unique<qrel::BrivaneSlider> (name);
    auto& s = *slot;
    s.setLook ({ false, getColour (cid::horisliders, {}), getColour (cid::bgcontrols, {}), {}, {}, fromZero });
    s.attachWithParamRange (paramsData.tree, property, range, getUndoManager());
    // lo and hi order the range's ends, so a range whose minimum exceeds its maximum still clamps;
    // the bar starts at 0 for Strength, otherwise at the default clamped into the range.
    const float lo = juce::jmin (range->getMinimum(), range->getMaximum());
    const float hi = juce::jmax (range->getMinimum(), range->getMaximum());
    s.setBarOriginValue (fromZero ? 0.0f : juce::jlimit (lo, hi, range->defaultValue));
    s.setTooltip (tooltip);
    addAndMakeVisible (s);
}

void BrivaneGUI::createKnobLabel (std::unique_ptr<juce::Label>& slot, const juce::String& text, int justification,
                                  const juce::String& tooltip)
{
    // Captions cannot be edited and let clicks through to what lies beneath.
    slot = std::make_unique<juce::Label> (text, text);
    auto& l = *slot;
    l.setTooltip (tooltip);
    l.setFont (regularFont13().withExtraKerningFactor (0.04f));
    l.setJustificationType (justification);
    l.setEditable (false, false, false);
    l.setColour (juce::Label::textColourId, getColour (cid::bottomtext, {}));
    l.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (l);
}

void BrivaneGUI::bindSpreadControl (const juce::var& numOutputChannels)
{
    // With one output there is nothing to spread: the slider shows 0 and
    // edits a stand-in property, leaving "stereospread" as it is.
    const bool mono = (int) numOutputChannels == 1;
    if (mono)
    {
        proxyTree.setProperty (qrel::id::proxy, 0, nullptr);
        knobs[2]->attachWithParamRange (proxyTree, qrel::id::proxy, &qrel::pr::minusOneToOne, nullptr);
    }
    else
    {
        // Any other channel count binds the slider back to stereospread with undo.
        knobs[2]->attachWithParamRange (paramsData.tree, bid::stereospread, &qrel::pr::minusOneToOne, getUndoManager());
    }
    knobLabels[2]->setEnabled (! mono);
    knobs[2]->setEnabled (! mono);
}

//==============================================================================
void BrivaneGUI::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (getColour (cid::bgcontrols, {}));
    // Both fills reach 2 px past the sides; the dark top bar is 28 px tall.
    g.fillRect (-2, -2, w + 4, h + 4);
    g.setColour (getColour (cid::dispbackground, {}));
    g.fillRect (-2, 0, w + 4, 28);

    // The title; letters 4 to 7 take the tints of harmonics 2 to 5.
    juce::AttributedString title;
    title.setJustification (juce::Justification::centredLeft);
    const auto font = makeFont (23.0f, juce::Font::bold);
    const auto base = getColour (cid::texttitle, {});
    const juce::String text ("Brivane");
    const std::pair<juce::Identifier, float> tints[] { { cid::harmonic2graph, 0.65f }, { cid::harmonic3graph, 0.85f },
                                                      { cid::harmonic4graph, 0.75f }, { cid::harmonic5graph, 0.85f } };
    // The first three letters take the title colour; each of the next four is mixed towards a
    // harmonic graph colour by its amount, such as 65 % towards harmonic 2's for the fourth
    // letter.
    title.append (text.substring (0, 3), font, base);
    for (int i = 0; i < 4; ++i)
        title.append (text.substring (3 + i, 4 + i), font, base.interpolatedWith (getColour (tints[i].first, {}), tints[i].second));
    title.draw (g, juce::Rectangle<float> (5.0f, 1.0f, 125.0f, 24.0f));

    // The level scale between the first two level sliders, at the dry
    // slider's positions of its values.
    const auto& h1 = *levelSliders[0];
    const auto& h2 = *levelSliders[1];
    g.setFont (font.withHeight (13.0f));
    g.setColour (getColour (cid::bottomtext, {}));
    const float minimum = brivane::mixerLevelRange.getMinimum();
    // The labels sit in a 20 px box centred between the dry slider's left edge and the second
    // slider's right edge.
    const int x = (h1.getX() + h2.getX() + h2.getWidth()) / 2 - 10;
    for (const float v : { 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -48.0f, minimum })
    {
        // The minimum gets a symbol instead of a number; the others print their magnitude, so 6
        // and -6 both read 6.
        const auto label = v == minimum ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))
                                        : juce::String (juce::roundToInt (std::abs (v)));
        // Clamped so a mark outside the level range still lands on the track's end.
        const double normalised = juce::jlimit (0.0, 1.0, (double) brivane::mixerLevelRange.convertTo0to1 (v));
        // Each label is placed at the dry slider's track position for its value, raised 6 px to
        // centre the 12 px box.
        const float y = h1.trackPosition (normalised) + (float) h1.getY() - 6.0f;
        g.drawText (label, juce::Rectangle<float> ((float) x, y, 20.0f, 12.0f), juce::Justification::centred, true);
    }
}

void BrivaneGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // c is half the height, t the top row's height capped at 26, q a seventh of the width.
    // Example: a height of 500 gives c 250 and t 26, so the display spans y 26 to 250.
    const int c = h / 2, t = std::min (c, 26), q = w / 7;

    titleButton->setBounds (0, 1, 140, 26);

    // The bar lays out its children first, then moves so that the centre of
    // the preset name lies on the window's centre.
    presetSection->setBounds (0, 5, 196, 18);
    const auto& name = *presetSection->nameLabel;
    // Example: width 800 with a name 100 px wide at x 40 gives x = 400 - 50 - 40 = 310, putting
    // the name's centre at 400.
    presetSection->setTopLeftPosition (w / 2 - name.getWidth() / 2 - name.getX(), 5);
    undoButton->setBounds (presetSection->getRight() + 3, 4, 20, 20);
    // Redo overlaps undo by 2 px.
    redoButton->setBounds (undoButton->getRight() - 2, 4, 20, 20);
    bypassButton->setBounds (w - 23, 4, 20, 20);

    spectrumDisplay->setBounds (0, t, w, c - t);

    const int levelX[5] { 20, 100, 145, 190, 235 };
    for (size_t i = 0; i < 5; ++i)
    {
        // Sliders start 20 px below the middle and leave 20 px at the bottom; each solo button
        // overlaps its slider's bottom by 6 px.
        levelSliders[i]->setBounds (levelX[i], c + 20, 40, c - 40);
        soloButtons[i]->setBounds (levelSliders[i]->getX() + 10, levelSliders[i]->getBottom() - 6, 20, 20);
    }
    const auto& dry = *levelSliders[0];
    // Centred between the dry slider's right edge and the second slider's left edge, 6 px above
    // the sliders' top.
    phaseMatchButton->setBounds ((dry.getX() + dry.getWidth() + levelSliders[1]->getX()) / 2 - 10, dry.getY() - 6, 20, 20);

    for (int j = 0; j < 4; ++j)
    {
        // Rows are 38 px apart in the right three sevenths, the label 8 px above its slider.
        knobLabels[(size_t) j]->setBounds (4 * q + 19, c + 38 * j + 20, 3 * q - 40, 20);
        knobs[(size_t) j]->setBounds (4 * q + 15, c + 38 * j + 28, 3 * q - 40, 40);
    }

    sizeButton->setBounds (w - 24, h - 24, 24, 24);
}

//==============================================================================
bool BrivaneGUI::keyPressed (const juce::KeyPress& key)
{
    const int k = key.getKeyCode();
    // Matches the letter itself or, for codes below 256, any code whose lower case equals it, so a
    // capital Z key code matches 'z'.
    const auto is = [k] (char letter)
    {
        return k == letter || (k < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) k) == (juce::juce_wchar) letter);
    };
    // Modifiers must match exactly, mouse buttons excluded: Ctrl+Alt+Z matches none of the
    // shortcuts.
    const int mods = key.getModifiers().withoutMouseButtons().getRawFlags();
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int shiftCtrl = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier;

    if (mods == ctrl && is ('z'))
    {
        // onClick is called directly, so the shortcut acts even when the button is disabled.
        undoButton->onClick();
        return true;
    }
    if ((mods == shiftCtrl && is ('z')) || (mods == ctrl && is ('y')))
    {
        redoButton->onClick();
        return true;
    }
    if (mods == shiftCtrl && is ('s'))
    {
        takeScreenshot();
        return true;
    }
    return false;
}

juce::File BrivaneGUI::findPicturesFolder()
{
    // Like the system's own lookup, this neither creates the folder nor
    // offers one that does not exist.
    const auto folder = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    // An empty File stands for no usable folder.
    return folder != juce::File() && folder.isDirectory() ? folder : juce::File();
}

juce::File BrivaneGUI::screenshotFileIn (const juce::File& folder)
{
    // An existing file yields a numbered sibling in brackets, such as "Brivane (2).png".
    return folder.getChildFile ("Brivane.png").getNonexistentSibling (true);
}

void BrivaneGUI::takeScreenshot()
{
    auto* undoManager = getUndoManager();
    auto params = paramsData.tree;

    // Set only for the duration of the render below and cleared afterwards.
    spectrumDisplay->screenshotMode = true;

    // Presets kept in a "Screenshots" folder show without it in the picture.
    const auto programName = params.getProperty (qrel::id::progname).toString();
    // The renamed program and its restore both go through the undo manager.
    params.setProperty (qrel::id::progname, programName.replace ("Screenshots/", {}), undoManager);

    // Without a pictures folder there is nowhere sensible to write: an empty
    // folder would put the file at the file-system root.
    const auto folder = findPicturesFolder();
    std::unique_ptr<juce::FileOutputStream> stream;
    if (folder != juce::File())
    {
        const auto file = screenshotFileIn (folder);
        // The image is the window's size times screenshotScale, painted with the same scale
        // transform; paintEntireComponent is told to ignore alpha.
        juce::Image image (juce::Image::ARGB, (int) ((float) getWidth() * screenshotScale),
                           (int) ((float) getHeight() * screenshotScale), true, juce::NativeImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (screenshotScale));
            paintEntireComponent (g, true);
        }
        // The PNG is written only if the stream opened; it is flushed after the state is restored
        // and closed by the reset.
        stream = std::make_unique<juce::FileOutputStream> (file, 16384);
        if (stream->openedOk())
            juce::PNGImageFormat().writeImageToStream (image, *stream);
    }

    params.setProperty (qrel::id::progname, programName, undoManager);
    spectrumDisplay->screenshotMode = false;

    if (stream != nullptr)
        stream->flush();
    stream.reset();
}

//==============================================================================
void BrivaneGUI::onTimer()
{
    // Does nothing while the level columns are hidden.
    if (! levelSliders[0]->isVisible())
        return;

    const auto p = getMouseXYRelative();
    // With the pointer outside the window only toggled solo buttons show; hoverColumn is left as
    // it was.
    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
    {
        for (auto& b : soloButtons)
            b->setVisible (b->getToggleState());
        return;
    }

    const int col = columnAt (p);
    const double now = clock();
    // Moving to another column restarts the hover time.
    if (col != hoverColumn)
    {
        hoverColumn = col;
        hoverStartMs = now;
    }

    for (int i = 0; i < 5; ++i)
    {
        auto& b = *soloButtons[(size_t) i];
        // A button shows after 250 in clock()'s units on its column, or at once while
        // revealUntilMs lies ahead. Each reveal pushes revealUntilMs 500 ahead, so moving to the
        // next column soon after shows its button without waiting again.
        if (i == col && (now - hoverStartMs > 250.0 || now < revealUntilMs))
        {
            revealUntilMs = now + 500.0;
            b.setVisible (true);
        }
        else
        {
            b.setVisible (b.getToggleState());
        }
    }
}

int BrivaneGUI::columnAt (juce::Point<int> p) const
{
    // No column counts as hovered while the overlay is up.
    if (overlayBlocker != nullptr && overlayBlocker->isVisible())
        return -1;

    for (int i = 0; i < 5; ++i)
    {
        // A column is its slider together with its solo button.
        const auto column = levelSliders[(size_t) i]->getBoundsInParent().getUnion (soloButtons[(size_t) i]->getBoundsInParent());
        if (column.contains (p))
            return i;
    }
    return -1;
}

void BrivaneGUI::toggleBypass()
{
    auto params = paramsData.tree;
    // Toggled through the undo manager.
    params.setProperty (qrel::id::bypass, ! readBool (params, qrel::id::bypass), getUndoManager());
}

void BrivaneGUI::toggleSolo (int column)
{
    auto params = paramsData.tree;
    auto* undoManager = getUndoManager();
    // Example: with solo 2 on, a plain click on solo 4 turns it on and solo 2 off; Shift-click
    // keeps both. Clicking a solo that is on only turns it off.
    const bool wasOn = readBool (params, bid::solo_h[column]);
    params.setProperty (bid::solo_h[column], ! wasOn, undoManager);

    // A plain click makes it the only solo; Shift adds it to the others.
    if (! wasOn && ! juce::ModifierKeys::currentModifiers.isShiftDown())
        for (int i = 0; i < 5; ++i)
            if (i != column)
                params.setProperty (bid::solo_h[i], false, undoManager);
}

void BrivaneGUI::updateLevelEnablement()
{
    // Called while the solo buttons are still being built.
    for (auto& s : levelSliders)
        if (s == nullptr)
            return;

    const auto params = paramsData.tree;
    // A missing strength reads 0, which disables harmonic sliders 2 to 5; the dry slider depends
    // only on the solos.
    const double strength = (double) params.getProperty (bid::strength, 0.0);
    bool solo[5];
    bool any = false;
    for (int i = 0; i < 5; ++i)
        any = (solo[i] = readBool (params, bid::solo_h[i])) || any;

    levelSliders[0]->setEnabled (! any || solo[0]);
    for (int i = 1; i < 5; ++i)
        levelSliders[(size_t) i]->setEnabled (strength != 0.0 && (! any || solo[i]));
}

//==============================================================================
void BrivaneGUI::showGlobalSettings()
{
    // The blocker is made once and re-added on each opening; it covers the window, with the about
    // page centred above it.
    if (overlayBlocker == nullptr)
        overlayBlocker = std::make_unique<qrel::GUIBlocker>();
    addAndMakeVisible (*overlayBlocker);
    addAndMakeVisible (*aboutScreen);
    overlayBlocker->setBounds (0, 0, getWidth(), getHeight());
    aboutScreen->centreWithSize (aboutScreen->getWidth(), aboutScreen->getHeight());
    aboutScreen->toFront (true);

    // closeOverlay destroys the blocker that runs this callback: nothing of
    // the blocker (its captures included) is used after that.
    juce::Component::SafePointer<qrel::AboutScreen> about (aboutScreen.get());
    // The callback captures only a SafePointer and does nothing if the page is gone or hidden;
    // after closing the overlay it uses only the local screen pointer to remove the page.
    overlayBlocker->onClick = [about]
    {
        if (about == nullptr || ! about->isVisible())
            return;
        auto* screen = about.getComponent();
        if (auto* gui = screen->findParentComponentOfClass<BrivaneGUI>())
            gui->closeOverlay();
        if (auto* parent = screen->getParentComponent())
            parent->removeChildComponent (screen);
    };
}

void BrivaneGUI::closeOverlay()
{
    if (overlayBlocker == nullptr)
        return;
    // May run inside the blocker's own click handler: the blocker calls a
    // copy of it and touches nothing of itself afterwards.
    removeChildComponent (overlayBlocker.get());
    overlayBlocker.reset();
}

//==============================================================================
void BrivaneGUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The base editor handles the change first; only a guicolorscheme change on globalParams that
    // differs from builtScheme goes on.
    qrel::PluginEditor::valueTreePropertyChanged (tree, property);

    if (! (tree == globalParams && property == qrel::id::guicolorscheme))
        return;
    if (tree.getProperty (property).toString() == builtScheme)
        return;

    // The swap happens outside this notification, which goes on to other
    // listeners after we return; the window may be gone by the time it runs.
    juce::Component::SafePointer<BrivaneGUI> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self != nullptr)
            self->rebuildForScheme();
    });
}

void BrivaneGUI::rebuildForScheme()
{
    // Checked again, as the scheme may have changed back before this ran; a rebuild needs the
    // window to be the inner editor of a ScalablePluginEditor.
    if (globalParams.getProperty (qrel::id::guicolorscheme).toString() == builtScheme)
        return;
    auto* wrapper = dynamic_cast<qrel::ScalablePluginEditor*> (getParentComponent());
    if (wrapper == nullptr || wrapper->getInnerEditor() != this)
        return;

    // Remembered so the new window reopens the about page.
    const bool wasOpen = aboutScreen->getParentComponent() != nullptr && aboutScreen->isVisible();

    // The new window exists before the old one goes, so "editorsopen" never
    // drops to 0 and the analysers keep running.
    auto fresh = std::make_unique<BrivaneGUI> (static_cast<BrivaneAudioProcessor*> (&getPluginProcessor()));
    if (wasOpen)
        fresh->showGlobalSettings();
    wrapper->replaceInnerEditor (std::move (fresh)); // deletes this window
}

void BrivaneGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* undoManager = getUndoManager();
    if (source != undoManager)
        return;
    // Buttons follow whether there is anything to undo or redo.
    undoButton->setEnabled (undoManager->canUndo());
    redoButton->setEnabled (undoManager->canRedo());
}

//==============================================================================
bool BrivaneGUI::approximatelyEqual (float a, float b)
{
    // Non-finite values compare exactly; finite ones are equal when they differ by at most a
    // relative float epsilon, so 125 and the next float above it match.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;
    const float diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
           || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

juce::PopupMenu BrivaneGUI::buildSizeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("GUI Size");
    // A missing instance scale reads 0, leaving no row ticked.
    const float current = (float) (double) paramsData.tree.getProperty (qrel::id::guiscaleinst, 0.0);
    juce::Component::SafePointer<BrivaneGUI> self (this);
    for (int row = 0; row < 3; ++row)
    {
        const float percent = guiSizePercents[row];
        // The menu runs asynchronously, so each item's callback checks that the window still
        // exists.
        menu.addItem (brivane::guiSizeNames[row], true, approximatelyEqual (current, percent), [self, percent]
        {
            if (self != nullptr)
                self->setGuiScale (percent);
        });
    }
    return menu;
}

void BrivaneGUI::_resizeMenu()
{
    // The menu opens at the size button, inside this window.
    buildSizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sizeButton.get()).withParentComponent (this));
}

void BrivaneGUI::setGuiScale (float percent)
{
    auto* undoManager = getUndoManager();
    // The scale goes both to the global setting and to this instance's property, each through the
    // undo manager.
    globalParams.setProperty (qrel::id::guiscale, (double) percent, undoManager);
    paramsData.tree.setProperty (qrel::id::guiscaleinst, (double) percent, undoManager);
}
