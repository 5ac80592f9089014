/*
 * Tests how the processor base writes its state to a chunk, reads one back, and loads and exports
 * preset files. It uses a subclass that saves XML, has a bypass slot and refuses chunks above a
 * version ceiling. Each test drives processors through save and restore, GUI command nodes
 * appended to guiEvents, host slot writes and timer ticks. It then compares trees, undo history
 * and what slots report to listeners. Presets live on disk, so tests that need a first instance or
 * an empty folder take a scoped fresh home. Two further tests check the name-to-file mapping and
 * the ordering of preset files without a processor.
 */
#include "TestProcessor.h"
#include "../host/TestHost.h"
#include "framework/DataFolder.h"
#include "framework/ParameterRangeKinds.h"
#include "framework/PresetFiles.h"
#include "framework/StateChunk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using brivane::test::pumpMessages;
using brivane::test::SlotSpy;
using brivane::test::TestProcessor;

namespace
{
// A product on the base that saves XML, has a bypass slot and refuses chunks newer
// than its own version, as the product does.
struct StateProcessor : TestProcessor
{
    // Passes false so the base does not run initialiseState yet; the bypass property and slot 0
    // must exist first, or the state taken at initialisation would lack them.
    StateProcessor() : TestProcessor (32, false)
    {
        // Makes getStateInformation write text, which is why the tests can search the chunk with
        // contains() and expect it to start with an XML declaration.
        saveStateAsXml = true;
        params.setProperty (qrel::id::progname, "Default", nullptr);
        params.setProperty (qrel::id::bypass, false, nullptr);
        // Slot 0 is free because TestProcessor binds gain to 1 and mix to 2.
        attachHostParameter (params, qrel::id::bypass, &onOff, "Bypass", "byp", 0);
        initialiseState();
    }

    // The base's bypass handling finds the slot through this override; the bypass tests below rely
    // on it being slot 0.
    juce::AudioProcessorParameter* getBypassParameter() const override { return hostParams[0]; }

    // Compares the chunk's version attribute with a ceiling: "0.9.0" and "1.1.2" pass, "1.1.3" and
    // "2.0" are refused. The tests below also show that a chunk with no version attribute passes.
    bool canLoadState (const juce::ValueTree& state) override
    {
        return qrel::parseVersionNumber (state[qrel::id::version].toString()) <= qrel::parseVersionNumber ("1.1.2");
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    // The size is cast to int because setStateInformation takes an int.
    void restore (const juce::MemoryBlock& block) { setStateInformation (block.getData(), (int) block.getSize()); }

    // Appending to guiEvents is what runs a command; the tests read files and trees right after
    // this call, so handling happens during the append.
    void command (const juce::Identifier& type, const juce::File& file)
    {
        guiEvents.appendChild (juce::ValueTree (type).setProperty (qrel::id::filepath, file.getFullPathName(), nullptr), nullptr);
    }

    // Reads the tree, not slot 1, so it shows host values only after they have been pushed into
    // params.
    float gainValue() const { return (float) params[gain]; }

    qrel::ParameterRangeOnOff onOff;
};

// Copies the UTF-8 bytes without a terminating zero, matching what a host hands to
// setStateInformation.
juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Builds a chunk by hand so tests can choose root attributes and children that a real save would
// never write.
juce::String chunkWith (const juce::String& rootAttributes, const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plugindata " + rootAttributes + ">" + body + "</plugindata>";
}

juce::File presets() { return qrel::getPresetsFolder(); }
} // namespace

TEST (StateRestore, SaveAndRestoreInAFreshInstanceGivesTheSameState)
{
    StateProcessor a;
    a.prepareToPlay (48000.0, 256);
    // Changes go through the undo manager so the restore below can be checked to leave no undo
    // history.
    a.params.setProperty (TestProcessor::gain, 5.5, a.undoManager.get());
    a.params.setProperty (TestProcessor::mix, 0.25, a.undoManager.get());
    // A name that reads as a number; it must come back as the same text, not as 1.1.
    a.params.setProperty (qrel::id::progname, "1.10", nullptr);
    a.params.setProperty (qrel::id::presetdesc, "2024-01-05", nullptr);
    // A per-instance value: it must be neither written to the chunk nor taken from it.
    a.params.setProperty (qrel::id::editorsopen, 1, nullptr);
    const auto chunk = a.save();

    const auto text = chunk.toString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // Two versions are written: the state format "0.9.0" that canLoadState checks, and the
    // plugin's own "1.1.2".
    EXPECT_TRUE (text.contains ("magic=\"Brivane\"") && text.contains ("version=\"0.9.0\"") && text.contains ("pluginversion=\"1.1.2\""));
    // Each of these is per-instance or transient; the streamed label names the one found if the
    // test fails.
    for (auto* absent : { "guievents", "globalparams", "presetundotimestamp", "wrappertype", "samplerate", "numinch", "numoutch", "editorsopen", "timestamp" })
        EXPECT_FALSE (text.contains (absent)) << absent;

    // b differs from a and has an undo step, so the restore must both overwrite and clear history.
    StateProcessor b;
    b.params.setProperty (TestProcessor::gain, -3.0, b.undoManager.get());
    b.restore (chunk);
    EXPECT_FLOAT_EQ (b.gainValue(), 5.5f);
    EXPECT_FLOAT_EQ ((float) b.params[TestProcessor::mix], 0.25f);
    // get() returns the plain value, so 5.5 here is the gain itself, not a 0..1 position.
    EXPECT_FLOAT_EQ (b.hostParams[1]->get(), 5.5f); // the slot follows the tree
    // Free texts come back exactly as saved.
    EXPECT_EQ (b.params[qrel::id::progname], juce::var ("1.10"));
    EXPECT_EQ (b.params[qrel::id::presetdesc], juce::var ("2024-01-05"));
    // The host-facing program name is taken from the progname property.
    EXPECT_EQ (b.getProgramName (0), "1.10");
    EXPECT_FALSE (b.undoManager->canUndo());
    EXPECT_FALSE (b.params.hasProperty (qrel::id::editorsopen));

    // And saving again gives the same chunk.
    EXPECT_EQ (b.save(), chunk);
}

TEST (StateRestore, ForeignNewerAndBrokenChunksChangeNothing)
{
    StateProcessor p;
    // Saved at the defaults, so gain is 2 in this chunk.
    const auto good = p.save().toString();
    p.params.setProperty (TestProcessor::gain, 4.0, p.undoManager.get());
    // Closes the change into its own undo step; a refused chunk must leave that step undoable.
    p.undoManager->beginNewTransaction();
    // A deep copy, so later changes to pluginData cannot alter the reference.
    const auto treeBefore = p.pluginData.createCopy();

    const struct
    {
        const char* what;
        juce::String chunk;
    } refused[] = {
        { "magic in another case", good.replace ("magic=\"Brivane\"", "magic=\"brivane\"") },
        { "no magic", good.replace ("magic=\"Brivane\"", "") },
        { "newer patch", good.replace ("version=\"0.9.0\"", "version=\"1.1.3\"") },
        { "newer major", good.replace ("version=\"0.9.0\"", "version=\"2.0\"") },
        { "truncated", good.substring (0, good.length() / 2) },
        { "byte-order mark", juce::String::fromUTF8 ("\xEF\xBB\xBF") + good },
        { "not a chunk", "hello" },
    };
    // Every refused chunk must leave the tree equivalent and the undo history as it was.
    for (const auto& c : refused)
    {
        p.restore (textBlock (c.chunk));
        EXPECT_TRUE (p.pluginData.isEquivalentTo (treeBefore)) << c.what;
        EXPECT_TRUE (p.undoManager->canUndo()) << c.what;
    }

    // Equal, older and missing versions are all accepted; the empty string removes the attribute.
    for (auto* version : { "version=\"1.1.2\"", "version=\"0.9.0\"", "" })
    {
        // Set without undo before each try, so only a successful restore can bring gain back to
        // the saved 2.
        p.params.setProperty (TestProcessor::gain, 4.0, nullptr);
        p.restore (textBlock (good.replace ("version=\"0.9.0\"", version)));
        EXPECT_FLOAT_EQ (p.gainValue(), 2.0f) << version;
    }
}

// A chunk is merged into the factory defaults: what it lacks is reset, what is
// new is added, and what a save drops cannot come in.
TEST (StateRestore, ChunkCarriesOnlyWhatASaveKeeps)
{
    StateProcessor p;
    p.prepareToPlay (44100.0, 128);
    p.params.setProperty (TestProcessor::gain, 9.0, nullptr);
    const brivane::test::ScopedTempFolder temp;
    const auto target = temp.folder.getChildFile ("brivane-written-by-chunk");
    // Read before the restore to show that globalparams in a chunk cannot change it.
    const double tuning = p.globalParams["tuning"];

    // Besides params, the chunk holds an export command, a nested guievents inside a second params
    // node and a globalparams node; none of these may act.
    p.restore (textBlock (chunkWith ("magic=\"Brivane\" version=\"0.9.0\"",
                                     "<params mix=\"0.75\" extra=\"x\" editorsopen=\"5\" samplerate=\"1\"/>"
                                     "<guievents><exportprogram filepath=\"" + target.getFullPathName() + "\"/></guievents>"
                                     "<params><guievents><loadprogram filepath=\"/x\"/></guievents></params>"
                                     "<globalparams tuning=\"300\" initpresetcreated=\"0\"/>")));

    // The chunk omits gain, so the 9 set above is replaced by the default 2 rather than kept.
    EXPECT_FLOAT_EQ (p.gainValue(), 2.0f);                       // missing: factory default
    EXPECT_FLOAT_EQ ((float) p.params[TestProcessor::mix], 0.75f);
    EXPECT_EQ (p.params["extra"].toString(), "x");               // unknown: added
    EXPECT_FALSE (p.params.hasProperty (qrel::id::editorsopen)); // per-instance: kept
    // Set by prepareToPlay; the chunk's samplerate of 1 does not replace it.
    EXPECT_EQ ((double) p.params[qrel::id::samplerate], 44100.0);
    // The export command in the chunk would have written this file.
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (p.handledEvents.isEmpty());
    EXPECT_EQ ((double) p.globalParams["tuning"], tuning);
    // The chunk's initpresetcreated of 0 is ignored, so the flag stays true.
    EXPECT_TRUE ((bool) p.globalParams[qrel::id::initpresetcreated]);
}

// What a restore gives depends on its chunk and the defaults only: what an
// earlier chunk brought, unknown properties included, goes with the next one,
// while the per-instance values the save leaves out stay.
TEST (StateRestore, ARestoreKeepsNothingOfTheChunkBefore)
{
    StateProcessor p;
    p.prepareToPlay (44100.0, 128);
    p.params.setProperty (TestProcessor::gain, 5.0, nullptr);
    // Saved with gain 5 and no unknown properties.
    const auto b = p.save();

    // Brings an unknown root attribute and an unknown param, which the next restore must remove.
    p.restore (textBlock (chunkWith ("magic=\"Brivane\" version=\"0.9.0\" rootextra=\"1\"",
                                     "<params gain=\"7\" mix=\"0.25\" extra=\"x\" progname=\"A\"/>")));
    // Confirms the unknown property did arrive, so its absence later shows the second restore
    // removed it.
    ASSERT_EQ (p.params["extra"].toString(), "x");
    p.restore (b);

    StateProcessor fresh;
    fresh.restore (b);
    // Restoring into a used instance and into a fresh one must give byte-equal chunks.
    EXPECT_EQ (p.save(), fresh.save());
    EXPECT_EQ (p.save(), b);
    EXPECT_FALSE (p.params.hasProperty ("extra"));
    EXPECT_FALSE (p.pluginData.hasProperty ("rootextra"));
    EXPECT_FLOAT_EQ (p.gainValue(), 5.0f);
    EXPECT_EQ ((double) p.params[qrel::id::samplerate], 44100.0);
}

TEST (StateRestore, AWideChunkSetsItsValuesButLeavesNoNodesBehind)
{
    // As many nodes as the cap allows (root, "params", 340 inside it and 341
    // pairs beside it), all but the two the state has unknown or repeated.
    StateProcessor p;
    // Counts children of the root and of its params node, the two places stray nodes could be
    // added.
    const auto childCounts = [] (const juce::ValueTree& t) {
        return std::make_pair (t.getNumChildren(), t.getChildWithName (qrel::id::params).getNumChildren());
    };
    const auto before = childCounts (p.pluginData);

    // With the comment's 341, the nodes add up to 1 + 1 + 340 + 2 × 341 = 1024.
    juce::String body ("<params gain=\"5\">");
    for (int i = 0; i < qrel::maxStateChunkNodes / 3 - 1; ++i)
        body << "<n/>";
    body << "</params>";
    for (int i = 0; i < qrel::maxStateChunkNodes / 3; ++i)
        body << "<n/><params/>";
    // Only gain on the first params node is a known value; every n and every extra params must be
    // dropped.
    p.restore (textBlock (chunkWith ("magic=\"Brivane\" version=\"0.9.0\"", body)));

    EXPECT_FLOAT_EQ (p.gainValue(), 5.0f);
    EXPECT_EQ (childCounts (p.pluginData), before);
    StateProcessor fresh;
    // A second round through save confirms no stray nodes were written either.
    fresh.restore (p.save());
    EXPECT_FLOAT_EQ (fresh.gainValue(), 5.0f);
    EXPECT_EQ (childCounts (fresh.pluginData), before);
}

TEST (StateRestore, FirstInstanceWritesInitAndLaterOnesLoadIt)
{
    // Gives an empty home, so this processor is the first instance and writes Init.
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    const auto init = presets().getChildFile ("Init.brvnpreset");
    {
        StateProcessor first;
        ASSERT_TRUE (init.existsAsFile());
        EXPECT_TRUE ((bool) first.globalParams[qrel::id::initpresetcreated]);
        EXPECT_EQ (first.params[qrel::id::progname].toString(), "Init");
        EXPECT_FALSE (first.undoManager->canUndo());
        // The snapshot is taken during construction, after Init is written and loaded.
        EXPECT_TRUE (first.stateSnapshot.isValid());
    }

    // A user's Init is loaded, not rewritten.
    init.replaceWithText (init.loadFileAsString().replace ("gain=\"2", "gain=\"7"));
    {
        // Init now holds gain 7; a rewrite would have put back the default 2.
        StateProcessor second;
        EXPECT_FLOAT_EQ (second.gainValue(), 7.0f);
        EXPECT_FALSE (second.undoManager->canUndo());
    }

    // Deleted once written: it stays deleted, instances start from the defaults.
    init.deleteFile();
    // initpresetcreated stays set after the first instance, so the deleted Init is not written
    // again.
    StateProcessor third;
    EXPECT_FALSE (init.exists());
    EXPECT_FLOAT_EQ (third.gainValue(), 2.0f);
    // With no Init to load, the program name is the one the constructor set.
    EXPECT_EQ (third.params[qrel::id::progname].toString(), "Default");
}

TEST (StateRestore, NoDataFolderMeansNothingIsWritten)
{
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    // A file where the maker's folder should be: no folder can be made.
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // Ensures the parent exists so the plain file below can be made.
    ASSERT_TRUE (appData.createDirectory().wasOk());
    // A plain file where the data folder's parent should be, so creating the folder fails.
    ASSERT_TRUE (appData.getChildFile ("Quenrill").replaceWithText ("in the way"));
    // Guards against a path built on an empty folder resolving to the filesystem root; comparing
    // with existedBefore keeps a file already there from failing the test.
    const juce::File atRoot ("/Init.brvnpreset");
    const bool existedBefore = atRoot.exists();

    StateProcessor p;
    EXPECT_EQ (atRoot.exists(), existedBefore);
    EXPECT_FALSE ((bool) p.globalParams[qrel::id::initpresetcreated]);
    EXPECT_FLOAT_EQ (p.gainValue(), 2.0f);
    // Defaults are still taken even though no Init could be written.
    EXPECT_TRUE (p.factoryDefaults.isValid());
}

TEST (StateRestore, PresetsLoadUndoablyKeepBypassAndNameTheProgram)
{
    StateProcessor p;
    // A subfolder, so the program name must include it.
    const auto warm = presets().getChildFile ("Bass").getChildFile ("Warm.brvnpreset");
    ASSERT_TRUE (warm.getParentDirectory().createDirectory().wasOk());

    p.params.setProperty (TestProcessor::gain, 6.0, nullptr);
    p.command (qrel::id::exportprogram, warm);
    ASSERT_TRUE (warm.existsAsFile());
    EXPECT_TRUE (warm.loadFileAsString().startsWith ("<?xml"));

    p.params.setProperty (TestProcessor::gain, -1.0, nullptr);
    // Turns bypass on from the host side after the export, which saved it off.
    p.hostParams[0]->setValueNotifyingHost (1.0f);
    // Makes the load its own undo step, so one undo returns to gain -1.
    p.undoManager->beginNewTransaction();
    p.command (qrel::id::loadprogram, warm);

    EXPECT_FLOAT_EQ (p.gainValue(), 6.0f);
    // Inside the presets folder the name is the relative path with backslashes; the host sees '|'
    // instead.
    EXPECT_EQ (p.params[qrel::id::progname].toString(), "Bass\\Warm");
    EXPECT_EQ (p.getProgramName (0), "Bass|Warm");
    EXPECT_TRUE ((bool) p.params[qrel::id::bypass]); // saved with bypass off, kept on
    EXPECT_GT ((juce::int64) p.params[qrel::id::presetundotimestamp], 0);
    // The command node is removed from guiEvents once handled.
    EXPECT_TRUE (p.guiEvents.getNumChildren() == 0);

    // Undo brings back both the gain and the earlier program name.
    ASSERT_TRUE (p.undoManager->undo());
    EXPECT_FLOAT_EQ (p.gainValue(), -1.0f);
    EXPECT_NE (p.params[qrel::id::progname].toString(), "Bass\\Warm");

    // Outside the presets folder the name is the file's own.
    const brivane::test::ScopedTempFolder elsewhere;
    const auto pad = elsewhere.folder.getChildFile ("brivane-test-Pad.brvnpreset");
    ASSERT_TRUE (warm.copyFileTo (pad));
    p.command (qrel::id::loadprogram, pad);
    // Outside the folder only the file's base name is used, without extension.
    EXPECT_EQ (p.params[qrel::id::progname].toString(), "brivane-test-Pad");
    pad.deleteFile();
}

TEST (StateRestore, RefusedPresetsChangeNothingNotEvenTheProgramName)
{
    StateProcessor p;
    const auto good = p.save().toString();
    p.params.setProperty (qrel::id::progname, "Mine", nullptr);
    const auto before = p.pluginData.createCopy();

    const auto file = presets().getChildFile ("Bad.brvnpreset");
    // Wrong magic, a version above the ceiling, a truncated chunk and an empty file.
    for (const auto& text : { good.replace ("Brivane", "Other"), good.replace ("0.9.0", "9.9.9"), good.substring (0, 40), juce::String() })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        p.command (qrel::id::loadprogram, file);
        EXPECT_TRUE (p.pluginData.isEquivalentTo (before)) << text;
        // The loading flag must be cleared even when the preset is refused.
        EXPECT_FALSE (p.presetLoading);
    }
    // A missing file and an empty File must also leave the tree as it is.
    p.command (qrel::id::loadprogram, presets().getChildFile ("Missing.brvnpreset"));
    p.command (qrel::id::loadprogram, juce::File());
    EXPECT_TRUE (p.pluginData.isEquivalentTo (before));
}

TEST (StateRestore, OnlyRegularPresetFilesAreReadAndNoneBeyondTheCap)
{
    const brivane::test::ScopedFreshHome home; // an empty presets folder
    StateProcessor p;
    const auto good = presets().getChildFile ("Good.brvnpreset");
    p.params.setProperty (TestProcessor::gain, 6.0, nullptr);
    p.command (qrel::id::exportprogram, good);
    ASSERT_TRUE (good.existsAsFile());

    // A link is followed to what it names.
    const auto linked = presets().getChildFile ("Linked.brvnpreset");
    // Makes Linked a symbolic link to Good; the load reads through it.
    ASSERT_TRUE (good.createSymbolicLink (linked, true));
    p.params.setProperty (TestProcessor::gain, -1.0, nullptr);
    p.command (qrel::id::loadprogram, linked);
    EXPECT_FLOAT_EQ (p.gainValue(), 6.0f);

    // A device (endless), a FIFO (no writer: a read would wait forever), a
    // folder, and a valid preset grown (sparse, zeros) one byte past the cap.
    const auto zero = presets().getChildFile ("Zero.brvnpreset");
    // Reading /dev/zero never ends, so a read that follows it must be refused before reading.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto fifo = presets().getChildFile ("Fifo.brvnpreset");
    // Opening a FIFO for reading with no writer would block, so the load must not open it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = presets().getChildFile ("Folder.brvnpreset");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto big = presets().getChildFile ("Big.brvnpreset");
    ASSERT_TRUE (good.copyFileTo (big));
    // Extending the file with truncate fills it with zeros to the cap plus one byte.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) qrel::maxStateChunkBytes + 1), 0);

    p.params.setProperty (TestProcessor::gain, -1.0, nullptr);
    p.params.setProperty (qrel::id::progname, "Mine", nullptr);
    const auto before = p.pluginData.createCopy();
    // Each of the four must be skipped with the tree unchanged, including the program name.
    for (const auto& file : { zero, fifo, folder, big })
    {
        p.command (qrel::id::loadprogram, file);
        EXPECT_TRUE (p.pluginData.isEquivalentTo (before)) << file.getFileName();
    }

    // At the cap it is still read.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) qrel::maxStateChunkBytes), 0);
    // Exactly maxStateChunkBytes is within the cap; the zero padding after the XML does not stop
    // the load.
    p.command (qrel::id::loadprogram, big);
    EXPECT_FLOAT_EQ (p.gainValue(), 6.0f);
}

TEST (StateRestore, ExportToTheInitFileRefreshesTheSnapshot)
{
    StateProcessor p;
    p.params.setProperty (TestProcessor::gain, 8.0, nullptr);
    // The upper-case name still counts as the Init file, so the snapshot takes gain 8.
    p.command (qrel::id::exportprogram, presets().getChildFile ("INIT.brvnpreset"));
    EXPECT_FLOAT_EQ ((float) p.stateSnapshot.getChildWithName (qrel::id::params)[TestProcessor::gain], 8.0f);

    p.params.setProperty (TestProcessor::gain, 1.0, nullptr);
    p.command (qrel::id::exportprogram, presets().getChildFile ("Other.brvnpreset"));
    // An export to any other file leaves the snapshot at 8.
    EXPECT_FLOAT_EQ ((float) p.stateSnapshot.getChildWithName (qrel::id::params)[TestProcessor::gain], 8.0f);
}

TEST (PresetFiles, NamesMapToFilesBelowThePresetsFolder)
{
    const juce::File folder ("/data/Presets");
    const struct
    {
        const char* name;
        const char* path; // empty: no file
    } cases[] = {
        { "Init", "/data/Presets/Init.brvnpreset" },
        { "Bass\\Warm", "/data/Presets/Bass/Warm.brvnpreset" },
        { "Bass/Deep\\Sub 1", "/data/Presets/Bass/Deep/Sub 1.brvnpreset" },
        { "..\\..\\etc\\passwd", "/data/Presets/etc/passwd.brvnpreset" },
        { "\\", "" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        // Maps a name to a file below folder, with '\\' and '/' as separators.
        const auto file = qrel::presetFileForName (c.name, folder);
        EXPECT_EQ (file.getFullPathName(), juce::String (c.path)) << c.name;
        // Round trips are checked only for names that give a file.
        if (file != juce::File())
        {
            // The expected name uses only backslashes and has parent steps removed;
            // "Bass/Deep\\Sub 1" comes back as "Bass\\Deep\\Sub 1".
            EXPECT_EQ (qrel::presetNameForFile (file, folder), juce::String (c.name).replaceCharacter ('/', '\\').replace ("..\\", "")) << c.name;
        }
    }
    // No folder means no file for any name.
    EXPECT_EQ (qrel::presetFileForName ("Init", juce::File()), juce::File());
    EXPECT_EQ (qrel::presetNameForFile (juce::File ("/elsewhere/Pad.brvnpreset"), folder), "Pad");
    // With or without a folder, a file outside it is named by its base name.
    EXPECT_EQ (qrel::presetNameForFile (juce::File ("/elsewhere/Pad.brvnpreset"), juce::File()), "Pad");
}

TEST (PresetFiles, InitFirstThenNaturalOrder)
{
    const struct
    {
        const char *a, *b;
        int sign;
    } cases[] = {
        { "C:\\p\\Init.brvnpreset", "C:\\p\\Aaa.brvnpreset", -1 },
        { "Zed", "/p/Init.brvnpreset", 1 },
        { "Preset 2", "Preset 10", -1 },
        { "a", "B", -1 },
        { "x.brvnpreset", "x.brvnpreset", 0 },
        { "/p/Bass/x.brvnpreset", "/q/x.brvnpreset", 0 },
        { "x.a", "X.b", -1 },
        { "Init", "Init", 0 },
    };
    for (const auto& c : cases)
    {
        // Accepts full paths or bare names; only the file name part is compared, as the two x
        // cases from different folders show.
        const int r = qrel::comparePresetFiles (c.a, c.b);
        // Folds the result to -1, 0 or 1 so only its sign is checked.
        EXPECT_EQ ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        if (c.sign != 0)
        {
            // Swapping the arguments must flip the sign.
            EXPECT_EQ ((qrel::comparePresetFiles (c.b, c.a) > 0) - (qrel::comparePresetFiles (c.b, c.a) < 0), -c.sign);
        }
    }
}

namespace
{
// Host values that have not reached the tree yet: still queued, or handed to a
// push posted to the message thread.
enum class Pending { queued, handedOver };

void setFromHost (StateProcessor& p, int slot, float normalised, Pending pending)
{
    // setValue writes the slot only; the tree changes when the value is later pushed.
    p.hostParams[(size_t) slot]->setValue (normalised);
    if (pending == Pending::handedOver)
        p.pushHostParameterChangesToPluginData (true);
}

float savedGain (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Reads the gain through the same chunk reader a restore uses.
    return (float) qrel::readStateChunk (data.getData(), data.getSize()).getChildWithName (qrel::id::params)[TestProcessor::gain];
}
} // namespace

TEST (StateRestore, ExportAndSaveCarryHostValuesNotYetInTheTree)
{
    const auto file = presets().getChildFile ("Host.brvnpreset");
    for (const auto pending : { Pending::queued, Pending::handedOver })
    {
        StateProcessor p;
        // Normalised 0.85 on -10..10 is -10 + 0.85 × 20 = 7.
        setFromHost (p, 1, 0.85f, pending); // gain 7
        // The value has not yet reached the tree, so gain still reads the default.
        ASSERT_FLOAT_EQ (p.gainValue(), 2.0f);

        p.command (qrel::id::exportprogram, file);
        // The export includes the pending value, so the file says 7 while the tree says 2.
        EXPECT_FLOAT_EQ (savedGain (file), 7.0f);

        StateProcessor other;
        other.restore (p.save());
        EXPECT_FLOAT_EQ (other.gainValue(), 7.0f);
        EXPECT_FLOAT_EQ (p.gainValue(), 2.0f); // saving leaves the tree to the push

        // Runs the posted push, then the timer applies what is queued.
        pumpMessages (20);
        p.tick();
        EXPECT_FLOAT_EQ (p.gainValue(), 7.0f);
    }
}

// A restore wins over host values set before it: every slot takes the restored
// value and tells the host, also where the tree property did not change, and no
// gesture is opened for it.
TEST (StateRestore, RestoreDropsPendingHostValuesAndReportsEverySlot)
{
    for (const auto pending : { Pending::queued, Pending::handedOver })
    {
        StateProcessor p;
        const auto chunk = p.save();
        SlotSpy gainSpy, bypassSpy;
        p.hostParams[1]->addListener (&gainSpy);
        p.hostParams[0]->addListener (&bypassSpy);

        // Gain is pending as in the case; bypass is always left queued.
        setFromHost (p, 1, 0.85f, pending);
        setFromHost (p, 0, 1.0f, Pending::queued);
        // The chunk holds gain 2 and bypass off, the same as the tree, so tree properties do not
        // change.
        p.restore (chunk);

        EXPECT_FLOAT_EQ (p.hostParams[1]->get(), 2.0f);
        EXPECT_EQ (p.hostParams[0]->get(), 0.0f);
        ASSERT_EQ (gainSpy.values.size(), 1u);
        // The spy hears normalised values: gain 2 on -10..10 is (2 + 10) / 20 = 0.6.
        EXPECT_NEAR (gainSpy.values[0], 0.6f, 1.0e-6f);
        EXPECT_EQ (bypassSpy.values, (std::vector<float> { 0.0f }));

        // Nothing pending may still reach the tree once the messages and timer have run.
        pumpMessages (20);
        p.tick (10);
        EXPECT_FLOAT_EQ (p.gainValue(), 2.0f);
        EXPECT_FLOAT_EQ (p.hostParams[1]->get(), 2.0f);
        EXPECT_FALSE ((bool) p.params[qrel::id::bypass]);
        EXPECT_TRUE (gainSpy.gestures.empty());
        EXPECT_TRUE (bypassSpy.gestures.empty());

        p.hostParams[1]->removeListener (&gainSpy);
        p.hostParams[0]->removeListener (&bypassSpy);
    }
}

// A preset load keeps the bypass state the host set last, on undo and redo too,
// and the host hears no bypass value from any of it.
TEST (StateRestore, PresetLoadUndoAndRedoNeverTouchBypass)
{
    const struct
    {
        // presetBypass is saved in the file; hostBypass is the value the host sets just before the
        // load.
        bool presetBypass, hostBypass;
        Pending hostValue;
    } cases[] = {
        { true, false, Pending::queued },
        { false, true, Pending::queued },
        { true, false, Pending::handedOver },
    };
    const auto file = presets().getChildFile ("Bypass.brvnpreset");
    for (const auto& c : cases)
    {
        StateProcessor p;
        p.params.setProperty (qrel::id::bypass, c.presetBypass, nullptr);
        p.params.setProperty (TestProcessor::gain, 6.0, nullptr);
        p.command (qrel::id::exportprogram, file);

        // Puts the tree opposite to hostBypass so the host value has to move it.
        p.params.setProperty (qrel::id::bypass, ! c.hostBypass, nullptr);
        p.params.setProperty (TestProcessor::gain, -1.0, nullptr);
        // Lets the timer settle before the history is cleared, so no earlier step is undone below.
        p.tick (10);
        p.undoManager->clearUndoHistory();

        SlotSpy spy;
        auto* bypass = p.hostParams[0];
        bypass->addListener (&spy);
        // The listener is added first, so any report the host write makes goes to the spy; the
        // check below expects none.
        setFromHost (p, 0, c.hostBypass ? 1.0f : 0.0f, c.hostValue);

        const auto expectBypass = [&] (const char* when)
        {
            EXPECT_EQ ((bool) p.params[qrel::id::bypass], c.hostBypass) << when;
            EXPECT_EQ (bypass->get(), c.hostBypass ? 1.0f : 0.0f) << when;
        };

        // Gain 6 comes from the file; bypass keeps the host's value.
        p.command (qrel::id::loadprogram, file);
        EXPECT_FLOAT_EQ (p.gainValue(), 6.0f);
        expectBypass ("after the load");
        ASSERT_TRUE (p.undoManager->undo());
        EXPECT_FLOAT_EQ (p.gainValue(), -1.0f);
        expectBypass ("after undo");
        ASSERT_TRUE (p.undoManager->redo());
        EXPECT_FLOAT_EQ (p.gainValue(), 6.0f);
        expectBypass ("after redo");
        pumpMessages (20);
        p.tick (10);
        expectBypass ("after the timer");

        // No slot report and no gesture may come from the load, undo, redo or timer.
        EXPECT_TRUE (spy.values.empty());
        EXPECT_TRUE (spy.gestures.empty());
        bypass->removeListener (&spy);
    }
}

// The sender of an export reads the outcome on its command node: whether the
// file was written and, if not, the system's reason. No temporary file stays.
TEST (StateRestore, ExportReportsItsOutcomeToTheSender)
{
    StateProcessor p;
    const auto folder = presets();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto notAFolder = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notAFolder.replaceWithText ("not a folder"));
    // A folder with a preset name, so writing there fails with EISDIR.
    ASSERT_TRUE (folder.getChildFile ("Dir.brvnpreset").createDirectory().wasOk());
    const auto fine = folder.getChildFile ("Fine.brvnpreset");

    const struct
    {
        juce::String path;
        bool written;
        juce::String reason;
    } cases[] = {
        { fine.getFullPathName(), true, {} },
        { notAFolder.getChildFile ("Kick.brvnpreset").getFullPathName(), false, std::strerror (ENOTDIR) },
        { folder.getChildFile ("Missing/Kick.brvnpreset").getFullPathName(), false, std::strerror (ENOENT) },
        { folder.getChildFile ("Dir.brvnpreset").getFullPathName(), false, std::strerror (EISDIR) },
        { "relative/Kick.brvnpreset", false, "not a full path" },
    };
    for (const auto& c : cases)
    {
        // Appending runs the export, so the outcome is on the node right after this call.
        juce::ValueTree node (qrel::id::exportprogram);
        node.setProperty (qrel::id::filepath, c.path, nullptr);
        p.guiEvents.appendChild (node, nullptr);
        EXPECT_EQ ((bool) node[qrel::id::exportwritten], c.written) << c.path;
        EXPECT_EQ (node[qrel::id::exportfailure].toString(), c.reason) << c.path;
    }

    juce::MemoryBlock written;
    ASSERT_TRUE (fine.loadFileAsData (written));
    // The written file is byte-equal to what getStateInformation gives.
    EXPECT_EQ (written, p.save());
    // Checks that no temporary file is left behind after any of the cases.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*.tmp").isEmpty());
    folder.deleteRecursively();
}
