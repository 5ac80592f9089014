/*
 * Tests the colour scheme in several areas: its built-in defaults and their order, lookup with a
 * fallback id, the setters and their Okhsl bookkeeping, atol-like integer parsing, and loading
 * scheme files. The file tests run in the SchemeFolder fixture, which makes an empty folder for
 * each test. Each builds a fresh ColourScheme on that folder, calls loadFromFile with a bare name,
 * then reads colours back through getColour. A refused file must make loadFromFile return false
 * and leave the colours as they were constructed. The last test checks that getSchemeColour asks
 * the nearest SchemeOwnerComponent above a component.
 */
#include "editor/ColourIds.h"
#include "editor/ColourScheme.h"
#include "editor/SchemeColour.h"
#include "framework/BoundedXml.h"
#include "tests/editor/KitTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Reads a colour as one ARGB word, so expectations can be written as hex literals. An empty
// fallback id means no fallback.
juce::uint32 argb (const ColourScheme& scheme, const juce::Identifier& id, const juce::Identifier& fallback = {})
{
    return scheme.getColour (id, fallback).getARGB();
}

// A fresh scheme folder per test, in a folder of the test's own (files are
// put beside the scheme folder too), removed afterwards.
struct SchemeFolder : ::testing::Test
{
    // Declared before folder so that the temporary folder exists when folder is initialised from
    // it, since members initialise in declaration order.
    const brivane::test::ScopedTempFolder temp;
    juce::File folder = temp.folder.getChildFile ("schemes");

    // An ASSERT in SetUp stops the test before its body runs if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }

    void write (const juce::String& name, const juce::String& text) const
    {
        // Fails the test at the write itself rather than later at a puzzling load result.
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (text));
    }
};

TEST (ColourScheme, FreshSchemeHoldsTheLibraryDefaultsInOrder)
{
    // An empty File gives a scheme with no folder, so only the built-in defaults are present.
    ColourScheme scheme (juce::File {});

    // There are 53 ids with one colour each. The index checks fix the order in which the defaults
    // are listed; ids set later are appended after them.
    ASSERT_EQ (scheme.colourIds.size(), 53u);
    EXPECT_EQ (scheme.colours.size(), 53u);
    EXPECT_EQ (scheme.colourIds.front(), cid::backgroundbottommost);
    EXPECT_EQ (scheme.colourIds[23], cid::selectionmain);
    EXPECT_EQ (scheme.colourIds.back(), cid::filtersum);

    // A sample spread across the table, including partly transparent entries whose alpha byte is
    // not FF.
    const std::pair<juce::Identifier, juce::uint32> samples[] = {
        { cid::backgroundbottommost, 0xFF808080 }, { cid::textmain, 0xFF141414 },
        { cid::dispruler, 0xAA000000 },            { cid::bandwithfilldisabled, 0x0D000000 },
        { cid::selectionmain, 0xFFFFA52A },        { cid::selectionglow, 0x59FFA52A },
        { cid::selectionlist, 0xFF7FBF7F },        { cid::tooltipbackground, 0xFFFFE8BE },
        { cid::outsidethresholdarea, 0xAF8C8C8C }, { cid::filtersum, 0xFF008000 },
    };
    for (const auto& [id, colour] : samples)
        EXPECT_EQ (argb (scheme, id), colour) << id.toString();

    // Only the two selection colours come with an Okhsl entry. Their alphas, 255 and 89, match the
    // alpha bytes FF and 59 of the ARGB samples above.
    ASSERT_EQ (scheme.okhslEntries.size(), 2u);
    EXPECT_EQ (scheme.okhslEntries.at (cid::selectionmain), (OkhslEntry { 68, 100, 76, 255 }));
    EXPECT_EQ (scheme.okhslEntries.at (cid::selectionglow), (OkhslEntry { 68, 100, 76, 89 }));
}

TEST (ColourScheme, LookupFallsBackOnlyWhenTheIdHasNoColour)
{
    ColourScheme scheme (juce::File {});
    // widgetrail has no default colour of its own, so lookup without a fallback yields transparent
    // black.
    EXPECT_EQ (argb (scheme, cid::widgetrail), 0x00000000u);
    EXPECT_EQ (argb (scheme, cid::widgetrail, cid::textmain), 0xFF141414u);
    // A fallback id that has no colour either also gives transparent black.
    EXPECT_EQ (argb (scheme, cid::widgetrail, cid::horisliders), 0x00000000u);

    // Once set, even a fully transparent value counts as present, so the fallback is no longer
    // consulted. Absence decides, not alpha.
    scheme.setColour (cid::widgetrail, juce::Colour (0x00123456));
    EXPECT_EQ (argb (scheme, cid::widgetrail, cid::textmain), 0x00123456u); // transparent, still its own
}

TEST (ColourScheme, SettersKeepIdOrderAndOkhslEntriesByTheirRules)
{
    ColourScheme scheme (juce::File {});

    // setColour removes the id's Okhsl entry but keeps the id at index 23, where the defaults
    // listed it.
    scheme.setColour (cid::selectionmain, juce::Colour (0xFF010203));
    EXPECT_EQ (scheme.okhslEntries.count (cid::selectionmain), 0u);
    EXPECT_EQ (scheme.colourIds[23], cid::selectionmain); // place of its first setting

    // setDefaultColour does not overwrite an existing colour, yet the expectations show it still
    // drops the id's Okhsl entry.
    scheme.setDefaultColour (cid::selectionglow, juce::Colour (0xFF000000));
    EXPECT_EQ (argb (scheme, cid::selectionglow), 0x59FFA52Au);
    EXPECT_EQ (scheme.okhslEntries.count (cid::selectionglow), 0u);

    // On an id that already has a colour, setDefaultOkhsl keeps the colour and only records the
    // entry, with alpha 255.
    scheme.setDefaultOkhsl (cid::textmain, 0, 0, 50);
    EXPECT_EQ (argb (scheme, cid::textmain), 0xFF141414u);
    EXPECT_EQ (scheme.okhslEntries.at (cid::textmain), (OkhslEntry { 0, 0, 50, 255 }));

    // On a new id, setDefaultOkhsl sets the colour as well and appends the id after the 53
    // defaults.
    scheme.setDefaultOkhsl (cid::bgcontrols, 298, 28, 14);
    EXPECT_EQ (argb (scheme, cid::bgcontrols), 0xFF221D2Cu);

    // setOkhsla overwrites the colour and records the given alpha: 128 becomes the 0x80 byte of
    // the result.
    scheme.setOkhsla (cid::horisliders, 23, 84, 62, 128);
    EXPECT_EQ (argb (scheme, cid::horisliders), 0x80EE6262u);
    EXPECT_EQ (scheme.okhslEntries.at (cid::horisliders), (OkhslEntry { 23, 84, 62, 128 }));

    // Setting an id again does not move it. The two ids first set in this test sit at 53 and 54,
    // in the order they were first set.
    scheme.setColour (cid::horisliders, juce::Colour (0xFF000000));
    ASSERT_EQ (scheme.colourIds.size(), 55u);
    EXPECT_EQ (scheme.colourIds[53], cid::bgcontrols);
    EXPECT_EQ (scheme.colourIds[54], cid::horisliders);
}

TEST (ColourScheme, SchemeIntegersReadLikeAtol)
{
    // Each case follows the atol rules. Leading whitespace is skipped, and a sign counts only
    // directly before digits, so "- 5" gives 0. Only decimal is read, so "0x20" stops at x.
    // Reading stops at the first non-digit, as in "12.9" and "5x". Out-of-range values saturate to
    // the int32 limits.
    const std::pair<const char*, juce::int32> cases[] = {
        { "40", 40 },          { " 40 ", 40 },        { "12.9", 12 },       { "0x20", 0 },
        { "-1", -1 },          { "+7", 7 },           { "abc", 0 },         { "", 0 },
        { "\t\n 5x", 5 },      { "- 5", 0 },          { "99999999999", 2147483647 },
        { "-99999999999", (juce::int32) 0x80000000 },  { "2147483648", 2147483647 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ (parseSchemeInteger (text), value) << "'" << text << "'";
}

TEST_F (SchemeFolder, SampleFileAppliesBothFormsAndOddValues)
{
    // Copied under a new name because a scheme is looked up by name inside its own folder.
    ASSERT_TRUE (juce::File (BRIVANE_FIXTURES_DIR "/sample.xml").copyFileTo (folder.getChildFile ("night.xml")));
    ColourScheme scheme (folder);
    // loadFromFile takes the bare name; the folder and the .xml extension come from the scheme.
    ASSERT_TRUE (scheme.loadFromFile ("night"));

    // Tracing texttitle: the RGB form keeps the low byte, so 256 gives 0, -1 gives 0xFF, 40 gives
    // 0x28, and alpha 300 gives 300 - 256 = 44 = 0x2C. The Okhsl form instead clamps alpha to
    // 0..255.
    const std::pair<juce::Identifier, juce::uint32> expected[] = {
        { cid::dispbackground, 0xFF221D2C },  // Okhsl form
        { cid::textmain, 0x00FF0000 },        // no alpha: transparent
        { cid::texttitle, 0x2C00FF28 },       // 256 -> 0, -1 -> 255, " 40 " -> 40, alpha 300 -> 44
        { cid::buttoncontent, 0xFF777777 },   // Okhsl alpha 300 -> 255
        { cid::handle, 0x00777777 },          // Okhsl alpha -5 -> 0
        { cid::selectionmain, 0xFFEE6262 },   // ok_h wins over r, g, b
        { cid::selectionglow, 0xFF0C0007 },   // "12.9" -> 12, "0x20" -> 0
        { cid::popupbackground, 0xFF221D2C }, // any tag name
        { cid::backgroundtop, 0xFF32343A },   // the later entry wins
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (argb (scheme, id), colour) << id.toString();

    // Okhsl entries keep the raw values that were read, such as alpha -5 for handle, even though
    // the colour itself used 0.
    EXPECT_EQ (scheme.okhslEntries.at (cid::dispbackground), (OkhslEntry { 298, 28, 14, 255 }));
    EXPECT_EQ (scheme.okhslEntries.at (cid::handle), (OkhslEntry { 0, 0, 50, -5 }));
    EXPECT_EQ (scheme.okhslEntries.at (cid::selectionmain), (OkhslEntry { 23, 84, 62, 255 }));
    EXPECT_EQ (scheme.okhslEntries.count (cid::selectionglow), 0u); // RGB form drops the default's entry

    // An id that is not among the defaults is still accepted and appended at the end of the id
    // list.
    const juce::Identifier madeUp ("madeupcolour");
    EXPECT_EQ (argb (scheme, madeUp), 0x04010203u);
    EXPECT_EQ (scheme.colourIds.back(), madeUp);
    // Two entries for backgroundtop leave a single id in the list.
    EXPECT_EQ (std::count (scheme.colourIds.begin(), scheme.colourIds.end(), cid::backgroundtop), 1);
}

TEST_F (SchemeFolder, BrokenOrMissingFilesLeaveTheSchemeAlone)
{
    // Each broken form must make loadFromFile return false without changing a colour or adding an
    // id. This includes a directory that merely has the .xml name.
    write ("empty.xml", "");
    write ("malformed.xml", "<colorscheme><color id=\"textmain\" r=\"255\" a=\"255\"/>");
    write ("childless.xml", "<colorscheme/>");
    write ("binary.xml", juce::String::fromUTF8 ("\x01\x02\xff\xfe garbage"));
    ASSERT_TRUE (folder.getChildFile ("folder.xml").createDirectory());

    for (auto name : { "missing", "empty", "malformed", "childless", "binary", "folder" })
    {
        // A fresh scheme for each name, so that one refused file cannot affect the next case.
        ColourScheme scheme (folder);
        const auto before = scheme.colours;
        EXPECT_FALSE (scheme.loadFromFile (name)) << name;
        EXPECT_EQ (scheme.colours, before) << name;
        EXPECT_EQ (scheme.colourIds.size(), 53u) << name;
    }
}

TEST_F (SchemeFolder, Utf16FilesWithAByteOrderMarkAreRead)
{
    // Only ASCII characters, so each one fits a single 16-bit unit and is written as it is.
    const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                             "<colorscheme><color id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/></colorscheme>");
    for (const bool bigEndian : { false, true })
    {
        juce::MemoryOutputStream bytes;
        // The byte order mark comes first, FE FF for big-endian and FF FE for little-endian,
        // followed by the units in the same order.
        bytes.writeByte ((char) (bigEndian ? 0xFE : 0xFF));
        bytes.writeByte ((char) (bigEndian ? 0xFF : 0xFE));
        for (auto c : text)
            bigEndian ? bytes.writeShortBigEndian ((short) c) : bytes.writeShort ((short) c);
        ASSERT_TRUE (folder.getChildFile ("wide.xml").replaceWithData (bytes.getData(), bytes.getDataSize()));

        ColourScheme scheme (folder);
        // Both byte orders must decode to the same entry.
        EXPECT_TRUE (scheme.loadFromFile ("wide")) << bigEndian;
        EXPECT_EQ (argb (scheme, cid::textmain), 0xFF010203u) << bigEndian;
    }
}

TEST_F (SchemeFolder, FileNameAndEntryShapes)
{
    // The extension is replaced from the last dot: "night.v2" reads night.xml.
    write ("night.xml", "<x><y id=\"textmain\" r=\"1\" g=\"2\" b=\"3\" a=\"255\"/></x>");
    ColourScheme dotted (folder);
    EXPECT_TRUE (dotted.loadFromFile ("night.v2"));
    // The outer and entry tag names are arbitrary; only the attributes matter.
    EXPECT_EQ (argb (dotted, cid::textmain), 0xFF010203u);

    // An empty element sets the empty id; a text run between entries is an
    // entry without attributes.
    write ("shapes.xml", "<s><e/>loose text<c id=\"texttitle\" r=\"9\" a=\"255\"/></s>");
    ColourScheme shapes (folder);
    EXPECT_TRUE (shapes.loadFromFile ("shapes"));
    EXPECT_EQ (argb (shapes, juce::Identifier()), 0x00000000u);
    EXPECT_EQ (shapes.colours.count (juce::Identifier()), 1u);
    // Only r and a are given, so the missing g and b read as 0, which gives 0xFF090000.
    EXPECT_EQ (argb (shapes, cid::texttitle), 0xFF090000u);
}

TEST_F (SchemeFolder, NamesFromTheSettingsCannotLeaveTheSchemeFolder)
{
    // A scheme file beside the folder, one above it, and one in a sibling.
    const auto outside = "<s><c id=\"textmain\" r=\"255\" a=\"255\"/></s>";
    ASSERT_TRUE (folder.getSiblingFile ("evil.xml").replaceWithText (outside));
    ASSERT_TRUE (folder.getParentDirectory().getChildFile ("sibling").createDirectory());
    ASSERT_TRUE (folder.getParentDirectory().getChildFile ("sibling/evil.xml").replaceWithText (outside));

    // Parent references with either separator, sub-folders, absolute paths and the names "..", "."
    // and "" are all refused. textmain keeps its default 0xFF141414 rather than taking the outside
    // file's red.
    for (auto name : { "../evil", "..\\evil", "../sibling/evil", "sub/evil", "/tmp/evil", "..", ".", "" })
    {
        ColourScheme scheme (folder);
        EXPECT_FALSE (scheme.loadFromFile (name)) << name;
        EXPECT_EQ (argb (scheme, cid::textmain), 0xFF141414u) << name;
    }

    // Without a scheme folder nothing is read relative to the working folder.
    ColourScheme noFolder (juce::File {});
    EXPECT_FALSE (noFolder.loadFromFile ("evil"));

    folder.getSiblingFile ("evil.xml").deleteFile();
    folder.getParentDirectory().getChildFile ("sibling").deleteRecursively();
}

TEST_F (SchemeFolder, FilesAreParsedAsBoundedTextWithoutExternalEntities)
{
    // An external entity must not pull another file's content into the scheme:
    // a file that uses an entity of its own is refused whole.
    const auto secret = folder.getChildFile ("secret.txt");
    // The entity's content would be a valid red value, so a resolved entity would show up as a
    // changed textmain.
    ASSERT_TRUE (secret.replaceWithText ("255"));
    write ("entity.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE s [ <!ENTITY x SYSTEM \"secret.txt\"> ]>\n"
                         "<s><c id=\"textmain\" r=\"&x;\" a=\"255\"/></s>");
    ColourScheme entity (folder);
    // The whole file is refused, not just the entity, so textmain keeps its default.
    EXPECT_FALSE (entity.loadFromFile ("entity"));
    EXPECT_EQ (argb (entity, cid::textmain), 0xFF141414u) << "external entity was resolved";

    // A document type without such entities is read, as before.
    write ("doctype.xml", "<!DOCTYPE s [ <!ELEMENT s ANY> ]>\n<s><c id=\"textmain\" r=\"9\" a=\"255\"/></s>");
    ColourScheme doctype (folder);
    // A DOCTYPE that holds only element declarations is accepted.
    EXPECT_TRUE (doctype.loadFromFile ("doctype"));
    EXPECT_EQ (argb (doctype, cid::textmain), 0xFF090000u);

    // A huge file is not a scheme: refused without being parsed.
    juce::String big ("<s><c id=\"textmain\" r=\"9\" a=\"255\"/>");
    // "<!-- padding -->" is 16 characters long, so maxSchemeFileSize / 16 + 1 copies on their own
    // exceed the limit by between 1 and 16 bytes, while the entry itself stays well-formed.
    big << juce::String::repeatedString ("<!-- padding -->", (int) (ColourScheme::maxSchemeFileSize / 16) + 1)
        << "</s>";
    write ("huge.xml", big);
    ColourScheme huge (folder);
    EXPECT_FALSE (huge.loadFromFile ("huge"));
    EXPECT_EQ (argb (huge, cid::textmain), 0xFF141414u);
}

TEST_F (SchemeFolder, HostileFilesLeaveTheSchemeAloneWithoutCrashOrHang)
{
    // The scheme is a per-user setting: a file that crashes or holds the reader
    // does so in every editor of every session.
    const auto entry = juce::String ("<c id=\"textmain\" r=\"9\" a=\"255\"/>");
    // 30000 levels is well past qrel::maxXmlDepth, and the same nesting left unclosed must be
    // refused too.
    write ("nested.xml", "<s>" + entry + juce::String::repeatedString ("<n>", 30000)
                             + juce::String::repeatedString ("</n>", 30000) + "</s>");
    write ("unclosed.xml", "<s>" + entry + juce::String::repeatedString ("<n>", 30000));
    write ("pi.xml", "<s>" + entry + "<?pi?>text</s>");                  // the parser loops forever on it
    write ("selfentity.xml", "<!DOCTYPE s [ <!ENTITY a \"&a;\"> ]><s>" + entry + "<c id=\"&a;\"/></s>"); // endless recursion
    // A link to /dev/zero reads endless zero bytes, and a FIFO with no writer blocks on open.
    // Loading either must return false and not wait for an end that never comes.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.getChildFile ("zero.xml"), true));
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);

    for (auto name : { "nested", "unclosed", "pi", "selfentity", "zero", "fifo" })
    {
        ColourScheme scheme (folder);
        const auto before = scheme.colours;
        EXPECT_FALSE (scheme.loadFromFile (name)) << name;
        EXPECT_EQ (scheme.colours, before) << name;
    }

    // Text that is not UTF-8 (an overlong '<' among others) reads as JUCE reads
    // it, as Windows-1252 text: no markup comes of it.
    const char notUtf8[] = "<s><c id=\"textmain\" r=\"9\" a=\"255\" x=\"\xc0\xbc\xff\"/>\xc0\xbc\xfe</s>";
    // sizeof minus one leaves out the terminating zero.
    ASSERT_TRUE (folder.getChildFile ("latin.xml").replaceWithData (notUtf8, sizeof (notUtf8) - 1));
    ColourScheme latin (folder);
    // The stray bytes fall inside attribute text and character data, so the file still parses and
    // its one entry applies.
    EXPECT_TRUE (latin.loadFromFile ("latin"));
    EXPECT_EQ (argb (latin, cid::textmain), 0xFF090000u);

    // Nesting up to the shared depth cap is still read.
    write ("deep.xml", "<s>" + entry + juce::String::repeatedString ("<n>", qrel::maxXmlDepth - 1)
                           + juce::String::repeatedString ("</n>", qrel::maxXmlDepth - 1) + "</s>");
    ColourScheme deep (folder);
    EXPECT_TRUE (deep.loadFromFile ("deep"));
    EXPECT_EQ (argb (deep, cid::textmain), 0xFF090000u);
}

TEST (SchemeColour, ComponentsAskTheNearestSchemeOwnerAbove)
{
    SchemeOwnerComponent editor;
    juce::Component middle, leaf, outsider;
    editor.addAndMakeVisible (middle);
    middle.addAndMakeVisible (leaf);

    // leaf finds the scheme through middle up to editor. widgetrail falls back to handle, whose
    // default is opaque black.
    EXPECT_EQ (getSchemeColour (&leaf, cid::textmain).getARGB(), 0xFF141414u);
    EXPECT_EQ (getSchemeColour (&leaf, cid::widgetrail, cid::handle).getARGB(), 0xFF000000u);
    EXPECT_EQ (getSchemeColour (&editor, cid::widgetrail).getARGB(), 0x00000000u);
    // A component with no owner above it, or no component at all, gives transparent black.
    EXPECT_EQ (getSchemeColour (&outsider, cid::textmain).getARGB(), 0x00000000u);
    EXPECT_EQ (getSchemeColour (nullptr, cid::textmain).getARGB(), 0x00000000u);
}
} // namespace
