#include "gui/BrivaneGUI.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "editor/PresetGUIManager.h"
#include "engine/BrivaneAudioProcessor.h"
#include "framework/DataFolder.h"
#include "framework/PresetFiles.h"
#include "framework/Identifiers.h"
#include "gui/HelpTexts.h"
#include "gui/ProductColours.h"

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

    setSize (baseWidth, baseHeight);
    setOpaque (true);
}

BrivaneGUI::~BrivaneGUI() = default;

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
}

void BrivaneGUI::resized()
{
    // Top row: title, then (centred) the preset bar with undo and redo, and
    // the bypass switch at the right edge.
    titleButton->setBounds (0, 1, 140, 26);

    // The bar lays out its children first, then moves so that the name's
    // centre lies on the window's centre.
    presetSection->setBounds (0, 5, 196, 18);
    const auto& name = *presetSection->nameLabel;
    presetSection->setTopLeftPosition (getWidth() / 2 - name.getWidth() / 2 - name.getX(), 5);
}
