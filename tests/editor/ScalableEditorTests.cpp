/*
 * Checks that the scalable plugin editor wraps one BrivaneGUI window and sizes itself from the
 * guiscaleinst percentage in the processor's parameter tree. It applies the same factor as a
 * transform on the inner window, whose own bounds stay 500 x 400. Each change is made by setting
 * the property and is read back at once from the editor's size, its scale member and the inner
 * transform. Host resizes, hosts that need pinned limits and replacing the inner window are
 * checked against the same rule.
 */
#include "gui/BrivaneGUI.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
using ScalableEditor = WithProcessor;

TEST_F (ScalableEditor, OpensAtTheInstanceScaleAndFollowsIt)
{
    auto editor = openEditor();
    ASSERT_NE (dynamic_cast<BrivaneGUI*> (editor->getInnerEditor()), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), 1) << "the product window is the only child";
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 625, 500)) << "125 % by default";

    // Expected sizes are 500 x 400 times percent / 100, so 90 gives 450 x 360 and 33 gives 165 x
    // 132. The values 0, 10, 1000, a string and a void var all fall back to a scale of 1.
    const struct { juce::var percent; int w, h; float scale; } cases[] = {
        { 90, 450, 360, 0.9f },   { 200, 1000, 800, 2.0f }, { 125, 625, 500, 1.25f },
        { 0, 500, 400, 1.0f },    { 10, 500, 400, 1.0f },   { 1000, 500, 400, 1.0f },
        { "x", 500, 400, 1.0f },  { 33, 165, 132, 0.33f },  { juce::var(), 500, 400, 1.0f },
    };
    for (const auto& c : cases)
    {
        params().setProperty (qrel::id::guiscaleinst, c.percent, nullptr);
        EXPECT_EQ (editor->getWidth(), c.w) << c.percent.toString();
        EXPECT_EQ (editor->getHeight(), c.h) << c.percent.toString();
        EXPECT_FLOAT_EQ (editor->scale, c.scale) << c.percent.toString();
        EXPECT_EQ (editor->getInnerEditor()->getBounds(), juce::Rectangle<int> (0, 0, 500, 400)) << "the layout never changes";
        // mat00 is the horizontal factor of the inner window's transform. It carries the whole
        // scale, since the inner bounds never change.
        EXPECT_NEAR (editor->getInnerEditor()->getTransform().mat00, c.scale, 1e-3);
    }
}

TEST_F (ScalableEditor, SameScaleAgainDoesNotResize)
{
    auto editor = openEditor();
    struct Counter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++count; }
        int count = 0;
    } counter;
    editor->addComponentListener (&counter);

    // The editor opens at 125, so a double 125.0 is the same scale and must not resize. Only the
    // change to 100 resizes, and 1000 falls back to 1, where the editor already is, so the
    // listener counts one resize.
    params().setProperty (qrel::id::guiscaleinst, 125.0, nullptr); // same percentage, other type
    params().setProperty (qrel::id::guiscaleinst, 100, nullptr);
    params().setProperty (qrel::id::guiscaleinst, 1000, nullptr); // falls back to 1: already there
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (editor->getWidth(), 500);
    editor->removeComponentListener (&counter);
}

TEST_F (ScalableEditor, HostResizeToAnotherAspectScalesByTheLargerRatio)
{
    auto editor = openEditor();
    // 700 / 500 = 1.4 beats 400 / 400 = 1.0. Below, 600 / 400 = 1.5 beats 500 / 500 = 1.0.
    editor->setSize (700, 400);
    EXPECT_NEAR (editor->getInnerEditor()->getTransform().mat00, 1.4f, 1e-5);
    editor->setSize (500, 600);
    EXPECT_NEAR (editor->getInnerEditor()->getTransform().mat11, 1.5f, 1e-5);
}

TEST_F (ScalableEditor, PinnedSizeHostsGetLimitsEqualToTheScaledSize)
{
    for (const bool pinned : { false, true })
    {
        // The hook is swapped only around openEditor and restored straight after, before any
        // assertion can leave the loop.
        auto saved = qrel::ScalablePluginEditor::hostNeedsPinnedSize;
        qrel::ScalablePluginEditor::hostNeedsPinnedSize = [pinned] (int) { return pinned; };
        auto editor = openEditor();
        qrel::ScalablePluginEditor::hostNeedsPinnedSize = saved;

        EXPECT_EQ (editor->isResizable(), pinned);
        params().setProperty (qrel::id::guiscaleinst, 200, nullptr);
        if (pinned)
        {
            auto* limits = editor->getConstrainer();
            ASSERT_NE (limits, nullptr);
            // At 200 % the scaled size is 1000 x 800, and the minimum and maximum are both pinned
            // to it.
            EXPECT_EQ (limits->getMinimumWidth(), 1000);
            EXPECT_EQ (limits->getMaximumWidth(), 1000);
            EXPECT_EQ (limits->getMinimumHeight(), 800);
            EXPECT_EQ (limits->getMaximumHeight(), 800);
            EXPECT_FALSE (editor->resizableCorner != nullptr) << "no corner resizer";
        }
    }
    EXPECT_FALSE (qrel::ScalablePluginEditor::hostNeedsPinnedSize (juce::PluginHostType::UnknownHost));
}

TEST_F (ScalableEditor, ReplacedWindowKeepsTheScale)
{
    params().setProperty (qrel::id::guiscaleinst, 90, nullptr);
    auto editor = openEditor();
    editor->replaceInnerEditor (std::make_unique<BrivaneGUI> (processor.get()));
    EXPECT_EQ (editor->getNumChildComponents(), 1);
    EXPECT_EQ (editor->getWidth(), 450);
    EXPECT_NEAR (editor->getInnerEditor()->getTransform().mat00, 0.9f, 1e-5);
    // One open editor means the replaced window took itself out of the count when it went.
    EXPECT_EQ (editorsOpen(), 1) << "the old window counted itself out";
}
} // namespace
