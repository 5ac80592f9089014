/*
 * Tests an action that sets several properties on value trees as one undoable step, run through a
 * juce UndoManager. The fixture seeds three band properties on a "params" tree, attaches a
 * listener that logs each change as "name=value", and starts a transaction so each test's actions
 * fall in one step. perform builds an action from a list of changes, on params or on a given tree,
 * and hands it to the undo manager. The tests check merging, undo order, notifications and an
 * action used without a manager.
 */
#include "gui/ValueTreeSetMultiPropertyUndoableAction.h"

#include <gtest/gtest.h>

using qrel::ValueTreeSetMultiPropertyUndoableAction;

namespace
{
const juce::Identifier freq { "band2freq" }, gain { "band2gain" }, bw { "band2bw" };

struct Log : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
    {
        // The value is read after the change, so the log shows what each undo step restored and in
        // what order.
        entries.add (p + "=" + t.getProperty (p).toString());
    }
    juce::StringArray entries;
};

struct UndoAction : ::testing::Test
{
    juce::ValueTree params { "params" };
    juce::UndoManager undo;
    Log log;

    void SetUp() override
    {
        params.setProperty (freq, 100.0, nullptr);
        params.setProperty (gain, 0.0, nullptr);
        params.setProperty (bw, 1.0, nullptr);
        // Added after seeding, so the initial values never reach the log.
        params.addListener (&log);
        // Every action a test performs lands in this one transaction, so one undo reverts all of
        // them together.
        undo.beginNewTransaction();
    }

    // The default tree is invalid and means params; a valid tree sends every change to that node
    // instead.
    void perform (std::initializer_list<std::pair<juce::Identifier, juce::var>> changes, juce::ValueTree tree = {})
    {
        auto* action = new ValueTreeSetMultiPropertyUndoableAction();
        for (const auto& [id, value] : changes)
            action->addPropertyChange (tree.isValid() ? tree : params, id, value);
        undo.perform (action);
    }
};

TEST_F (UndoAction, SuccessiveActionsOnTheSamePropertiesMergeIntoOneStep)
{
    perform ({ { freq, 110.0 }, { gain, 2.0 } });
    perform ({ { freq, 120.0 }, { gain, 3.0 } });
    // The second action merges into the first: undo returns to the seeded 100 and 0, redo to the
    // latest 120 and 3.
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((double) params[freq], 100.0);
    EXPECT_EQ ((double) params[gain], 0.0);
    EXPECT_FALSE (undo.canUndo());

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ ((double) params[freq], 120.0);
    EXPECT_EQ ((double) params[gain], 3.0);
}

TEST_F (UndoAction, OtherOrderOtherNodeOrOtherCountDoNotMerge)
{
    juce::ValueTree equalButOther = params.createCopy();
    perform ({ { freq, 110.0 }, { bw, 2.0 } });
    perform ({ { bw, 3.0 }, { freq, 120.0 } });                     // order differs
    perform ({ { bw, 3.0 }, { freq, 130.0 } }, equalButOther);       // an equal tree, not the same node
    perform ({ { bw, 4.0 } });                                       // count differs
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 4);

    // Cleared so only the undo shows. The action on the copy notifies nobody, since the listener
    // is on params: bw 4 goes back to 3, then 120 goes back to 110 and 3 to 2, then 2 to 1 and 110
    // to 100.
    log.entries.clear();
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((double) params[freq], 100.0);
    EXPECT_EQ ((double) params[bw], 1.0);
    // Each action undoes its changes last to first; the step undoes its actions newest first.
    EXPECT_EQ (log.entries.joinIntoString (" "), "band2bw=3.0 band2freq=110.0 band2bw=2.0 band2bw=1.0 band2freq=100.0");
}

TEST_F (UndoAction, UnchangedValuesNotifyNobodyAndNewPropertiesStayPresentAfterUndo)
{
    const juce::Identifier fresh { "fresh" };
    // Both values equal the seeded ones.
    perform ({ { freq, 100.0 }, { gain, 0.0 } });
    EXPECT_TRUE (log.entries.isEmpty());

    perform ({ { fresh, 5 } });
    // Undoing a property that did not exist leaves it present with a void value.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (params.hasProperty (fresh));
    EXPECT_TRUE (params[fresh].isVoid());
}

TEST_F (UndoAction, SizeAndInvalidTrees)
{
    // Used directly, with no UndoManager.
    ValueTreeSetMultiPropertyUndoableAction action;
    action.addPropertyChange (params, freq, 1.0);
    action.addPropertyChange (params, gain, 2.0);
    action.addPropertyChange (juce::ValueTree(), bw, 3.0);
    // The size expected for these three changes, the one on an invalid tree included.
    EXPECT_EQ (action.getSizeInUnits(), 216);
    action.perform();
    EXPECT_EQ ((double) params[freq], 1.0);
    action.undo();
    EXPECT_EQ ((double) params[freq], 100.0);
}
} // namespace
