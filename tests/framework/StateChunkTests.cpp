/*
 * Writes trees as XML or binary state chunks and reads them back, and checks that any chunk that
 * is truncated, malformed, too deep, too large or too wide is refused. It also covers the helpers
 * that pare a tree to a shape, turn numeric text into numbers, merge, check the magic and strip
 * unsaved parts. Small helpers build the sample state, write it with writeStateChunk and hand raw
 * text or a memory block to readStateChunk, whose result is judged by isValid and the values it
 * holds. Malformed binary chunks are spelled out byte by byte with compressedInt, following the
 * layout of JUCE's ValueTree writer: a type name ending in a zero byte, a property count, each
 * name and value, then a child count and the children.
 */
#include "framework/StateChunk.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds a root with a magic and a version and one params child. Its values include strings that
// look like numbers or hold a backslash, plus a double, an int and a bool, so each round trip
// touches every kind of value the XML form has to carry as text.
juce::ValueTree makeState()
{
    juce::ValueTree root ("plugindata");
    root.setProperty ("magic", "Brivane", nullptr);
    root.setProperty ("version", "0.9.0", nullptr);
    juce::ValueTree params ("params");
    params.setProperty ("progname", "Bass\\Warm", nullptr);
    params.setProperty ("presetdesc", "1.10", nullptr);
    params.setProperty ("drive", 0.25, nullptr);
    params.setProperty ("mode1", 2, nullptr);
    params.setProperty ("bypass", true, nullptr);
    root.appendChild (params, nullptr);
    return root;
}

// Returns the bytes writeStateChunk produces: XML when asXml is true, binary otherwise.
juce::MemoryBlock chunkOf (const juce::ValueTree& tree, bool asXml)
{
    juce::MemoryBlock block;
    qrel::writeStateChunk (tree, asXml, block);
    return block;
}

// The string's size counts embedded zero bytes, so binary cases built with '\0' reach the reader
// whole.
juce::ValueTree readText (const std::string& text)
{
    return qrel::readStateChunk (text.data(), text.size());
}

juce::ValueTree readBytes (const juce::MemoryBlock& block)
{
    return qrel::readStateChunk (block.getData(), block.getSize());
}

// Compressed ints as JUCE's binary writer stores them.
std::string compressedInt (uint32_t v, bool negative = false)
{
    // The value goes out as little-endian bytes with leading zero bytes dropped, so 0 gives no
    // bytes and 0x7fffffff gives ff ff ff 7f.
    std::string bytes;
    while (v != 0)
    {
        bytes += char (v & 0xff);
        v >>= 8;
    }
    // A count byte comes first, its top bit marking a negative number: compressedInt (0) is the
    // single byte 0, and compressedInt (1, true) is 0x81 followed by 0x01.
    return char (bytes.size() | (negative ? 0x80 : 0)) + bytes;
}
} // namespace

TEST (StateChunk, XmlAndBinaryChunksRoundTrip)
{
    const auto state = makeState();

    const auto xml = chunkOf (state, true);
    ASSERT_GE (xml.getSize(), 5u);
    // The XML form is recognised by its declaration at the very first byte, and it is written with
    // CRLF line ends.
    EXPECT_EQ (0, std::memcmp (xml.getData(), "<?xml", 5));
    EXPECT_TRUE (xml.toString().contains ("\r\n"));
    auto fromXml = readBytes (xml);
    ASSERT_TRUE (fromXml.isValid());
    // presetdesc comes back as the text 1.10, trailing zero included, not as the number 1.1.
    EXPECT_EQ (fromXml.getChild (0)["presetdesc"].toString(), "1.10");

    // Numbers come back bit for bit, and as numbers of the same kind.
    auto exact = state.createCopy();
    auto exactParams = exact.getChild (0);
    // These values need full precision in text: a float widened to double, a third, a tiny
    // negative and a large value with a fraction. Any rounding in the written XML would fail the
    // exact comparison below.
    const double levels[] = { (double) -12.041f, 0.1, 1.0 / 3.0, 440.0, -1e-7, 123456789.125 };
    for (int i = 0; i < 6; ++i)
        exactParams.setProperty (juce::Identifier ("level" + juce::String (i)), levels[i], nullptr);
    auto exactBack = readBytes (chunkOf (exact, true));
    // The XML form gives the numbers back as text, so they are converted before being compared as
    // doubles. mode1, written as an int, must still read as 2.
    qrel::convertNumericStrings (exactBack);
    for (int i = 0; i < 6; ++i)
    {
        const auto& v = exactBack.getChild (0)[juce::Identifier ("level" + juce::String (i))];
        EXPECT_TRUE (v.isDouble()) << i;
        EXPECT_EQ ((double) v, levels[i]) << i;
    }
    EXPECT_EQ (int (exactBack.getChild (0)["mode1"]), 2);

    // Binary values travel as JUCE writes them.
    auto withBlob = state.createCopy();
    // The bytes include 0xff, so any text escaping that changed a byte would show up in the
    // comparison.
    withBlob.getChild (0).setProperty ("blob", juce::var (juce::MemoryBlock ("\x01\x02\x03\xff", 4)), nullptr);
    const auto blobBack = readBytes (chunkOf (withBlob, true));
    ASSERT_TRUE (blobBack.isValid());
    EXPECT_EQ (*blobBack.getChild (0)["blob"].getBinaryData(), juce::MemoryBlock ("\x01\x02\x03\xff", 4));

    const auto binary = chunkOf (state, false);
    auto fromBinary = readBytes (binary);
    ASSERT_TRUE (fromBinary.isValid());
    // The binary form keeps the value kinds, so the tree matches without any conversion.
    EXPECT_TRUE (fromBinary.isEquivalentTo (state));
}

// Anything short of a complete chunk is refused as a whole: JUCE's own binary
// reader would return the part it managed to read.
TEST (StateChunk, EveryTruncationOfAChunkIsRefused)
{
    for (bool asXml : { false, true })
    {
        const auto chunk = chunkOf (makeState(), asXml);
        // The XML text is complete once its root closes; what follows is line ends.
        const size_t complete = asXml ? size_t (chunk.toString().lastIndexOf ("</plugindata>") + 13) : chunk.getSize();
        // n starts at 0, so an empty chunk is refused as well.
        for (size_t n = 0; n < complete; ++n)
            EXPECT_FALSE (qrel::readStateChunk (chunk.getData(), n).isValid()) << (asXml ? "xml " : "binary ") << n;
    }
}

TEST (StateChunk, MalformedChunksAreRefused)
{
    // Binary cases start from a root named plugindata with its terminating zero. noProps is the
    // one-byte count 0, used for an empty property list or an empty child list.
    const std::string root = std::string ("plugindata") + '\0';
    const std::string noProps = compressedInt (0);

    // Each case must be refused as a whole. The XML cases put bytes before the declaration, break
    // the structure, or give base64 sizes that disagree with the data. The binary cases claim
    // counts or sizes beyond the bytes present, use a negative count, give a value the wrong
    // length or an unknown type byte, leave a property name empty, or start a type name with a
    // digit, which XML could not write back.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "shorter than the xml tag", "<?xm" },
        { "byte-order mark before xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><plugindata magic=\"Brivane\"/>" },
        { "white space before xml", " <?xml version=\"1.0\"?><plugindata magic=\"Brivane\"/>" },
        { "unclosed element", "<?xml version=\"1.0\"?><plugindata><params a=\"1\"/>" },
        { "processing instruction inside an element", "<?xml version=\"1.0\"?><plugindata><?x y?>text</plugindata>" },
        { "character beyond unicode", "<?xml version=\"1.0\"?><plugindata a=\"&#x110000;\"/>" },
        { "invalid utf-8", "<?xml version=\"1.0\"?><plugindata a=\"\xC3\"/>" },
        { "attribute without a name", "<?xml version=\"1.0\"?><plugindata base64:=\"AAAA\"/>" },
        { "binary value claiming more bytes than it holds", "<?xml version=\"1.0\"?><plugindata base64:a=\"2000000.AAAA\"/>" },
        { "binary value with a negative size", "<?xml version=\"1.0\"?><plugindata base64:a=\"-1.AAAA\"/>" },
        { "doctype", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"<b/>\">]><plugindata/>" },
        { "binary: two billion children", root + noProps + compressedInt (0x7fffffff) },
        { "binary: negative property count", root + compressedInt (1, true) },
        { "binary: value larger than the chunk", root + compressedInt (1) + "a" + '\0' + compressedInt (0x7ffffff0) + "\x08" + noProps },
        { "binary: int with the wrong size", root + compressedInt (1) + "a" + '\0' + compressedInt (3) + "\x01" + "ab" + noProps },
        { "binary: unknown value type", root + compressedInt (1) + "a" + '\0' + compressedInt (1) + "\x0b" + noProps },
        { "binary: empty property name", root + compressedInt (1) + '\0' + compressedInt (1) + "\x02" + noProps },
        { "binary: name xml cannot carry", std::string ("1st") + '\0' + noProps + noProps },
        { "binary: array element beyond the array", root + compressedInt (1) + "a" + '\0' + compressedInt (3) + "\x07" + compressedInt (2) + compressedInt (1) + "\x02" + noProps },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (readText (c.bytes).isValid()) << c.what;
}

// The parser and the tree conversion recurse per level: nesting beyond what any
// state holds must be refused before it can exhaust the stack.
TEST (StateChunk, DeepNestingAndOversizedChunksAreRefused)
{
    // 200000 opening tags and no closing ones: the chunk must be refused for its depth before
    // recursion runs out of stack.
    std::string deepXml = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 200000; ++i)
        deepXml += "<a>";
    EXPECT_FALSE (readText (deepXml).isValid());

    std::string deepBinary;
    // Each level is a node named a with no properties and one child, so the chunk nests 200000
    // deep and ends without the innermost child's data.
    for (int i = 0; i < 200000; ++i)
        deepBinary += std::string ("a") + '\0' + compressedInt (0) + compressedInt (1);
    EXPECT_FALSE (readText (deepBinary).isValid());

    // Ten levels show that the depth check leaves ordinary nesting alone.
    std::string nestedOk = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 10; ++i)
        nestedOk += "<a>";
    for (int i = 0; i < 10; ++i)
        nestedOk += "</a>";
    EXPECT_TRUE (readText (nestedOk).isValid());

    // One byte above maxStateChunkBytes, all zeros apart from the valid chunk copied to its start.
    juce::MemoryBlock huge (qrel::maxStateChunkBytes + 1, true);
    const auto valid = chunkOf (makeState(), true);
    huge.copyFrom (valid.getData(), 0, valid.getSize()); // a valid chunk padded with zeros
    EXPECT_FALSE (readBytes (huge).isValid());
    // At exactly maxStateChunkBytes the same bytes are read, so the limit is inclusive and the
    // zeros after the closed root are ignored.
    huge.setSize (qrel::maxStateChunkBytes);
    EXPECT_TRUE (readBytes (huge).isValid());
}

TEST (StateChunk, NodeAndPropertyCapsHoldInBothForms)
{
    // A root with empty children (the root counts as a node), or a root with
    // many properties: at the cap it is read, one more is refused.
    const auto wide = [] (int children, int properties) {
        // Properties are ints named p0, p1 and so on, and children are empty nodes named n, so
        // only the counts differ between cases.
        juce::ValueTree root ("plugindata");
        for (int i = 0; i < properties; ++i)
            root.setProperty ("p" + juce::String (i), i, nullptr);
        for (int i = 0; i < children; ++i)
            root.appendChild (juce::ValueTree ("n"), nullptr);
        return root;
    };

    struct Case { int children, properties; bool accepted; };
    // Counting the root, maxStateChunkNodes - 1 children reach the node cap exactly. With a cap of
    // N, N - 1 children are read and N are refused. The property cases have no children, so only
    // the root's properties count, and both forms must agree on every case.
    for (const auto& c : { Case { qrel::maxStateChunkNodes - 1, 0, true }, Case { qrel::maxStateChunkNodes, 0, false },
                           Case { 0, qrel::maxStateChunkProperties, true }, Case { 0, qrel::maxStateChunkProperties + 1, false } })
        for (bool asXml : { true, false })
            EXPECT_EQ (readBytes (chunkOf (wide (c.children, c.properties), asXml)).isValid(), c.accepted)
                << c.children << " nodes, " << c.properties << " properties, xml " << asXml;
}

TEST (StateChunk, OnlyNodesTheShapeHasAreKept)
{
    // The shape allows one params child and two X children under plugindata.
    juce::ValueTree shape ("plugindata");
    shape.appendChild (juce::ValueTree ("params"), nullptr);
    shape.appendChild (juce::ValueTree ("X"), nullptr);
    shape.appendChild (juce::ValueTree ("X"), nullptr);

    juce::ValueTree state ("plugindata");
    state.setProperty ("magic", "Brivane", nullptr);
    state.appendChild (juce::ValueTree ("X").setProperty ("n", 10, nullptr), nullptr);
    juce::ValueTree junk ("junk");
    junk.appendChild (juce::ValueTree ("params"), nullptr);
    state.appendChild (junk, nullptr);
    juce::ValueTree params ("params");
    params.setProperty ("a", 2, nullptr).setProperty ("unknown", "kept", nullptr);
    params.appendChild (juce::ValueTree ("inside"), nullptr);
    state.appendChild (params, nullptr);
    state.appendChild (juce::ValueTree ("X").setProperty ("n", 11, nullptr), nullptr);
    state.appendChild (juce::ValueTree ("X").setProperty ("n", 12, nullptr), nullptr);

    // Children are matched to the shape by type and count, in the state's own order. X(10) takes
    // the first X. junk has no place and is dropped together with the params inside it. params
    // keeps its properties but loses inside, because the shape's params has no children. X(11)
    // takes the second X, and X(12) finds none left.
    const auto kept = qrel::keepKnownNodes (state, shape);
    ASSERT_EQ (kept.getNumChildren(), 3);
    EXPECT_EQ (kept["magic"].toString(), "Brivane");
    EXPECT_EQ (int (kept.getChild (0)["n"]), 10);
    EXPECT_EQ (kept.getChild (1).getType().toString(), "params");
    EXPECT_EQ (int (kept.getChild (1)["a"]), 2);
    EXPECT_EQ (kept.getChild (1)["unknown"].toString(), "kept"); // properties all stay
    EXPECT_EQ (kept.getChild (1).getNumChildren(), 0);
    EXPECT_EQ (int (kept.getChild (2)["n"]), 11);

    // A shape with a different root type gives an invalid tree, not a pared one.
    EXPECT_FALSE (qrel::keepKnownNodes (state, juce::ValueTree ("other")).isValid());
}

// Whatever one form accepts must save and read back in the other: a tree at the
// deepest allowed level passes both, one level more fails both.
TEST (StateChunk, NestingLimitIsTheSameInBothForms)
{
    // Builds a chain of levels nodes, root included, each the only child of the one above.
    for (const int levels : { qrel::maxStateChunkDepth, qrel::maxStateChunkDepth + 1 })
    {
        juce::ValueTree root ("n");
        auto leaf = root;
        // i starts at 1 because the root is the first level.
        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child ("n");
            leaf.appendChild (child, nullptr);
            leaf = child;
        }
        const bool allowed = levels <= qrel::maxStateChunkDepth;
        for (const bool asXml : { true, false })
            EXPECT_EQ (readBytes (chunkOf (root, asXml)).isValid(), allowed) << levels << " levels, xml " << asXml;
    }
}

// JUCE's reader decodes overlong and other ill-formed UTF-8; a two-byte '<'
// followed by '?' inside an element made its parser loop forever.
TEST (StateChunk, IllFormedUtf8IsRefused)
{
    // Each value sits inside an attribute, so the cases differ only in the bytes of that text.
    const std::string head = "<?xml version=\"1.0\"?><params name=\"";
    const std::string tail = "\"/>";
    const std::pair<const char*, bool> cases[] = {
        { "plain", true },
        { "caf\xc3\xa9", true },             // e acute
        { "\xe2\x80\x89", true },             // thin space
        { "\xf0\x9f\x8e\xb5", true },        // a four-byte character
        { "\xc0\xbc?", false },               // overlong '<'
        { "\xe0\x80\xbc", false },            // overlong '<' in three bytes
        { "\xed\xa0\x80", false },            // a surrogate half
        { "\xf4\x90\x80\x80", false },       // above U+10FFFF
        { "\xc3", false },                     // cut short
    };
    for (const auto& [value, valid] : cases)
        EXPECT_EQ (readText (head + value + tail).isValid(), valid) << value;

    // The same overlong sequence in element text, followed by '?' and a later '?>', must be
    // refused as well. Reaching the next statement at all shows that the reader stops.
    EXPECT_FALSE (readText ("<?xml version=\"1.0\"?><p>\xc0\xbc?x?>text</p>").isValid());
}

TEST (StateChunk, HandWrittenXmlWithCommentsAndEntitiesIsRead)
{
    // Besides a declaration with an encoding, the text holds comments before and inside the root,
    // a single-quoted attribute, a named entity and a hexadecimal character reference. Together
    // they must decode to A & B A.
    const auto tree = readText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by hand -->\n"
                                "<plugindata magic=\"Brivane\">\n  <params progname='A &amp; B &#x41;'/> <!-- x -->\n</plugindata>\n");
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (qrel::checkStateMagic (tree));
    EXPECT_EQ (tree.getChildWithName ("params")["progname"].toString(), "A & B A");
}

TEST (StateChunk, MagicMustMatchExactly)
{
    // The check fails on a missing property, on a different letter case and on an invalid tree.
    juce::ValueTree tree ("plugindata");
    EXPECT_FALSE (qrel::checkStateMagic (tree));
    tree.setProperty ("magic", "brivane", nullptr);
    EXPECT_FALSE (qrel::checkStateMagic (tree));
    tree.setProperty ("magic", "Brivane", nullptr);
    EXPECT_TRUE (qrel::checkStateMagic (tree));
    EXPECT_FALSE (qrel::checkStateMagic ({}));
}

TEST (StateChunk, VersionNumbers)
{
    // Components weigh 65536, 256 and 1 and are not clamped: 1.1.2 gives 65536 + 256 + 2 = 65794,
    // and 1.300 gives 65536 + 300 * 256. A comma separates like a dot, spaces are ignored and a
    // letter counts as 0 (1.x.5 = 65541). An empty component is skipped, so 1..2 reads as 1.2 =
    // 66048, and a leading minus makes the whole number negative.
    const struct
    {
        const char* text;
        int number;
    } cases[] = {
        { "1.1.2", 65794 }, { "0.9.0", 2304 }, { "", 0 },         { "2,3", 131840 },
        { "1.x.5", 65541 }, { "1.1.3", 65795 }, { " 2 . 0 ", 131072 }, { "1..2", 66048 },
        { "-1.0.0", -65536 }, { "1.300", 65536 + 76800 },
        // Beyond 32 bits the number saturates instead of wrapping into an old version.
        { "65536.0.0", 2147483647 }, { "99999999999999", 2147483647 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qrel::parseVersionNumber (c.text), c.number) << c.text;
}

TEST (StateChunk, NumericStringsBecomeNumbers)
{
    // Each expected var fixes both the kind and the text. 3 stays an int, 440.0 and 1e3 become
    // doubles, 1,5 is read up to the comma as 1.0, and a lone space becomes the int 0. Words and
    // the empty string stay strings.
    const struct
    {
        const char* text;
        juce::var expected;
    } cases[] = {
        { "440.0", 440.0 }, { "3", 3 },     { "-12", -12 },     { "1,5", 1.0 },        { " ", 0 },
        { "true", "true" }, { "Init", "Init" }, { "", "" }, { "1e3", 1000.0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("params");
        tree.setProperty ("value", c.text, nullptr);
        qrel::convertNumericStrings (tree);
        const auto& v = tree["value"];
        EXPECT_EQ (v.isString(), c.expected.isString()) << c.text;
        EXPECT_EQ (v.isDouble(), c.expected.isDouble()) << c.text;
        EXPECT_EQ (v.toString(), c.expected.toString()) << c.text;
    }

    // Free texts keep their exact spelling.
    juce::ValueTree root ("plugindata");
    juce::ValueTree params ("params");
    params.setProperty ("progname", "1.10", nullptr);
    params.setProperty ("presetdesc", "2024-01-05", nullptr);
    params.setProperty ("drive", "0.5", nullptr);
    root.appendChild (params, nullptr);
    // The second argument names properties left as text, so progname keeps 1.10 and the date keeps
    // its dashes, while drive becomes a double. The call on root reaches params, so conversion
    // goes down into children.
    qrel::convertNumericStrings (root, { "progname", "presetdesc" });
    EXPECT_EQ (params["progname"], juce::var ("1.10"));
    EXPECT_EQ (params["presetdesc"], juce::var ("2024-01-05"));
    EXPECT_TRUE (params["drive"].isDouble());
}

TEST (StateChunk, MergeAddsAndOverwritesButNeverRemoves)
{
    juce::ValueTree target ("plugindata");
    juce::ValueTree tp ("params");
    tp.setProperty ("a", 1, nullptr);
    tp.setProperty ("keep", 7, nullptr);
    target.appendChild (tp, nullptr);
    target.appendChild (juce::ValueTree ("X").setProperty ("n", 0, nullptr), nullptr);
    target.appendChild (juce::ValueTree ("X").setProperty ("n", 1, nullptr), nullptr);
    target.appendChild (juce::ValueTree ("X").setProperty ("n", 2, nullptr), nullptr);

    juce::ValueTree source ("plugindata");
    source.appendChild (juce::ValueTree ("X").setProperty ("n", 10, nullptr), nullptr);
    juce::ValueTree sp ("params");
    sp.setProperty ("a", 2, nullptr);
    sp.setProperty ("new", "x", nullptr);
    source.appendChild (sp, nullptr);
    juce::ValueTree y ("Y");
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree yChild ("Z");
        yChild.setProperty ("i", i, nullptr);
        yChild.appendChild (juce::ValueTree ("leaf").setProperty ("i", i, nullptr), nullptr);
        y.appendChild (yChild, nullptr);
    }
    source.appendChild (y, nullptr);

    juce::UndoManager undo;
    // Each source child is matched by type to the first target child of that type. Unmatched ones
    // are appended with their subtrees, and properties are added or overwritten, never removed.
    qrel::mergeStateInto (target, source, &undo);

    // params is matched even though it comes second in the source, so position plays no part in
    // matching.
    EXPECT_EQ (int (tp["a"]), 2);
    EXPECT_EQ (int (tp["keep"]), 7);
    EXPECT_EQ (tp["new"].toString(), "x");
    // Only the first X is matched; the others stay.
    EXPECT_EQ (int (target.getChild (1)["n"]), 10);
    // The target's children are params and then three X, so index 1 is the first X, now holding
    // the source's n of 10.
    EXPECT_EQ (int (target.getChild (2)["n"]), 1);
    EXPECT_EQ (int (target.getChild (3)["n"]), 2);
    // New subtrees arrive whole and in order.
    const auto newY = target.getChildWithName ("Y");
    ASSERT_EQ (newY.getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (int (newY.getChild (i).getChild (0)["i"]), i);

    // All of it is one undoable edit of the target.
    undo.undo();
    // A single undo() reverts the property changes and the added Y together, since all of them
    // went into the undo manager's current transaction.
    EXPECT_EQ (int (tp["a"]), 1);
    EXPECT_FALSE (tp.hasProperty ("new"));
    EXPECT_FALSE (target.getChildWithName ("Y").isValid());

    // Trees with different roots do not merge at all.
    juce::ValueTree other ("otherroot");
    other.appendChild (juce::ValueTree ("params").setProperty ("a", 5, nullptr), nullptr);
    // A different root type leaves the target untouched, so a keeps the 1 the undo restored.
    qrel::mergeStateInto (target, other, nullptr);
    EXPECT_EQ (int (tp["a"]), 1);
}

TEST (StateChunk, UnsavedPartsAreStrippedAtAnyDepth)
{
    auto state = makeState();
    auto params = state.getChildWithName ("params");
    params.setProperty ("presetundotimestamp", 1234, nullptr);
    params.setProperty ("vd", 1, nullptr);
    juce::ValueTree events ("guievents");
    events.appendChild (juce::ValueTree ("exportprogram").setProperty ("filepath", "/tmp/x", nullptr), nullptr);
    state.appendChild (events, nullptr);
    state.appendChild (events.createCopy(), nullptr);
    params.appendChild (juce::ValueTree ("guievents"), nullptr);
    for (auto* type : { "globalparams", "vd", "valranges", "stringtables" })
        state.appendChild (juce::ValueTree (type), nullptr);

    // The strip removes guievents wherever they are: at the top, repeated, and under params. It
    // also removes the globalparams, vd, valranges and stringtables children and the
    // presetundotimestamp and vd properties, leaving params as the only child with its other
    // properties intact.
    qrel::stripUnsavedState (state);

    ASSERT_EQ (state.getNumChildren(), 1);
    EXPECT_EQ (params.getNumChildren(), 0);
    EXPECT_FALSE (params.hasProperty ("presetundotimestamp"));
    EXPECT_FALSE (params.hasProperty ("vd"));
    EXPECT_TRUE (params.hasProperty ("drive"));
}
