#pragma once

#include "editor/AboutScreen.h"
#include "editor/BrivaneSlider.h"
#include "editor/Buttons.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSection.h"
#include "editor/ToggleBinding.h"
#include "framework/DataTree.h"
#include "framework/Identifiers.h"
#include "gui/SpectrumDisplay.h"

#include <array>
#include <functional>
#include <memory>

class BrivaneAudioProcessor;

// The product's editor window, 500 x 400 at scale 1: a top row with the
// title (which opens the about page), the preset bar, undo, redo and bypass;
// the spectrum display with its bands in the upper half; the level sliders
// with their solo buttons and the four global sliders in the lower half.
// Every control is bound to the state; the window keeps no values of its own.
class BrivaneGUI : public qrel::PluginEditor, public juce::ChangeListener
{
public:
    explicit BrivaneGUI (BrivaneAudioProcessor* processor);
    ~BrivaneGUI() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void closeOverlay() override;
    void onTimer() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Opens the about page over a blocker that covers the window.
    void showGlobalSettings();
    // Writes the window's picture at 2.4 times its size into the pictures
    // folder; nothing is written when that folder cannot be found.
    void takeScreenshot();
    // Level column (0..4) under p, -1 for none or while the overlay is open.
    int columnAt (juce::Point<int> p) const;
    void toggleBypass();
    void toggleSolo (int column);
    void updateLevelEnablement();
    // The size menu as _resizeMenu shows it.
    juce::PopupMenu buildSizeMenu();
    void setGuiScale (float percent);

    static constexpr int baseWidth = 500;
    static constexpr int baseHeight = 400;

    // Equal, or apart by no more than the smallest normal float or by the
    // float epsilon times the larger magnitude; exact when either is not finite.
    static bool approximatelyEqual (float a, float b);
    // The user's pictures folder; an invalid File when there is none.
    static juce::File findPicturesFolder();
    // "Brivane.png" in folder, else JUCE's next free name beside it.
    static juce::File screenshotFileIn (const juce::File& folder);

    std::unique_ptr<qrel::AboutScreen> aboutScreen;
    std::unique_ptr<qrel::GUIBlocker> overlayBlocker;
    qrel::DataTree paramsData;
    juce::ValueTree proxyTree { qrel::id::proxy };
    std::unique_ptr<juce::TextButton> titleButton;
    std::unique_ptr<qrel::PresetSection> presetSection;
    std::unique_ptr<qrel::IconButtonVT> undoButton;
    std::unique_ptr<qrel::IconButtonVT> redoButton;
    std::unique_ptr<qrel::PathButton> bypassButton;
    std::unique_ptr<qrel::SpectrumDisplay> spectrumDisplay;
    std::unique_ptr<qrel::BrivaneSoloButton> phaseMatchButton;
    std::array<std::unique_ptr<qrel::BrivaneSlider>, 5> levelSliders;
    std::array<std::unique_ptr<qrel::BrivaneSoloButton>, 5> soloButtons;
    int hoverColumn = -1;
    double hoverStartMs = 0.0;
    double revealUntilMs = 0.0;
    std::array<std::unique_ptr<qrel::BrivaneSlider>, 4> knobs;
    std::array<std::unique_ptr<juce::Label>, 4> knobLabels;
    std::unique_ptr<qrel::PathButton> sizeButton;
    // After the buttons they bind, so that they go first.
    std::unique_ptr<qrel::ToggleBinding> bypassBinding;
    std::unique_ptr<qrel::ToggleBinding> phaseMatchBinding;
    std::array<std::unique_ptr<qrel::ToggleBinding>, 5> soloBindings;

    // Milliseconds of the high-resolution counter; tests put a clock of their own here.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // The scheme this window was built with: the rebuild ignores a change to it.
    juce::String builtScheme;

private:
    void addTopRow();
    void addLevelColumns();
    void addGlobalSliders();
    // fromZero: the bar grows from 0, and 0 is marked.
    void createKnob (std::unique_ptr<qrel::BrivaneSlider>& slot, const juce::String& name, const juce::Identifier& property,
                     const qrel::ParameterRange* range, const juce::String& tooltip, bool fromZero);
    void createKnobLabel (std::unique_ptr<juce::Label>& slot, const juce::String& text, int justification, const juce::String& tooltip);
    void bindSpreadControl (const juce::var& numOutputChannels);
    void _resizeMenu();
    void rebuildForScheme();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivaneGUI)
};
