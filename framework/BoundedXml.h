#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

// The one guard in front of JUCE's XML parser for everything the plug-in reads
// as XML (state chunks, preset files, the settings file, the registry store,
// colour schemes). JUCE's parser recurses once per element level, expands
// entities of a document's DTD without bound (also into markup) and can loop
// forever on a processing instruction inside an element; so a text is scanned
// first, without recursion, and only what passes reaches the parser.
namespace qrel
{
// Deepest element nesting any file of ours may hold; the product's files are
// two or three levels deep.
constexpr int maxXmlDepth = 64;

// Files read as XML documents other than state chunks (settings, registry,
// schemes) are a few kilobytes; anything far larger is not one of them.
constexpr size_t maxXmlFileBytes = size_t (1) << 20;

struct XmlRules
{
    int maxDepth = maxXmlDepth;
    int maxElements = INT_MAX;
    int maxAttributes = INT_MAX; // all elements together

    // A document type declaration is skipped as the parser skips it; since no
    // entity of it is ever allowed, its content is never used.
    bool allowDoctype = true;

    // A reader's own checks of element names and of attributes (name with value,
    // both as in the text); null: whatever the parser takes.
    bool (*acceptElementName) (const char* name, size_t length) = nullptr;
    bool (*acceptAttribute) (const char* name, size_t nameLength, const char* value, size_t valueLength) = nullptr;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
// JUCE's decoder reads overlong forms too, so a two-byte '<' would be markup
// to the parser that no check of the bytes had seen.
bool isValidUtf8 (const uint8_t* text, size_t numBytes);

// The text as valid UTF-8: a surrogate pair written as two three-byte forms
// (CESU-8) becomes its character, and each other run of bytes that is no
// character (a lone surrogate, Latin-1, an overlong form, beyond U+10FFFF)
// becomes U+FFFD. JUCE's XML writer turns such bytes into character
// references that no reader takes back.
juce::String toValidUtf8 (const juce::String& text);

// True when the text (valid UTF-8, read up to numBytes or its first zero byte)
// is one element within the rules that JUCE's parser reads as this scan does
// (where the two could differ, the text is refused): elements, attributes,
// text, comments and CDATA; processing instructions only before the root;
// entities only the five named ones and character references.
bool checkXmlText (const char* text, size_t numBytes, const XmlRules& rules);

// Parses a document that passes checkXmlText with the rules; nullptr otherwise.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, const XmlRules& rules = {});

// Reads a file through readRegularFile (a regular file of at most maxBytes),
// decodes it as JUCE's XML file reader does (a byte-order mark selects UTF-16
// or UTF-8, else UTF-8) and parses it through parseBoundedXml. nullptr for a
// missing, refused, malformed or too deep file.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes = maxXmlFileBytes);
} // namespace qrel
