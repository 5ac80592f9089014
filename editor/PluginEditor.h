#pragma once

#include "editor/ColourScheme.h"
#include "editor/SchemeColour.h"
#include "framework/DataTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace qrel
{
class LookNFeel;
class PluginProcessor;
class PresetGUIManager;

// Base of a product's editor window: holds the state handles, the colour
// scheme, the tooltip window and the preset manager every component of the
// window reaches; counts itself in "editorsopen"; shares one look-and-feel
// among all editors of the library; and cuts the undo history into steps at
// the user's pauses.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Timer,
                     public juce::ValueTree::Listener,
                     public ColourSchemeOwner
{
public:
    explicit PluginEditor (PluginProcessor* processor);
    ~PluginEditor() override;

    // The child of the state tree with that type; invalid when there is none.
    juce::ValueTree getStateChild (const juce::Identifier& type) const;
    // The scheme's colour (or the fallback's); transparent black without one.
    juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const override;
    // Popup-menu and tooltip colours of the scheme into the look-and-feel.
    void pushSchemeColours();
    // The client's wrapper-type number from "params"; 0 when missing.
    int getWrapperType() const;
    // "vst3 x64 linux 261214 ": wrapper, architecture, system, build date.
    juce::String getBuildInfo() const;
    // Shows the preset menu at target; nothing without a preset manager.
    void openPresetMenu (juce::Component* target);

    PluginProcessor& getPluginProcessor() const { return pluginProcessor; }
    juce::UndoManager* getUndoManager() const;

    // Hooks for the product window.
    virtual void closeOverlay() {}
    virtual void presetMenuExtraAction() {}
    virtual void onTimer() {}
    // True holds back the undo cut while the window runs a gesture of its own.
    virtual bool isUserGestureActive() { return false; }

    int getControlParameterIndex (juce::Component& component) override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The look-and-feel shared by the library's open editors; null while none is open.
    static LookNFeel* getSharedLookNFeel();
    static int getNumLookNFeelUsers();

    // Sets "msLeft" to 250 ms on every wheel event inside the editor.
    struct MouseWheelCountdown : juce::MouseListener
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { msLeft = 250.0; }
        double msLeft = 0.0;
    };

    std::unique_ptr<PresetGUIManager> presetManager;
    std::unique_ptr<ColourScheme> colourScheme;
    juce::ValueTree pluginData;
    juce::ValueTree globalParams;
    int undoCountdownMs = 500;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    MouseWheelCountdown wheelCountdown;

private:
    void countEditor (int change);

    PluginProcessor& pluginProcessor;
    // Pass the changes of both nodes on to valueTreePropertyChanged, on the
    // message thread, in place of the editor listening itself.
    DataTree pluginDataWatch;
    DataTree globalParamsWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

// Gives a component (that also derives from juce::Component) its editor, the
// state, the colours and the undo manager, found through its parents.
class PluginComponent : public juce::ValueTree::Listener
{
public:
    explicit PluginComponent (PluginEditor* editor = nullptr) : pluginEditor (editor) {}
    ~PluginComponent() override = default;

    // The cached editor, else the first PluginEditor among the parents (kept
    // once found); null outside an editor.
    PluginEditor* getPluginEditor();
    juce::ValueTree getStateChild (const juce::Identifier& type);
    juce::Colour getColour (juce::Identifier id, juce::Identifier fallbackId = {});
    juce::UndoManager* getUndoManager();

    PluginEditor* pluginEditor = nullptr;
};

// Marks a control with its host parameter index for the host's question
// which parameter lies under the mouse.
void setParameterId (juce::Component& component, int parameterIndex);
} // namespace qrel
