/*
 * Implements a modal text-entry window and the UTF-16 length limits applied to its texts.
 * showTextInputDialog creates the window, which registers in a static list of open dialogs, and
 * makes it modal. OK, Return, Cancel, Escape and the close button all go through finish, which
 * calls answer and then leaves the modal state. answer calls the done callback at most once: 0
 * with the entered text on OK, 1 with an empty string otherwise. The destructor answers 1 if no
 * answer was given yet.
 */
#include "editor/TextInputDialog.h"

#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"

#include <cmath>

namespace qrel
{
namespace
{
// Dialogs on screen, oldest first.
juce::Array<TextInputDialog*>& openDialogs()
{
    // getTopmost reads the last entry, which is nullptr when no dialog is open.
    static juce::Array<TextInputDialog*> dialogs;
    return dialogs;
}

const char* const fieldName = "text";
} // namespace

int utf16Length (const juce::String& text)
{
    int units = 0;
    // A code point above 0xFFFF counts as two units, because UTF-16 stores it as a surrogate pair.
    // Example: "a" followed by an emoji is 3 units.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        units += *p > 0xffff ? 2 : 1;
    return units;
}

juce::String limitToUtf16Units (const juce::String& text, int maxUnits)
{
    int units = 0;
    auto p = text.getCharPointer();
    const auto start = p;
    while (! p.isEmpty())
    {
        const int next = *p > 0xffff ? 2 : 1;
        // Cutting stops before any character that would overflow, so a pair is never split.
        // Example: a limit of 2 on "a" plus an emoji gives "a".
        if (units + next > maxUnits)
            return juce::String (start, p);
        units += next;
        ++p;
    }
    return text;
}

juce::String dialogLabelText (const std::string& utf8)
{
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    // A label over the limit is dropped entirely rather than shortened.
    return utf16Length (text) <= maxDialogLabelUnits ? text : juce::String();
}

std::string enteredText (const juce::String& fieldText)
{
    return limitToUtf16Units (fieldText, maxEnteredTextUnits).toStdString();
}

namespace
{
// Layout at scale 1; the window is drawn at its parent's scale.
constexpr int dialogWidth = 380;
constexpr int margin = 16;
constexpr int titleTop = 14;
constexpr int titleHeight = 20;
constexpr int fieldHeight = 26;
constexpr int buttonWidth = 84;
constexpr int buttonHeight = 24;
constexpr int buttonGap = 8;

juce::Font titleFont() { return makeFont (16.0f, juce::Font::bold); }
juce::Font promptFont() { return makeFont (13.0f); }
} // namespace

TextInputDialog::TextInputDialog (const std::string& title, const std::string& prompt, const std::string& initialText,
                                  juce::Component* owner, TextInputDone doneCallback)
    : juce::TopLevelWindow (dialogLabelText (title), false),
      parent (owner),
      desktopScale (owner != nullptr ? juce::Component::getApproximateScaleFactorForComponent (owner) : 1.0f),
      titleText (dialogLabelText (title)),
      promptText (dialogLabelText (prompt)),
      field (fieldName),
      done (std::move (doneCallback))
{
    // A parent of no size would give no usable scale.
    if (! (desktopScale > 0.0f && std::isfinite (desktopScale)))
        desktopScale = 1.0f;

    const auto initial = juce::String::fromUTF8 (initialText.data(), (int) initialText.size());
    field.setFont (regularFont15());
    // The starting text is clipped to maxInitialTextUnits, counted in UTF-16 units.
    field.setText (limitToUtf16Units (initial, maxInitialTextUnits), false);
    field.setSelectAllWhenFocused (true);
    // Return and Escape reach the window, which answers.
    field.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (field);

    okButton.onClick = [this] { finish (1); };
    cancelButton.onClick = [this] { finish (0); };
    for (auto* b : { &okButton, &cancelButton })
    {
        // The buttons never take focus, so typing and Return and Escape stay with the field and
        // the window.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }

    // Colours from the parent's scheme; without one, the look-and-feel's own.
    const auto text = getColour (cid::dialogtext, {});
    if (! text.isTransparent())
    {
        const auto button = getColour (cid::dialogbuttonbg, {});
        const auto background = getColour (cid::dialogbg, {});
        field.setColour (juce::TextEditor::backgroundColourId, button);
        field.setColour (juce::TextEditor::textColourId, text);
        field.setColour (juce::TextEditor::highlightedTextColourId, background);
        field.setColour (juce::TextEditor::outlineColourId, text.withAlpha (0.25f));
        field.setColour (juce::CaretComponent::caretColourId, text);
        field.applyColourToAllText (text);
        cancelButton.setColour (juce::TextButton::buttonColourId, button);
        cancelButton.setColour (juce::TextButton::textColourOffId, text);
        cancelButton.setColour (juce::TextButton::textColourOnId, text);
        okButton.setColour (juce::TextButton::textColourOffId, background);
        okButton.setColour (juce::TextButton::textColourOnId, background);
    }
    // The default button stands out in the selection colour.
    if (const auto selection = getColour (cid::selectionmain, {}); ! selection.isTransparent())
        okButton.setColour (juce::TextButton::buttonColourId, selection);

    layOutPrompt (textColour());
    // Example: a prompt layout 31.2 px high gives 32 + 10 = 42, so the window is 14 + 20 + 8 + 42
    // + 26 + 16 + 24 + 16 = 166 px high. Without a prompt it is 124 px.
    const int promptHeight = promptText.isEmpty() ? 0 : (int) std::ceil (promptLayout.getHeight()) + 10;
    const int height = titleTop + titleHeight + 8 + promptHeight + fieldHeight + 16 + buttonHeight + margin;
    // With a null owner, centreAroundComponent centres the window on the screen instead.
    centreAroundComponent (owner, dialogWidth, height);
    addToDesktop (getDesktopWindowStyleFlags());

    openDialogs().add (this);
}

TextInputDialog::~TextInputDialog()
{
    // The dialog leaves the open list before it answers, so getTopmost no longer returns it.
    openDialogs().removeFirstMatchingValue (this);
    // Closed without an answer (its owner went away): still answer once.
    answer (0);
}

juce::Colour TextInputDialog::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const
{
    return getSchemeColour (parent.getComponent(), id, fallbackId);
}

float TextInputDialog::getDesktopScaleFactor() const
{
    // The owner's scale is combined with the global desktop scale.
    return desktopScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

int TextInputDialog::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

juce::Colour TextInputDialog::textColour() const
{
    const auto text = getColour (cid::dialogtext, {});
    return text.isTransparent() ? findColour (juce::AlertWindow::textColourId) : text;
}

juce::Colour TextInputDialog::backgroundColour() const
{
    // The background comes from the scheme only when the scheme also has a dialog text colour, so
    // text and background come from the same source.
    return getColour (cid::dialogtext, {}).isTransparent() ? findColour (juce::AlertWindow::backgroundColourId)
                                                           : getColour (cid::dialogbg, {});
}

void TextInputDialog::layOutPrompt (juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.append (promptText, promptFont(), colour);
    // The prompt wraps at 380 - 2 * 16 = 348 px.
    promptLayout.createLayout (s, (float) (dialogWidth - 2 * margin));
}

void TextInputDialog::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 380 x 124: the buttons sit at y 84 and the field at y 42, just below the title block (14
    // + 20 + 8). Cancel is at x 280 and OK at x 188.
    const int buttonsY = h - margin - buttonHeight;
    field.setBounds (margin, buttonsY - 16 - fieldHeight, w - 2 * margin, fieldHeight);
    cancelButton.setBounds (w - margin - buttonWidth, buttonsY, buttonWidth, buttonHeight);
    okButton.setBounds (cancelButton.getX() - buttonGap - buttonWidth, buttonsY, buttonWidth, buttonHeight);
}

void TextInputDialog::paint (juce::Graphics& g)
{
    const auto text = textColour();
    g.fillAll (backgroundColour());
    g.setColour (text.withAlpha (0.3f));
    g.drawRect (getLocalBounds());

    g.setColour (text);
    g.setFont (titleFont());
    g.drawText (titleText, margin, titleTop, getWidth() - 2 * margin, titleHeight, juce::Justification::centredLeft, true);
    promptLayout.draw (g, juce::Rectangle<float> ((float) margin, (float) (titleTop + titleHeight + 8),
                                                  (float) (getWidth() - 2 * margin), promptLayout.getHeight()));
}

bool TextInputDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        finish (1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        finish (0);
        return true;
    }
    return false;
}

void TextInputDialog::mouseDown (const juce::MouseEvent& e)
{
    // Dragging anywhere on the window background moves the window.
    dragger.startDraggingComponent (this, e);
}

void TextInputDialog::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

void TextInputDialog::userTriedToCloseWindow()
{
    finish (0);
}

void TextInputDialog::finish (int result)
{
    // The answer is given first. The modal callback calls finish again later, but by then answer
    // finds done empty and does nothing.
    answer (result);
    exitModalState (result);
}

void TextInputDialog::answer (int result)
{
    if (! done)
        return;
    // The callback is moved out and done is cleared before the call, so a call to answer from
    // inside the callback does nothing.
    auto callback = std::move (done);
    done = nullptr;
    // The callback's first argument inverts the modal result: 0 means OK.
    if (result == 1)
        callback (0, enteredText (field.getText()));
    else
        callback (1, {});
}

TextInputDialog* TextInputDialog::getTopmost()
{
    return openDialogs().getLast();
}

TextInputDialog* showTextInputDialog (const std::string& title, const std::string& prompt,
                                      const std::string& initialText, juce::Component* parent, TextInputDone done)
{
    auto* dialog = new TextInputDialog (title, prompt, initialText, parent, std::move (done));
    dialog->setAlwaysOnTop (true);
    dialog->setVisible (true);
    juce::Component::SafePointer<TextInputDialog> safe (dialog);
    // The buttons and keys end the modal state; the answer is read before the
    // window is deleted.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe] (int result) {
                                 if (safe != nullptr)
                                     safe->finish (result);
                             }),
                             true);
    // The field selects all its text when it gains focus, so typing replaces the starting text.
    dialog->getField().grabKeyboardFocus();
    // The returned pointer is not owned by the caller; the window deletes itself when the modal
    // state ends.
    return dialog;
}
} // namespace qrel
