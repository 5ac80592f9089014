/*
 * Checks that ToggleBinding keeps a button in step with a boolean property of a ValueTree,
 * inverted when asked. A click is written back as a bool in one undo step. Tree changes made on
 * the message thread reach the button at once. Changes from another thread reach it only when the
 * message loop runs, and are dropped if the binding is destroyed first. An onClick handler takes
 * the place of the write.
 */
#include "editor/ToggleBinding.h"

#include "tests/host/TestHost.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

using qrel::ToggleBinding;
using brivane::test::pumpUntil;

namespace
{
const juce::Identifier on { "on" };
}

TEST (ToggleBinding, FollowsThePropertyAndAClickWritesTheNewStateAsOneUndoStep)
{
    for (const bool inverted : { false, true })
    {
        SCOPED_TRACE (inverted ? "inverted" : "plain");
        juce::UndoManager undo;
        juce::ValueTree tree ("params");
        tree.setProperty (on, true, nullptr);
        juce::ToggleButton button;
        ToggleBinding binding (button, tree, on, &undo, inverted);
        int changes = 0;
        binding.onChange = [&] { ++changes; };
        // The initial update sets the button and counts as the first onChange, hence a count of 2
        // after the next change.
        binding.sendInitialUpdate();
        EXPECT_EQ (button.getToggleState(), ! inverted);

        tree.setProperty (on, false, nullptr);
        // Checked without pumping, because a change on the message thread reaches the button
        // synchronously.
        EXPECT_EQ (button.getToggleState(), inverted);
        EXPECT_EQ (changes, 2);
        EXPECT_FALSE (undo.canUndo()) << "following writes nothing back";

        undo.beginNewTransaction();
        button.triggerClick();
        // The click's write is asynchronous, so the test pumps until the tree turns true.
        ASSERT_TRUE (pumpUntil ([&] { return (bool) tree[on]; }));
        EXPECT_EQ (button.getToggleState(), ! inverted);
        EXPECT_TRUE (tree[on].isBool());

        undo.undo();
        EXPECT_FALSE ((bool) tree[on]);
        EXPECT_EQ (button.getToggleState(), inverted);
    }
}

TEST (ToggleBinding, OnClickReplacesTheWriteAndOtherThreadsReachTheButtonOnTheMessageThread)
{
    juce::ValueTree tree ("params");
    juce::TextButton button; // a click does not toggle it
    auto binding = std::make_unique<ToggleBinding> (button, tree, on, nullptr);
    int clicks = 0;
    binding->onClick = [&] { ++clicks; };
    binding->sendInitialUpdate();

    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 1; }));
    EXPECT_FALSE (tree.hasProperty (on));

    bool followedOnMessageThread = false;
    binding->onChange = [&] { followedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread(); };
    std::thread ([&] { tree.setProperty (on, true, nullptr); }).join();
    // The other thread's change has only been posted, so the button has not moved yet.
    EXPECT_FALSE (button.getToggleState());
    ASSERT_TRUE (pumpUntil ([&] { return button.getToggleState(); }));
    EXPECT_TRUE (followedOnMessageThread);

    // Posted, then the binding goes before the message loop runs.
    std::thread ([&] { tree.setProperty (on, false, nullptr); }).join();
    binding.reset();
    // The condition is never true, so this waits out the full timeout; the button must still be
    // on.
    pumpUntil ([] { return false; }, 100);
    EXPECT_TRUE (button.getToggleState());
}
