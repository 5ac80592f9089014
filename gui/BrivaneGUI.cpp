#include "gui/BrivaneGUI.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/PresetGUIManager.h"
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"
#include "framework/DataFolder.h"
#include "framework/GlobalRanges.h"
#include "framework/PresetFiles.h"
#include "framework/Identifiers.h"
#include "gui/HelpTexts.h"
#include "gui/ProductColours.h"

namespace
{
// Reset values of the level sliders: 20 log10 (1 / n^2) for harmonic n.
constexpr float levelDefaults[5] { 0.0f, -12.041f, -19.084f, -24.082f, -27.959f };
const juce::Point<float> thumbTextOffsets[5] { { -0.6f, 0.0f }, { 0.0f, -0.1f }, { 0.0f, 0.0f }, { -0.7f, -0.2f }, { -0.2f, 0.1f } };
const juce::String* const levelHelp[5] { &helpLevelH1, &helpLevelH2, &helpLevelH3, &helpLevelH4, &helpLevelH5 };

void setResetValue (qrel::BrivaneSlider& slider, const qrel::ParameterRange& range, float plainValue)
{
    slider.hasDefaultValue = true;
    slider.defaultValue = plainValue;
    slider.setDoubleClickReturnValue (true, range.convertTo0to1 (plainValue), juce::ModifierKeys::altModifier);
}
} // namespace

BrivaneGUI::BrivaneGUI (BrivaneAudioProcessor* owner) : qrel::PluginEditor (owner)
{
    applyProductDefaultColours (*colourScheme);
    globalParams = getStateChild (qrel::id::globalparams);
    // A scheme file overrides the product's colours as well as the library's.
    colourScheme->loadFromFile (globalParams.getProperty (qrel::id::guicolorscheme).toString());

    paramsData.setDeliverOnMessageThread (true);
    paramsData.setTree (getStateChild (qrel::id::params), getUndoManager());

    titleButton = std::make_unique<juce::TextButton> ("title");
    titleButton->setButtonText ({});
    titleButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00FFFFFF));
    titleButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x004444FF));
    titleButton->setTooltip (helpSettings);
    addAndMakeVisible (*titleButton);

    presetSection = std::make_unique<qrel::PresetSection> (this);
    addAndMakeVisible (*presetSection);

    presetManager = std::make_unique<qrel::PresetGUIManager> (pluginData, "", qrel::presetFileExtension,
                                                              qrel::PresetGUIManager::full, qrel::getDataSubfolder ("Presets"),
                                                              qrel::id::loadprogram, qrel::id::exportprogram);
    // The preset bar, undo, redo and bypass go into the top row, the
    // spectrum display between it and the sliders.

    aboutScreen = std::make_unique<qrel::AboutScreen> (this);
    addChildComponent (*aboutScreen);

    const juce::Identifier sliderColours[5] { cid::harmonic1slider, cid::harmonic2slider, cid::harmonic3slider,
                                              cid::harmonic4slider, cid::harmonic5slider };
    for (int i = 0; i < 5; ++i)
    {
        createLevelSlider (levelSliders[(size_t) i], "h" + juce::String (i + 1), juce::String (i + 1), getColour (sliderColours[i], {}),
                           brivane::id::level_h[i], *levelHelp[i], brivane::slot::levelH1 + i);
        levelSliders[(size_t) i]->setThumbTextOffset (thumbTextOffsets[i]);
    }
    for (int i = 0; i < 5; ++i)
        setResetValue (*levelSliders[(size_t) i], brivane::mixerLevelRange, levelDefaults[i]);
    levelSliders[0]->showZeroMark = true;
    levelSliders[0]->repaint();

    const struct { const char* name; const char* caption; const juce::Identifier* property; const qrel::ParameterRange* range; const juce::String* help; int slot; } globals[] {
        { "Dynamics", "DYNAMICS", &brivane::id::dynamics, &qrel::pr::zeroToOne, &helpDynamics, brivane::slot::dynamics },
        { "Drive", "DRIVE", &qrel::id::drive, &brivane::driveRange, &helpDrive, brivane::slot::drive },
        { "Spread", "SPREAD", &brivane::id::stereospread, &qrel::pr::minusOneToOne, &helpSpread, brivane::slot::spread },
    };
    for (size_t j = 0; j < 3; ++j)
    {
        createKnob (knobs[j], globals[j].name, *globals[j].property, globals[j].range, *globals[j].help);
        createKnobLabel (knobLabels[j], globals[j].caption, juce::Justification::bottomLeft, *globals[j].help);
        qrel::setParameterId (*knobLabels[j], globals[j].slot);
        qrel::setParameterId (*knobs[j], globals[j].slot);
    }
    paramsData.addPropertyCallback (qrel::id::numoutch, [this] (const juce::var& v) { bindSpreadControl (v); });

    createKnob (knobs[3], "Strength", brivane::id::strength, &qrel::pr::percent0To200, helpStrength);
    createKnobLabel (knobLabels[3], "STRENGTH", juce::Justification::bottomLeft, helpStrength);
    setResetValue (*knobs[3], qrel::pr::percent0To200, 100.0f);
    knobs[3]->setBarOriginValue (0.0f);
    knobs[3]->showZeroMark = true;
    knobs[3]->repaint();

    paramsData.addPropertyCallback (brivane::id::dynamics, [this] (const juce::var& v)
    {
        const bool on = (float) v > 0.0f;
        knobs[1]->setEnabled (on);
        knobLabels[1]->setEnabled (on);
    });
    qrel::setParameterId (*knobLabels[3], brivane::slot::strength);
    qrel::setParameterId (*knobs[3], brivane::slot::strength);

    titleButton->onClick = [this] { showGlobalSettings(); };

    setSize (baseWidth, baseHeight);
    setOpaque (true);
}

BrivaneGUI::~BrivaneGUI()
{
    for (auto it = knobLabels.rbegin(); it != knobLabels.rend(); ++it)
        it->reset();
    for (auto it = knobs.rbegin(); it != knobs.rend(); ++it)
        it->reset();
    for (auto it = levelSliders.rbegin(); it != levelSliders.rend(); ++it)
        it->reset();
    titleButton.reset();
    overlayBlocker.reset();
    aboutScreen.reset();
}

void BrivaneGUI::createLevelSlider (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::String& thumbText,
                                    juce::Colour barColour, const juce::Identifier& property, const juce::String& tooltip, int parameterIndex)
{
    slot = std::make_unique<qrel::BrivaneSlider> (name);
    auto& s = *slot;
    s.isVertical = true;
    s.thumbText = thumbText;
    s.barColour = barColour;
    s.resized();
    s.attachWithParamRange (paramsData.tree, property, &brivane::mixerLevelRange, getUndoManager());
    addAndMakeVisible (s);
    s.setBarOriginValue (brivane::mixerLevelRange.getMinimum());
    s.setTooltip (tooltip);
    s.backgroundColour = getColour (cid::bgcontrols, {});
    s.trackPainter.clearImage = s.backgroundColour.getAlpha() == 0;
    qrel::setParameterId (s, parameterIndex);
}

void BrivaneGUI::createKnob (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::Identifier& property,
                             const qrel::ParameterRange* range, const juce::String& tooltip)
{
    slot = std::make_unique<qrel::BrivaneSlider> (name);
    auto& s = *slot;
    s.isVertical = false;
    s.attachWithParamRange (paramsData.tree, property, range, getUndoManager());
    const float lo = juce::jmin (range->getMinimum(), range->getMaximum());
    const float hi = juce::jmax (range->getMinimum(), range->getMaximum());
    s.setBarOriginValue (juce::jlimit (lo, hi, range->defaultValue));
    s.backgroundColour = getColour (cid::bgcontrols, {});
    s.trackPainter.clearImage = s.backgroundColour.getAlpha() == 0;
    s.barColour = getColour (cid::horisliders, {});
    s.thumbText = {};
    s.resized();
    s.setTooltip (tooltip);
    addAndMakeVisible (s);
}

void BrivaneGUI::createKnobLabel (std::unique_ptr<juce::Label>& slot, const juce::String& text, int justification,
                                  const juce::String& tooltip)
{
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
    // edits a stand-in property.
    const bool mono = (int) numOutputChannels == 1;
    if (mono)
    {
        proxyTree.setProperty (qrel::id::proxy, 0, nullptr);
        knobs[2]->attachWithParamRange (proxyTree, qrel::id::proxy, &qrel::pr::minusOneToOne, nullptr);
    }
    else
    {
        knobs[2]->attachWithParamRange (paramsData.tree, brivane::id::stereospread, &qrel::pr::minusOneToOne, getUndoManager());
    }
    knobLabels[2]->setEnabled (! mono);
    knobs[2]->setEnabled (! mono);
}

void BrivaneGUI::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (getColour (cid::bgcontrols, {}));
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
    title.append (text.substring (0, 3), font, base);
    for (int i = 0; i < 4; ++i)
        title.append (text.substring (3 + i, 4 + i), font, base.interpolatedWith (getColour (tints[i].first, {}), tints[i].second));
    title.draw (g, juce::Rectangle<float> (5.0f, 1.0f, 125.0f, 24.0f));

    // The level scale between the first two level sliders.
    const auto& h1 = *levelSliders[0];
    const auto& h2 = *levelSliders[1];
    g.setFont (font.withHeight (13.0f));
    g.setColour (getColour (cid::bottomtext, {}));
    const float minimum = brivane::mixerLevelRange.getMinimum();
    const int x = (h1.getX() + h2.getX() + h2.getWidth()) / 2 - 10;
    for (const float v : { 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -48.0f, minimum })
    {
        const auto label = v == minimum ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) : juce::String (juce::roundToInt (std::abs (v)));
        const float y = h1.trackPosition (brivane::mixerLevelRange.convertTo0to1 (v)) + (float) h1.getY() - 6.0f;
        g.drawText (label, juce::Rectangle<float> ((float) x, y, 20.0f, 12.0f), juce::Justification::centred, true);
    }
}

void BrivaneGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = h / 2, q = w / 7;

    // Top row: title, then (centred) the preset bar with undo and redo, and
    // the bypass switch at the right edge.
    titleButton->setBounds (0, 1, 140, 26);

    // The bar lays out its children first, then moves so that the name's
    // centre lies on the window's centre.
    presetSection->setBounds (0, 5, 196, 18);
    const auto& name = *presetSection->nameLabel;
    presetSection->setTopLeftPosition (getWidth() / 2 - name.getWidth() / 2 - name.getX(), 5);

    // Upper half, from juce::jmin (c, 26) down to c: the spectrum display.

    // Lower half: level sliders on the left, the global sliders on the right.
    const int levelX[5] { 20, 100, 145, 190, 235 };
    for (size_t i = 0; i < 5; ++i)
        levelSliders[i]->setBounds (levelX[i], c + 20, 40, c - 40);
    for (int j = 0; j < 4; ++j)
    {
        knobLabels[(size_t) j]->setBounds (4 * q + 19, c + 38 * j + 20, 3 * q - 40, 20);
        knobs[(size_t) j]->setBounds (4 * q + 15, c + 38 * j + 28, 3 * q - 40, 40);
    }

    if (overlayBlocker != nullptr)
        overlayBlocker->setBounds (getLocalBounds());
}

void BrivaneGUI::showGlobalSettings()
{
    if (overlayBlocker == nullptr)
        overlayBlocker = std::make_unique<qrel::GUIBlocker>();
    addAndMakeVisible (*overlayBlocker);
    addAndMakeVisible (*aboutScreen);
    overlayBlocker->setBounds (0, 0, getWidth(), getHeight());
    aboutScreen->centreWithSize (aboutScreen->getWidth(), aboutScreen->getHeight());
    aboutScreen->toFront (true);

    juce::Component::SafePointer<qrel::AboutScreen> about (aboutScreen.get());
    overlayBlocker->onClick = [about]
    {
        if (about == nullptr || ! about->isVisible())
            return;
        if (auto* gui = about->findParentComponentOfClass<BrivaneGUI>())
            gui->closeOverlay();
        if (about != nullptr)
            if (auto* parent = about->getParentComponent())
                parent->removeChildComponent (about.getComponent());
    };
}

void BrivaneGUI::closeOverlay()
{
    if (overlayBlocker == nullptr)
        return;
    removeChildComponent (overlayBlocker.get());
    overlayBlocker.reset();
}
