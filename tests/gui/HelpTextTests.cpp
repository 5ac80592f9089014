#include "gui/HelpTexts.h"

#include <gtest/gtest.h>

// The undo and redo help names the shortcuts the window answers (tested
// with keys in MainWindowTests), with the platform's modifier key.
TEST (HelpTexts, UndoAndRedoHelpNameTheShortcutsTheWindowAnswers)
{
    EXPECT_EQ (modifierKeyName, "Ctrl");
    EXPECT_TRUE (helpUndo.contains ("Ctrl-Z")) << helpUndo;
    EXPECT_TRUE (helpRedo.contains ("Shift-Ctrl-Z")) << helpRedo;
    EXPECT_TRUE (helpRedo.contains ("Ctrl-Y")) << helpRedo;
}
