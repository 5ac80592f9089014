#pragma once

#include "editor/SchemeColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace qrel
{
// The answer of a text-input dialog: cancelled 0 with the entered UTF-8 text
// when the user confirmed, cancelled 1 with an empty text otherwise.
using TextInputDone = std::function<void (int cancelled, std::string text)>;

// Length limits, in UTF-16 code units, so names and prompts behave the same
// on every platform the presets travel to.
constexpr int maxDialogLabelUnits = 256;  // title and prompt
constexpr int maxInitialTextUnits = 511;  // text put into the field
constexpr int maxEnteredTextUnits = 510;  // text handed back

// Number of UTF-16 code units the text takes.
int utf16Length (const juce::String& text);

// The text cut to at most maxUnits UTF-16 code units, never inside a
// surrogate pair.
juce::String limitToUtf16Units (const juce::String& text, int maxUnits);

// A title or prompt as the dialog shows it: unchanged when it fits into
// maxDialogLabelUnits, otherwise empty.
juce::String dialogLabelText (const std::string& utf8);

// The field's text as the dialog hands it back: at most maxEnteredTextUnits.
std::string enteredText (const juce::String& fieldText);

class TextInputDialog;

// One line of text asked for in a small window of its own with a prompt, an
// edit field, "OK" (Return, the default button) and "Cancel" (Escape),
// centred on parent (or on the screen without one) and drawn at parent's
// scale in the colours of parent's scheme. Returns the window at once; it is
// deleted when answered. done is called exactly once on the message thread
// when the window closes, also when it is closed by deleting it. Each window
// keeps its own text.
TextInputDialog* showTextInputDialog (const std::string& title, const std::string& prompt,
                                      const std::string& initialText, juce::Component* parent, TextInputDone done);

// The window behind showTextInputDialog. It answers colour look-ups of its
// children from parent's scheme, so the shared look-and-feel draws them in
// the product's colours.
class TextInputDialog : public juce::TopLevelWindow, public ColourSchemeOwner
{
public:
    TextInputDialog (const std::string& title, const std::string& prompt, const std::string& initialText,
                     juce::Component* parent, TextInputDone done);
    ~TextInputDialog() override;

    // Closes the window as its buttons do: 1 confirms, anything else cancels.
    void finish (int result);

    juce::TextEditor& getField() { return field; }
    juce::TextButton& getOkButton() { return okButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    // The dialog currently on screen that was opened last, or null.
    static TextInputDialog* getTopmost();

    juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const override;
    float getDesktopScaleFactor() const override;
    int getDesktopWindowStyleFlags() const override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void userTriedToCloseWindow() override;

private:
    void answer (int result);
    // The scheme's dialog colours, or the look-and-feel's without a scheme.
    juce::Colour textColour() const;
    juce::Colour backgroundColour() const;
    void layOutPrompt (juce::Colour colour);

    juce::Component::SafePointer<juce::Component> parent;
    float desktopScale = 1.0f;
    juce::String titleText, promptText;
    juce::TextLayout promptLayout;
    juce::TextEditor field;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };
    juce::ComponentDragger dragger;
    TextInputDone done;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputDialog)
};
} // namespace qrel
