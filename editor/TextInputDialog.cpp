#include "editor/TextInputDialog.h"

namespace qrel
{
namespace
{
// Dialogs on screen, oldest first.
juce::Array<TextInputDialog*>& openDialogs()
{
    static juce::Array<TextInputDialog*> dialogs;
    return dialogs;
}

const char* const fieldName = "text";
} // namespace

int utf16Length (const juce::String& text)
{
    int units = 0;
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
    return utf16Length (text) <= maxDialogLabelUnits ? text : juce::String();
}

std::string enteredText (const juce::String& fieldText)
{
    return limitToUtf16Units (fieldText, maxEnteredTextUnits).toStdString();
}

TextInputDialog::TextInputDialog (const std::string& title, const std::string& prompt, const std::string& initialText,
                                  juce::Component* parent, TextInputDone doneCallback)
    : juce::AlertWindow (dialogLabelText (title), dialogLabelText (prompt), juce::MessageBoxIconType::NoIcon, parent),
      done (std::move (doneCallback))
{
    const auto initial = juce::String::fromUTF8 (initialText.data(), (int) initialText.size());
    addTextEditor (fieldName, limitToUtf16Units (initial, maxInitialTextUnits));
    addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    openDialogs().add (this);
}

TextInputDialog::~TextInputDialog()
{
    openDialogs().removeFirstMatchingValue (this);
    // Closed without an answer (its owner went away): still answer once.
    answer (0);
}

juce::TextEditor& TextInputDialog::getField()
{
    return *getTextEditor (fieldName);
}

void TextInputDialog::finish (int result)
{
    answer (result);
    exitModalState (result);
}

void TextInputDialog::answer (int result)
{
    if (! done)
        return;
    auto callback = std::move (done);
    done = nullptr;
    if (result == 1)
        callback (0, enteredText (getField().getText()));
    else
        callback (1, {});
}

TextInputDialog* TextInputDialog::getTopmost()
{
    return openDialogs().getLast();
}

void showTextInputDialog (const std::string& title, const std::string& prompt, const std::string& initialText,
                          juce::Component* parent, TextInputDone done)
{
    auto* dialog = new TextInputDialog (title, prompt, initialText, parent, std::move (done));
    dialog->setAlwaysOnTop (true);
    juce::Component::SafePointer<TextInputDialog> safe (dialog);
    // The buttons and keys end the modal state; the answer is read before the
    // window is deleted.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe] (int result) {
                                 if (safe != nullptr)
                                     safe->finish (result);
                             }),
                             true);
    dialog->getField().grabKeyboardFocus();
}
} // namespace qrel
