#pragma once

#include "editor/Buttons.h"
#include "editor/LabelLeftEllipses.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qrel
{
// The preset bar: the current preset's name (a click opens the preset menu,
// a double-click edits the name), previous and next buttons, and an "i"
// button whose tooltip is the preset's description and which opens an
// editor for it.
class PresetSection : public juce::Component, public PluginComponent
{
public:
    explicit PresetSection (PluginEditor* editor);
    ~PresetSection() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // Opens the description editor in a call-out box at the "i".
    void showInfoEditor();
    // Loads the preset after (or before) the current one.
    void stepPreset (bool forward);

    juce::ValueTree params;
    std::unique_ptr<IconButtonVT> nextButton;
    std::unique_ptr<juce::TextButton> infoButton;
    std::unique_ptr<juce::Label> infoLabel;
    std::unique_ptr<LabelLeftEllipses> nameLabel;
    std::unique_ptr<IconButtonVT> prevButton;

private:
    struct MenuDelay : juce::Timer
    {
        std::function<void()> onExpired;
        void timerCallback() override
        {
            stopTimer();
            onExpired();
        }
    };

    void openMenuNow();

    MenuDelay menuDelay;
    // Property changes arrive here on the message thread, whichever thread made them.
    DataTree paramsWatch;
};

// The description editor shown in the call-out box: every change of its text
// is written to "presetdesc" at once, through the undo manager.
class PresetInfoEditor : public juce::Component, public juce::TextEditor::Listener
{
public:
    PresetInfoEditor (juce::ValueTree params, juce::UndoManager* undoManager);
    ~PresetInfoEditor() override;

    void setColours (juce::Colour background, juce::Colour text, juce::Colour highlight);
    void paint (juce::Graphics& g) override;
    void resized() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    juce::ValueTree params;
    juce::UndoManager* undoManager;
    std::unique_ptr<juce::TextEditor> textEditor;
};
} // namespace qrel
