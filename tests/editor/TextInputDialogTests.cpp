/*
 * Tests the UTF-16 rules behind the text input dialog, then the dialog itself on the display.
 * utf16Length and limitToUtf16Units count and cut in UTF-16 code units. dialogLabelText returns
 * empty for labels over 256 units, and enteredText cuts answers to 510. The window tests open
 * dialogs with showTextInputDialog, find them through TextInputDialog::getTopmost, and answer them
 * by key presses or finish. Each dialog calls its TextInputDone callback once, with a cancel flag
 * and the text as UTF-8.
 */
#include "editor/TextInputDialog.h"
#include "tests/editor/PresetFixture.h"

namespace
{
const juce::String grin = juce::String::charToString (0x1f600); // two UTF-16 code units

TEST (TextInputRules, LengthsCountUtf16CodeUnits)
{
    EXPECT_EQ (qrel::utf16Length ({}), 0);
    EXPECT_EQ (qrel::utf16Length (juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f")), 4);
    EXPECT_EQ (qrel::utf16Length (grin + "a"), 3);

    // A surrogate pair is never cut in half.
    EXPECT_EQ (qrel::limitToUtf16Units ("ab" + grin, 3), "ab");
    EXPECT_EQ (qrel::limitToUtf16Units ("ab" + grin, 4), "ab" + grin);
    EXPECT_EQ (qrel::limitToUtf16Units ("abc", 0), "");
}

TEST (TextInputRules, LimitsOfLabelsInitialAndEnteredText)
{
    const auto repeated = [] (const char* s, int n) { return juce::String::repeatedString (s, n); };

    EXPECT_EQ (qrel::dialogLabelText (repeated ("x", 256).toStdString()), repeated ("x", 256));
    // Labels that are too long come back empty, not cut. 255 units plus the two-unit grin make 257
    // and fail the same way.
    EXPECT_EQ (qrel::dialogLabelText (repeated ("x", 257).toStdString()), "");
    EXPECT_EQ (qrel::dialogLabelText (repeated ("x", 255).toStdString() + grin.toStdString()), "");

    // 600 characters are cut to the 510 that an answer may hold.
    EXPECT_EQ (qrel::enteredText (repeated ("y", 600)), repeated ("y", 510).toStdString());

    // Non-ASCII text comes back byte for byte.
    const std::string utf8 = "Dr\xc3\xbcms\\\xe6\xbc\xa2\xf0\x9f\x98\x80";
    EXPECT_EQ (qrel::enteredText (juce::String::fromUTF8 (utf8.data(), (int) utf8.size())), utf8);
}

// The dialog on the virtual display, answered with the keys a user presses.
struct TextInputDialogWindow : ::testing::Test
{
    struct Answer
    {
        int calls = 0;
        int cancelled = -1;
        std::string text;
    };

    // The callback holds the Answer by reference and records how often, and with what, it was
    // called.
    static qrel::TextInputDone recorder (Answer& a)
    {
        return [&a] (int cancelled, std::string text) {
            ++a.calls;
            a.cancelled = cancelled;
            a.text = std::move (text);
        };
    }

    static void press (qrel::TextInputDialog& dialog, int keyCode)
    {
        auto* peer = dialog.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress (keyCode));
        // Pumping lets the dialog deliver its answer and close before the checks run.
        pumpMessages();
    }

    void TearDown() override
    {
        // Deletes every dialog still open, topmost first, until none is left.
        while (auto* d = qrel::TextInputDialog::getTopmost())
            delete d;
        pumpMessages();
    }
};

TEST_F (TextInputDialogWindow, ReturnConfirmsAndEscapeCancels)
{
    Answer confirmed, cancelled;
    const std::string initial (700, 'n');
    qrel::showTextInputDialog ("Add preset to menu.", "Name:", initial, nullptr, recorder (confirmed));
    auto* dialog = qrel::TextInputDialog::getTopmost();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isOnDesktop());
    // The field holds 511 of the 700 initial characters, while the answer below is cut to 510.
    EXPECT_EQ (dialog->getField().getText().length(), 511);

    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (confirmed.calls, 1);
    EXPECT_EQ (confirmed.cancelled, 0);
    EXPECT_EQ (confirmed.text, std::string (510, 'n'));
    EXPECT_EQ (qrel::TextInputDialog::getTopmost(), nullptr); // closed and deleted

    qrel::showTextInputDialog ("t", "p", "Keep", nullptr, recorder (cancelled));
    press (*qrel::TextInputDialog::getTopmost(), juce::KeyPress::escapeKey);
    EXPECT_EQ (cancelled.calls, 1);
    EXPECT_EQ (cancelled.cancelled, 1);
    // A cancel carries an empty text, whatever the field held.
    EXPECT_EQ (cancelled.text, "");
}

TEST_F (TextInputDialogWindow, EachDialogKeepsItsOwnTextAndAnswersOnce)
{
    Answer first, second;
    qrel::showTextInputDialog ("t", "p", "First", nullptr, recorder (first));
    auto* one = qrel::TextInputDialog::getTopmost();
    qrel::showTextInputDialog ("t", "p", "Second", nullptr, recorder (second));
    auto* two = qrel::TextInputDialog::getTopmost();
    ASSERT_NE (one, two);

    one->getField().setText (juce::String::fromUTF8 ("Dr\xc3\xbcms\\Kick"));
    two->getField().setText ("Pads\\Warm");
    // Finishing in reverse order of opening checks that each callback gets its own dialog's field.
    two->finish (1);
    one->finish (1);
    pumpMessages();

    EXPECT_EQ (first.text, "Dr\xc3\xbcms\\Kick");
    EXPECT_EQ (second.text, "Pads\\Warm");
    EXPECT_EQ (first.calls + second.calls, 2);

    // Deleted unanswered (its owner closed): one cancel, no more.
    Answer dropped;
    qrel::showTextInputDialog ("t", "p", "x", nullptr, recorder (dropped));
    delete qrel::TextInputDialog::getTopmost();
    pumpMessages();
    EXPECT_EQ (dropped.calls, 1);
    EXPECT_EQ (dropped.cancelled, 1);
}

TEST_F (TextInputDialogWindow, OpensCentredOnItsParent)
{
    juce::Component parent;
    parent.setBounds (100, 120, 500, 400);
    parent.addToDesktop (0);
    parent.setVisible (true);

    Answer answer;
    qrel::showTextInputDialog ("t", "p", "", &parent, recorder (answer));
    auto* dialog = qrel::TextInputDialog::getTopmost();
    ASSERT_NE (dialog, nullptr);
    EXPECT_NEAR (dialog->getScreenBounds().getCentreX(), parent.getScreenBounds().getCentreX(), 2);
    EXPECT_NEAR (dialog->getScreenBounds().getCentreY(), parent.getScreenBounds().getCentreY(), 2);

    // Confirming an untouched empty field is an answer, not a cancel.
    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (answer.cancelled, 0);
    EXPECT_EQ (answer.text, "");
}
} // namespace
