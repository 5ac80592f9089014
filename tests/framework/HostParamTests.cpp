/*
 * Tests how TestProcessor's host-facing slots map a bound ValueTree property to the host. Names
 * are cut to the host's length limit. Normalised values, texts and stored tree values are clamped
 * into range, and non-finite input falls back to the default. Host writes are queued and reach the
 * tree only at tick(), once, with no echo to the host. Tree changes reach the host inside one
 * gesture that closes after some quiet ticks. Writes pushed from another thread are handed to the
 * message loop and dropped if the processor dies first.
 */
#include "TestProcessor.h"
#include "../host/TestHost.h"

#include "framework/ParameterRangeKinds.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brivane::test;

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float qinf = std::numeric_limits<float>::infinity();

// Number of changes of one property, as any other listener sees them.
struct PropertyCounter : juce::ValueTree::Listener
{
    // Listens for exactly as long as the counter lives; the destructor detaches it, so the tree
    // never calls back into a destroyed listener.
    PropertyCounter (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
    ~PropertyCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
    {
        // A ValueTree listener also hears about changes in child trees, so only the watched tree
        // and property are counted.
        if (t == tree && p == property)
            ++count;
    }
    juce::ValueTree tree;
    juce::Identifier property;
    int count = 0;
};
} // namespace

TEST (HostParam, NamesFollowTheHostsLengthLimit)
{
    TestProcessor p;
    // Binds slot 3 to the gain property with full name "Drive 12" and short name "drv12".
    p.attachHostParameter (p.params, TestProcessor::gain, &p.gainRange, "Drive 12", "drv12", 3);
    auto* slot = p.hostParams[3];

    struct Case { int limit; const char* name; };
    // The full name is used when it fits or when the limit is 0 (8 and 9 fit "Drive 12").
    // Otherwise the short name is used, cut to the limit: 7 fits "drv12" whole, and 4 gives
    // "drv1".
    for (const auto& c : { Case { 4, "drv1" }, Case { 8, "Drive 12" }, Case { 9, "Drive 12" },
                           Case { 0, "Drive 12" }, Case { 7, "drv12" } })
        EXPECT_EQ (slot->getName (c.limit), c.name) << c.limit;

    // An empty short name falls back to the full name.
    EXPECT_EQ (p.hostParams[2]->getName (2), "Mi");
    // The fallback is held in shortName itself, so getName (2) cuts "Mix" to "Mi".
    EXPECT_EQ (p.hostParams[2]->shortName, "Mix");
}

TEST (HostParam, UnboundSlotIgnoresHostValues)
{
    TestProcessor p;
    // Slot 7 has no bound property, so it reports only its placeholder name.
    auto* slot = p.hostParams[7];
    slot->setValue (0.8f);
    EXPECT_EQ (slot->get(), 0.0f);
    EXPECT_EQ (slot->getName (0), "reserve7");
    p.tick();
    // A tick writes nothing for an unbound slot, so no property appears.
    EXPECT_FALSE (p.params.hasProperty ("reserve7"));
}

TEST (HostParam, ValuesFromHostTextAndTreeAreBounded)
{
    // Slot 1: gain, -10..10, default 2 (normalised 0.6).
    TestProcessor p;
    auto* slot = p.hostParams[1];
    // (2 - -10) / 20 = 0.6.
    ASSERT_FLOAT_EQ (slot->getDefaultValue(), 0.6f);

    struct HostCase { float normalised; float plain; };
    // 0.75 gives -10 + 0.75 * 20 = 5. NaN and infinity fall back to the default 2. 1.5 and -0.5
    // clamp to the ends 10 and -10.
    for (const auto& c : { HostCase { 0.75f, 5.0f }, HostCase { qnan, 2.0f }, HostCase { qinf, 2.0f },
                           HostCase { 1.5f, 10.0f }, HostCase { -0.5f, -10.0f } })
    {
        slot->setValue (c.normalised);
        EXPECT_FLOAT_EQ (slot->get(), c.plain) << c.normalised;
    }

    struct TextCase { const char* text; float normalised; };
    // Parsed text is clamped too: "1e9" gives 1 and "-400" gives 0. Non-finite text gives the
    // default's 0.6.
    for (const auto& c : { TextCase { "5", 0.75f }, TextCase { "1e9", 1.0f }, TextCase { "-400", 0.0f },
                           TextCase { "nan", 0.6f }, TextCase { "-inf", 0.6f } })
        EXPECT_FLOAT_EQ (slot->getValueForText (c.text), c.normalised) << c.text;

    struct TreeCase { juce::var stored; float plain; };
    // A stored double is clamped (1e30 to 10), a non-finite one reads as the default 2, and the
    // string "-7" is converted to a number.
    for (const auto& c : { TreeCase { 4.0, 4.0f }, TreeCase { (double) qnan, 2.0f }, TreeCase { 1e30, 10.0f },
                           TreeCase { -(double) qinf, 2.0f }, TreeCase { "-7", -7.0f } })
    {
        p.params.setProperty (TestProcessor::gain, c.stored, nullptr);
        EXPECT_FLOAT_EQ (slot->get(), c.plain) << c.stored.toString();
        // The normalised value stays in 0..1 whatever the tree holds.
        EXPECT_GE (slot->getValue(), 0.0f);
        EXPECT_LE (slot->getValue(), 1.0f);
    }
}

TEST (HostParam, RangeQueriesAndDefaults)
{
    TestProcessor p;
    qrel::ParameterRangeOnOff onOff;
    qrel::ParameterRangeInt steps ({ 1, 16 }, "");
    p.params.setProperty ("sw", 1, nullptr);
    p.params.setProperty ("n", 40, nullptr); // above its range: the default is clamped
    auto* sw = p.attachHostParameter (p.params, "sw", &onOff, "Switch", "sw", 3);
    auto* n = p.attachHostParameter (p.params, "n", &steps, "Count", "n", 4);

    EXPECT_TRUE (sw->isBoolean());
    EXPECT_TRUE (sw->isDiscrete());
    // An on/off range reports two steps and counts as boolean.
    EXPECT_EQ (sw->getNumSteps(), 2);
    EXPECT_FALSE (n->isBoolean());
    EXPECT_EQ (n->getNumSteps(), 16);
    // The stored 40 is clamped to 16, the top of 1..16, so the default normalises to 1.
    EXPECT_EQ (n->getDefaultValue(), 1.0f);
    // The continuous gain range reports the largest int as its step count.
    EXPECT_EQ (p.hostParams[1]->getNumSteps(), 0x7fffffff);
    EXPECT_EQ (p.hostParams[1]->getLabel(), "dB");
    // 0.7625 maps to -10 + 0.7625 * 20 = 5.25. A length limit of 2 cuts the text to "5.".
    EXPECT_EQ (p.hostParams[1]->getText (0.7625f, 0), "5.25");
    EXPECT_EQ (p.hostParams[1]->getText (0.7625f, 2), "5.");
    EXPECT_EQ (p.hostParams[1]->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_TRUE (p.hostParams[1]->isMetaParameter());
}

TEST (HostParam, FrequencyTextCarriesItsUnitAndReadsBack)
{
    TestProcessor p;
    qrel::ParameterRangeFrequency freq ({ 20.0f, 20000.0f }, "Hz");
    p.params.setProperty ("f", 1000.0, nullptr);
    auto* slot = p.attachHostParameter (p.params, "f", &freq, "Freq", "f", 3);

    // The label is empty because the text carries the unit itself, which can switch between Hz and
    // kHz.
    EXPECT_EQ (slot->getLabel(), "");
    struct Case { float hz; const char* text; };
    for (const auto& c : { Case { 1500.0f, "1.5 kHz" }, Case { 440.0f, "440 Hz" }, Case { 20.0f, "20 Hz" },
                           Case { 12000.0f, "12 kHz" } })
    {
        // Each case checks both the text and the round trip text to normalised to Hz, within 1e-4
        // relative.
        const auto n = freq.convertTo0to1 (c.hz);
        EXPECT_EQ (slot->getText (n, 0), c.text);
        const auto back = freq.convertFrom0to1 (slot->getValueForText (slot->getText (n, 0)));
        EXPECT_NEAR (back, c.hz, c.hz * 1e-4) << c.text;
    }

    // A host may ask for the text of any normalised value: outside 0..1 it is
    // that of the nearest end (NaN reads as the bottom).
    struct OutOfRange { float normalised; const char* text; };
    for (const auto& c : { OutOfRange { 1.5f, "20 kHz" }, OutOfRange { 1e30f, "20 kHz" }, OutOfRange { qinf, "20 kHz" },
                           OutOfRange { -0.5f, "20 Hz" }, OutOfRange { -qinf, "20 Hz" }, OutOfRange { qnan, "20 Hz" } })
        EXPECT_EQ (slot->getText (c.normalised, 0), c.text) << c.normalised;
}

TEST (HostParam, HostValuesReachTheTreeOnceAtTheTickWithoutEcho)
{
    TestProcessor p;
    SlotSpy spy;
    auto* slot = p.hostParams[1];
    slot->addListener (&spy);
    PropertyCounter counter (p.params, TestProcessor::gain);

    slot->setValue (0.25f); // -5
    slot->setValue (0.75f); // 5: the later value wins
    EXPECT_FLOAT_EQ (slot->get(), 5.0f); // the engine sees it at once
    // The tree still holds the default 2 until the tick.
    EXPECT_EQ ((double) p.params.getProperty (TestProcessor::gain), 2.0);

    p.tick();
    // Both host writes collapse into a single tree write.
    EXPECT_EQ (counter.count, 1);
    // The tree stores a double.
    EXPECT_TRUE (p.params.getProperty (TestProcessor::gain).isDouble());
    EXPECT_DOUBLE_EQ ((double) p.params.getProperty (TestProcessor::gain), 5.0);
    // The tree write is not echoed back to the slot's host listeners as a value or a gesture.
    EXPECT_TRUE (spy.values.empty());
    EXPECT_TRUE (spy.gestures.empty());

    // A second tick with nothing queued must not write again.
    p.tick(); // nothing queued: nothing written
    EXPECT_EQ (counter.count, 1);
    slot->removeListener (&spy);
}

TEST (HostParam, TreeChangesOpenOneGestureThatClosesAfterAPause)
{
    TestProcessor p;
    // A GUI rate of 30 gives ticks 1/30 s apart, the 33 ms periods below.
    p.globalParams.setProperty (qrel::id::guirate, 30.0, nullptr);
    SlotSpy spy;
    auto* slot = p.hostParams[1];
    slot->addListener (&spy);

    p.params.setProperty (TestProcessor::gain, 5.0, nullptr);
    p.params.setProperty (TestProcessor::gain, 6.0, nullptr);
    // Two quick changes open only one gesture.
    EXPECT_EQ (spy.gestures, (std::vector<bool> { true }));
    ASSERT_EQ (spy.values.size(), 2u);
    // (6 + 10) / 20 = 0.8.
    EXPECT_FLOAT_EQ (spy.values[1], 0.8f);
    EXPECT_FLOAT_EQ (slot->get(), 6.0f);

    // 33 ms periods: the fourth tick after the change is at 0.099 s, the fifth at 0.132 s.
    p.tick (4);
    // The gesture is still open after four ticks; it closes on the fifth.
    EXPECT_EQ (spy.gestures.size(), 1u);
    p.tick();
    EXPECT_EQ (spy.gestures, (std::vector<bool> { true, false }));

    // While a preset loads, changes reach the host without a gesture.
    p.presetLoading = true;
    p.params.setProperty (TestProcessor::gain, 1.0, nullptr);
    p.presetLoading = false;
    // The value still reaches the host (a third value), but no gesture begin or end is added.
    EXPECT_EQ (spy.gestures.size(), 2u);
    EXPECT_EQ (spy.values.size(), 3u);
    slot->removeListener (&spy);
}

TEST (HostParam, HostWritesPostedOffTheMessageThreadDieWithTheProcessor)
{
    // Runs the push on another thread and waits, so the push has returned before the test goes on.
    const auto pushOnOtherThread = [] (TestProcessor& proc)
    {
        juce::WaitableEvent done;
        juce::Thread::launch ([&] { proc.pushHostParameterChangesToPluginData (false); done.signal(); });
        done.wait();
    };

    auto p = std::make_unique<TestProcessor>();
    p->hostParams[1]->setValue (1.0f);
    pushOnOtherThread (*p);
    p.reset(); // the hand-over is pending; running it now would touch freed memory
    // Running the message loop after the reset is the check: the hand-over queued for p must not
    // run.
    pumpMessages (50);

    auto q = std::make_unique<TestProcessor>();
    q->hostParams[2]->setValue (0.1f);
    pushOnOtherThread (*q);
    EXPECT_DOUBLE_EQ ((double) q->params.getProperty (TestProcessor::mix), 0.5); // not written off-thread
    pumpMessages (50);
    // Once messages are pumped, the queued write reaches the tree on the message thread.
    EXPECT_NEAR ((double) q->params.getProperty (TestProcessor::mix), 0.1, 1e-6);
}
