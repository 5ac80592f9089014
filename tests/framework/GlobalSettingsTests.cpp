#include "TestProcessor.h"
#include "../host/TestHost.h"

#include "framework/DataFolder.h"

#include <gtest/gtest.h>

using namespace brivane::test;
namespace id = qrel::id;

namespace
{
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quenrill/Brivane/Brivane.settings");
}

juce::String storedValue (const juce::String& key)
{
    if (auto xml = juce::parseXML (settingsFile()))
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
    return "<missing>";
}
} // namespace

TEST (GlobalSettings, FirstInstanceWritesDefaultsThatOutliveIt)
{
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    ASSERT_FALSE (settingsFile().exists());
    {
        TestProcessor p;
        EXPECT_EQ (p.globalParams.getProperty (id::guicolorscheme).toString(), "bright");
    }
    // The last instance saves what is still pending.
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (storedValue ("tooltips"), "1");
    EXPECT_EQ (storedValue ("cycleallpresets"), "0");
    EXPECT_EQ (storedValue ("guiscale"), "125.0");
    EXPECT_EQ (storedValue ("tuning"), "440.0");
    EXPECT_EQ (storedValue ("guicolorscheme"), "bright");
    EXPECT_EQ (storedValue ("guirate"), "30.0");

    // A new first instance reads them back, as text.
    TestProcessor again;
    EXPECT_EQ (again.globalParams.getProperty (id::guiscale).toString(), "125.0");
}

TEST (GlobalSettings, ChangesReachTheOtherInstanceAndTheFile)
{
    TestProcessor a, b;
    ASSERT_NE (qrel::GlobalSettings::getSharedFile(), nullptr);

    a.globalParams.setProperty (id::guiscale, 150.0, nullptr);
    EXPECT_EQ (qrel::GlobalSettings::getSharedFile()->getValue ("guiscale"), "150.0");
    pumpMessages (50); // the file announces its change asynchronously
    EXPECT_EQ (b.globalParams.getProperty (id::guiscale).toString(), "150.0");

    // Another instance's tuning applies here as well, limited.
    b.globalParams.setProperty (id::tuning, 520.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (a.globalParams.getProperty (id::tuning).toString(), "520.0");
    EXPECT_DOUBLE_EQ (qrel::referencePitch, 500.0);

    // A rate of 0 from another instance gives the slowest timer, not a stall.
    b.globalParams.setProperty (id::guirate, 0.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (a.getTimerInterval(), 1000);
    b.globalParams.setProperty (id::tuning, 440.0, nullptr);
}

TEST (GlobalSettings, EqualTextIsNotWrittenAgain)
{
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    TestProcessor a;
    auto* file = qrel::GlobalSettings::getSharedFile();
    ASSERT_NE (file, nullptr);

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    pumpMessages (20);
    file->addChangeListener (&counter);

    a.globalParams.setProperty (id::guiscale, "125.0", nullptr); // same text as the stored double
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);

    a.globalParams.setProperty (id::guiscale, 100.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 1);
    file->removeChangeListener (&counter);
}
