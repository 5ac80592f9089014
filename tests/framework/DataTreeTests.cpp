/*
 * Exercises qrel::DataTree, which listens to one juce::ValueTree node and dispatches to a general
 * onPropertyChanged hook, to child added and removed hooks, and to callbacks for single
 * properties. setPropertyCallback replaces the callback for a property, while addPropertyCallback
 * also calls it at once with the current value. The tests check several things: the hook runs
 * before the property callback; changes in child nodes reach only the hook; setTree moves the
 * registration without calls; assignment takes the other object's node and undo manager; and
 * changes made on other threads can be posted to the message thread.
 */
#include "framework/DataTree.h"

#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using qrel::DataTree;

namespace
{
const juce::Identifier gain { "gain" }, freq { "freq" };

// A DataTree that logs every dispatch in order.
struct LoggedTree
{
    // The hooks capture this, so the log they fill belongs to this object; a copy of LoggedTree
    // would still log into the original.
    LoggedTree()
    {
        dt.onPropertyChanged = [this] (juce::ValueTree& t, juce::Identifier p) { log.add ("hook " + t.getType() + "." + p); };
        dt.onChildAdded = [this] (juce::ValueTree& parent, juce::ValueTree& c) { log.add ("added " + c.getType() + " to " + parent.getType()); };
        dt.onChildRemoved = [this] (juce::ValueTree&, juce::ValueTree& c, int i) { log.add ("removed " + c.getType() + " at " + juce::String (i)); };
    }

    void watch (const juce::Identifier& id)
    {
        // A removed property reaches the callback as a void var and is logged as "void".
        dt.setPropertyCallback (id, [this, id] (const juce::var& v) { log.add (id + "=" + (v.isVoid() ? "void" : v.toString())); });
    }

    DataTree dt;
    juce::StringArray log;
};
} // namespace

TEST (DataTree, DispatchesHookBeforePropertyCallbackOnlyForItsOwnNode)
{
    juce::ValueTree params ("params"), band ("band");
    params.appendChild (band, nullptr);

    LoggedTree t;
    t.dt.setTree (params, nullptr); // default-constructed, then given a node
    t.watch (gain);

    // The property is set, then changed on the child, then removed, and then a child is added to
    // the child and taken away again.
    params.setProperty (gain, 3, nullptr);
    band.setProperty (gain, 4, nullptr); // child: hook only
    params.removeProperty (gain, nullptr);
    band.appendChild (juce::ValueTree ("x"), nullptr);
    band.removeChild (0, nullptr);

    // Only the bound node's gain reaches the property callback; the child's change shows only as a
    // hook line.
    EXPECT_EQ (t.log, juce::StringArray ({ "hook params.gain", "gain=3",
                                           "hook band.gain",
                                           "hook params.gain", "gain=void",
                                           "added x to band", "removed x at 0" }));
}

TEST (DataTree, AddPropertyCallbackCallsAtOnceAndReplaces)
{
    juce::ValueTree params ("params");
    params.setProperty (gain, 1.5, nullptr);
    DataTree dt (params, nullptr);

    juce::StringArray log;
    // freq is not yet set, so the immediate call gets a void var; gain's immediate call gets the
    // 1.5 already stored.
    dt.addPropertyCallback (freq, [&] (const juce::var& v) { log.add ("first " + (v.isVoid() ? juce::String ("void") : v.toString())); });
    dt.addPropertyCallback (gain, [&] (const juce::var& v) { log.add ("gain " + v.toString()); });
    params.setProperty (freq, 440, nullptr);
    // Replaces the first callback, so 880 reaches only this one.
    dt.setPropertyCallback (freq, [&] (const juce::var& v) { log.add ("second " + v.toString()); });
    params.setProperty (freq, 880, nullptr);
    // The empty callback replaces the second one and is not called, and the first does not come
    // back, so 100 leaves no log line.
    dt.setPropertyCallback (freq, {}); // an empty callback is skipped
    params.setProperty (freq, 100, nullptr);

    EXPECT_EQ (log, juce::StringArray ({ "first void", "gain 1.5", "first 440", "second 880" }));
}

TEST (DataTree, RetargetingMovesTheRegistrationWithoutCalls)
{
    juce::ValueTree a ("a"), b ("b");
    juce::UndoManager um;
    LoggedTree t;
    t.watch (gain);
    t.dt.setTree (a, nullptr);
    // Moving to b with an undo manager drops the registration on a; the log stays empty because
    // retargeting calls nothing.
    t.dt.setTree (b, &um);
    t.dt.setTree (b, &um); // no second registration
    EXPECT_TRUE (t.log.isEmpty());

    a.setProperty (gain, 1, nullptr);
    // Only b's change is logged, once, so the repeated setTree added no second registration.
    b.setProperty (gain, 2, nullptr);
    EXPECT_EQ (t.log, juce::StringArray ({ "hook b.gain", "gain=2" }));
    EXPECT_EQ (t.dt.undoManager, &um);

    // Assignment takes node and undo manager, keeps this object's callbacks.
    LoggedTree other;
    other.dt.setTree (a, nullptr);
    t.log.clear();
    // Takes other's node a and its null undo manager; t keeps its own hooks and callbacks, so a's
    // change now logs into t.log and b's no longer does.
    t.dt = other.dt;
    EXPECT_EQ (t.dt.undoManager, nullptr);
    a.setProperty (gain, 5, nullptr);
    b.setProperty (gain, 6, nullptr);
    EXPECT_EQ (t.log, juce::StringArray ({ "hook a.gain", "gain=5" }));
}

TEST (DataTree, EmptyCallbackAddedIsStoredButNeverCalled)
{
    juce::ValueTree params ("params");
    DataTree dt (params, nullptr);
    // Calling an empty std::function would throw, so the dispatcher must skip it.
    EXPECT_NO_THROW (dt.addPropertyCallback (gain, {}));
    EXPECT_NO_THROW (params.setProperty (gain, 2, nullptr));
}

TEST (DataTree, ChangesFromOtherThreadsArriveOnTheMessageThreadWhenAsked)
{
    juce::ValueTree params ("params");
    auto dt = std::make_unique<DataTree> (params, nullptr);
    dt->setDeliverOnMessageThread (true);

    struct Call { bool onMessageThread; juce::String value; };
    std::vector<Call> calls;
    juce::StringArray hooks;
    dt->onPropertyChanged = [&] (juce::ValueTree&, juce::Identifier p) { hooks.add (p.toString()); };
    dt->setPropertyCallback (gain, [&] (const juce::var& v)
    {
        calls.push_back ({ juce::MessageManager::existsAndIsCurrentThread(), v.toString() });
    });

    params.setProperty (gain, 1, nullptr); // the message thread: at once
    ASSERT_EQ (calls.size(), 1u);

    // Two writes from another thread; with delivery on the message thread nothing runs there, and
    // both arrive as posted calls once messages are pumped.
    std::thread ([&] { params.setProperty (gain, 2, nullptr); params.setProperty (gain, 3, nullptr); }).join();
    EXPECT_EQ (calls.size(), 1u) << "nothing ran on the writer's thread";
    brivane::test::pumpMessages (20);
    ASSERT_EQ (calls.size(), 3u);
    for (const auto& c : calls)
        EXPECT_TRUE (c.onMessageThread);
    EXPECT_EQ (calls[2].value, "3") << "the value the property has on arrival";
    // The hook is posted the same way, once per write.
    EXPECT_EQ (hooks.size(), 3);

    // Posted, then the object goes before the message loop runs.
    std::thread ([&] { params.setProperty (gain, 4, nullptr); }).join();
    // The object goes while a call is still posted; the count stays at 3, so the posted call does
    // not reach the destroyed object.
    dt.reset();
    brivane::test::pumpMessages (20);
    EXPECT_EQ (calls.size(), 3u);

    // By default the writer's thread runs the callback itself.
    DataTree plain (params, nullptr);
    // Atomic because the writer's thread stores it and the test thread reads it.
    std::atomic<bool> ranOnWriter { false };
    plain.setPropertyCallback (gain, [&] (const juce::var&) { ranOnWriter = ! juce::MessageManager::existsAndIsCurrentThread(); });
    std::thread ([&] { params.setProperty (gain, 5, nullptr); }).join();
    EXPECT_TRUE (ranOnWriter.load());
}
