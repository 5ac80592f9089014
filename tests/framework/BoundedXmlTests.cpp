#include "framework/BoundedXml.h"
#include "framework/SettingsFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<n>", depth) + juce::String::repeatedString ("</n>", depth);
}
} // namespace

// The guard in front of the parser passes what the plug-in's files hold and
// refuses what would make the parser recurse without bound, loop or expand
// entities of the document's own.
TEST (BoundedXml, PassesOurFilesAndRefusesWhatTheParserCannotSurvive)
{
    juce::StringPairArray settings (false);
    settings.set ("lastexportfolder", juce::CharPointer_UTF8 ("/home/a & b/<presets> \"x\" 'y'\n\xc3\xa4"));
    settings.set ("guiscale", "125.0");
    const auto written = qrel::SettingsFile::format (settings);

    const struct
    {
        juce::String text;
        bool passes;
    } cases[] = {
        { written.toString(), true },
        { "<?xml version=\"1.0\"?>\n<!-- c --><a x='1'><![CDATA[<b>]]>&#x41;&#65;<b/></a>", true },
        { "<!DOCTYPE a [ <!ELEMENT a ANY> ]><a/>", true },
        { nested (qrel::maxXmlDepth), true },
        { nested (qrel::maxXmlDepth + 1), false },
        { juce::String::repeatedString ("<n>", 30000), false }, // unclosed tags
        { "<a><?pi?>text</a>", false },                         // the parser loops forever
        { "<!DOCTYPE a [ <!ENTITY e \"&e;\"> ]><a>&e;</a>", false }, // it recurses forever
        { "<!DOCTYPE a [ <!ENTITY e \"<a>\"> ]><a>&e;</a>", false }, // markup from an entity
        { "<a>&#0;</a>", false },
        // Character references as long as the parser reads them, leading zeros included.
        { "<a b=\"&#000000000065;\">&#x00000041;&#00000065;</a>", true },
        { "<a>&#0000000000065;</a>", false }, // 13 digits: the parser stops
        { "<a>&#x000000041;</a>", false },    // 9 hex digits
        { "<a>&#x0000D800;</a>", false },
        { "<a>&#x00110000;</a>", false },
        { "<a>&#004294967361;</a>", false },  // 'A' once cut to 32 bits
        { "<a b=\"1\"", false },
        { "", false },
        { "text", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (qrel::parseBoundedXml (c.text) != nullptr, c.passes) << c.text.substring (0, 80);
        const auto* utf8 = c.text.toRawUTF8();
        EXPECT_EQ (qrel::checkXmlText (utf8, std::strlen (utf8), {}), c.passes) << c.text.substring (0, 80);
    }

    // JUCE's decoder reads an overlong '<' as markup: the check sees it too,
    // here a processing instruction inside the element (the parser would hang).
    const juce::String overlong (juce::CharPointer_UTF8 ("<a>\xc0\xbc?pi?>text</a>"));
    EXPECT_EQ (qrel::parseBoundedXml (overlong), nullptr);

    // What is written reads back as it was.
    juce::StringPairArray read (false);
    const brivane::test::ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("settings");
    ASSERT_TRUE (file.replaceWithData (written.getData(), written.getSize()));
    ASSERT_EQ (qrel::SettingsFile::read (file, read), qrel::SettingsFile::DiskState::read);
    EXPECT_EQ (read, settings);
}

TEST (BoundedXml, AValueThatIsXmlIsStoredAsSuchOnlyWhileTheFileStaysReadable)
{
    // JUCE stores a value that parses as XML as a child element; one nested so
    // deep that the file would pass the depth cap stays text.
    for (const int depth : { 2, qrel::maxXmlDepth - 2, qrel::maxXmlDepth - 1, qrel::maxXmlDepth + 5 })
    {
        const bool asElement = depth <= qrel::maxXmlDepth - 2; // below "PROPERTIES" and "VALUE"
        juce::StringPairArray values (false);
        values.set ("v", nested (depth));
        const brivane::test::ScopedTempFolder temp;
        const auto file = temp.folder.getChildFile ("settings");
        const auto written = qrel::SettingsFile::format (values);
        ASSERT_TRUE (file.replaceWithData (written.getData(), written.getSize()));

        juce::StringPairArray read (false);
        EXPECT_EQ (qrel::SettingsFile::read (file, read), qrel::SettingsFile::DiskState::read) << depth;
        EXPECT_EQ (read["v"], asElement ? nested (depth).replace ("<n></n>", "<n/>") : nested (depth)) << depth;
    }
}

TEST (BoundedXml, AValueOfTextAndElementsReadsAsItsText)
{
    // JUCE's one-line writer crashed on an element that follows text.
    const brivane::test::ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("settings");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES>"
                                       "<VALUE name=\"mixed\"><v>t<a x=\"1\"><b/></a>u<c/></v></VALUE>"
                                       "<VALUE name=\"plain\"><v><a><b/></a></v></VALUE></PROPERTIES>"));
    juce::StringPairArray read (false);
    EXPECT_EQ (qrel::SettingsFile::read (file, read), qrel::SettingsFile::DiskState::read);
    const auto mixed = juce::parseXML (read["mixed"]);
    ASSERT_NE (mixed, nullptr);
    EXPECT_TRUE (mixed->isEquivalentTo (juce::parseXML ("<v>t<a x=\"1\"><b/></a>u<c/></v>").get(), false));
    EXPECT_EQ (read["plain"], "<v><a><b/></a></v>");
}
