#include "framework/StateChunk.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <cstring>
#include <limits>

namespace qrel
{
const char* const stateMagic = "Brivane";
const char* const stateVersion = "0.9.0";
const char* const statePluginVersion = "1.1.2";

namespace
{
const juce::Identifier idVd ("vd");
const juce::Identifier idPresetUndoTimestamp ("presetundotimestamp");

// Children a chunk never carries: the command channel (a stored command would run
// on restore), the settings mirror (a chunk must not rewrite the settings file),
// display data and tables that are rebuilt at run time.
const char* const unsavedNodeTypes[] = { "valranges", "guievents", "stringtables", "globalparams", "vd" };

// Strict UTF-8: JUCE's reader decodes overlong forms too, so a two-byte '<'
// would be markup to the XML parser that no check before it had seen.
bool isValidUtf8 (const uint8_t* text, size_t numBytes)
{
    size_t i = 0;
    while (i < numBytes)
    {
        const uint8_t c = text[i];
        int extra = 0;
        uint8_t lo = 0x80, hi = 0xbf; // allowed range of the first continuation byte
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            if (c == 0xe0)
                lo = 0xa0; // overlong
            else if (c == 0xed)
                hi = 0x9f; // surrogates
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            if (c == 0xf0)
                lo = 0x90; // overlong
            else if (c == 0xf4)
                hi = 0x8f; // above U+10FFFF
        }
        else
            return false;

        if (numBytes - i <= size_t (extra))
            return false;
        if (text[i + 1] < lo || text[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((text[i + size_t (k)] & 0xc0) != 0x80)
                return false;
        i += size_t (extra) + 1;
    }
    return true;
}

// Node types and property names must be names the XML form can carry, or a state
// read from a binary chunk could not be saved and read again.
bool isStorableName (const char* name, size_t length)
{
    const auto isStart = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
    const auto isBody = [&] (char c) { return isStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };

    // The XML form names a binary value "base64:" plus the property's name; a name
    // of our own never starts that way.
    if (length >= 7 && std::memcmp (name, "base64:", 7) == 0)
        return false;

    if (length == 0 || ! isStart (name[0]))
        return false;
    for (size_t i = 1; i < length; ++i)
        if (! isBody (name[i]))
            return false;
    return true;
}

// Walks JUCE's binary value-tree form without building anything, so that the JUCE
// reader only ever sees data it reads completely: JUCE's reader trusts the counts
// and sizes in the data (it reserves for them up front) and returns half-read trees.
class BinaryChunkCheck
{
public:
    BinaryChunkCheck (const uint8_t* data, size_t numBytes) : pos (data), end (data + numBytes) {}

    bool tree (int depth)
    {
        if (depth > maxStateChunkDepth || ++numNodes > maxStateChunkNodes || ! name())
            return false;

        int numProperties = 0;
        if (! compressedInt (numProperties) || numProperties < 0
            || numProperties > maxStateChunkProperties - totalProperties)
            return false;
        totalProperties += numProperties;

        for (int i = 0; i < numProperties; ++i)
            if (! name() || ! value (depth))
                return false;

        int numChildren = 0;
        if (! compressedInt (numChildren) || numChildren < 0)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    enum Marker : uint8_t { Int = 1, BoolTrue, BoolFalse, Double, String, Int64, Array, Binary, Undefined };

    bool compressedInt (int& result)
    {
        if (pos >= end)
            return false;

        const uint8_t sizeByte = *pos++;
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || end - pos < numBytes)
            return false;

        uint32_t v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= uint32_t (pos[i]) << (8 * i);
        pos += numBytes;

        result = (sizeByte & 0x80) != 0 ? -int (v) : int (v);
        return true;
    }

    // A zero-terminated node type or property name.
    bool name()
    {
        auto* terminator = static_cast<const uint8_t*> (std::memchr (pos, 0, size_t (end - pos)));
        if (terminator == nullptr || ! isStorableName (reinterpret_cast<const char*> (pos), size_t (terminator - pos)))
            return false;

        pos = terminator + 1;
        return true;
    }

    bool value (int depth)
    {
        int numBytes = 0;
        if (! compressedInt (numBytes) || numBytes < 0 || end - pos < numBytes)
            return false;
        if (numBytes == 0)
            return true; // void

        const uint8_t* const valueEnd = pos + numBytes;
        const uint8_t marker = *pos++;
        const auto fixedSize = [&] (int size) {
            pos = valueEnd;
            return numBytes == size + 1;
        };

        switch (marker)
        {
            case Int: return fixedSize (4);
            case Int64:
            case Double: return fixedSize (8);
            case BoolTrue:
            case BoolFalse:
            case Undefined: return fixedSize (0);
            case String:
            {
                auto* terminator = static_cast<const uint8_t*> (std::memchr (pos, 0, size_t (valueEnd - pos)));
                const bool ok = isValidUtf8 (pos, size_t ((terminator != nullptr ? terminator : valueEnd) - pos));
                pos = valueEnd;
                return ok;
            }
            case Binary: pos = valueEnd; return true;
            case Array:
            {
                if (depth >= maxStateChunkDepth)
                    return false;

                const uint8_t* const outerEnd = end;
                end = valueEnd; // elements must lie inside the array's own size
                int numElements = 0;
                bool ok = compressedInt (numElements) && numElements >= 0;
                for (int i = 0; ok && i < numElements; ++i)
                    ok = value (depth + 1);
                ok = ok && pos == valueEnd;
                end = outerEnd;
                return ok;
            }
            default: return false;
        }
    }

    const uint8_t* pos;
    const uint8_t* end;
    int numNodes = 0;
    int totalProperties = 0;
};

// A strict tokenizer for the XML a chunk may hold: elements, attributes, text,
// comments and CDATA, with processing instructions only before the root. It accepts
// nothing that JUCE's parser would read differently, bounds the nesting depth
// (the parser and the tree conversion recurse once per level) and refuses a
// processing instruction inside an element, where the parser can loop forever.
class XmlChunkCheck
{
public:
    XmlChunkCheck (const char* text, size_t numBytes) : pos (text), end (text + numBytes) {}

    bool document()
    {
        if (! skipMisc() || startsWith ("<!DOCTYPE") || ! (at ('<') && isNameChar (peek (1))))
            return false;
        return element();
    }

private:
    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    char peek (size_t offset) const { return size_t (end - pos) > offset ? pos[offset] : 0; }
    bool at (char c) const { return pos < end && *pos == c; }

    bool startsWith (const char* marker) const
    {
        const auto n = std::strlen (marker);
        return size_t (end - pos) >= n && std::memcmp (pos, marker, n) == 0;
    }

    bool skipPast (const char* marker)
    {
        const auto n = std::strlen (marker);
        for (; size_t (end - pos) >= n; ++pos)
            if (std::memcmp (pos, marker, n) == 0)
            {
                pos += n;
                return true;
            }
        return false;
    }

    void skipSpace()
    {
        while (pos < end && isSpace (*pos))
            ++pos;
    }

    // White space, comments and processing instructions, as the parser skips them.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                pos += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                pos += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else
                return true;
        }
    }

    bool entity()
    {
        for (auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }

        if (! startsWith ("&#"))
            return false;
        pos += 2;
        const bool hex = at ('x');
        if (hex)
            ++pos;

        int digits = 0;
        uint32_t code = 0;
        while (pos < end && (std::isdigit ((unsigned char) *pos) || (hex && std::isxdigit ((unsigned char) *pos))))
        {
            code = code * (hex ? 16u : 10u) + uint32_t (juce::CharacterFunctions::getHexDigitValue (juce::juce_wchar (*pos)));
            ++pos;
            if (++digits > 7)
                return false;
        }
        // Only characters that text can hold: no zero, no surrogate, nothing beyond Unicode.
        if (digits == 0 || ! at (';') || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++pos;
        return true;
    }

    bool name (bool isAttribute = false)
    {
        const char* start = pos;
        while (pos < end && isNameChar (*pos))
            ++pos;
        if (isAttribute && pos - start > 7 && std::memcmp (start, "base64:", 7) == 0)
            start += 7; // a binary value's attribute: the property name follows
        return isStorableName (start, size_t (pos - start));
    }

    // JUCE's form of a binary value: byte count, '.', six bits per character. The
    // reader allocates the count before it looks at the characters, so the count
    // must not claim more than the characters hold.
    static bool isBinaryValue (const char* start, const char* end)
    {
        static const char* const alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        const char* p = start;
        uint64_t count = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if ((count = count * 10 + uint64_t (*p - '0')) > maxStateChunkBytes)
                return false;
        if (p == start || p == end || *p != '.')
            return false;
        ++p;
        for (const char* c = p; c < end; ++c)
            if (std::strchr (alphabet, *c) == nullptr || *c == 0)
                return false;
        return count * 8 <= uint64_t (end - p) * 6;
    }

    bool quotedValue()
    {
        const char quote = *pos++;
        while (pos < end)
        {
            const char c = *pos;
            if (c == quote)
            {
                ++pos;
                return true;
            }
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
                ++pos;
        }
        return false;
    }

    bool element()
    {
        if (++depth > maxStateChunkDepth || ++numNodes > maxStateChunkNodes)
            return false;

        ++pos; // '<'
        if (! name())
            return false;

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                pos += 2;
                --depth;
                return true;
            }
            if (at ('>'))
            {
                ++pos;
                return content();
            }

            const char* const nameStart = pos;
            if (++numAttributes > maxStateChunkProperties || ! name (true))
                return false;
            const bool isBinary = pos - nameStart > 7 && std::memcmp (nameStart, "base64:", 7) == 0;
            skipSpace();
            if (! at ('='))
                return false;
            ++pos;
            skipSpace();
            const char* const valueStart = pos + 1;
            if (! (at ('"') || at ('\'')) || ! quotedValue())
                return false;
            if (isBinary && ! isBinaryValue (valueStart, pos - 1))
                return false;
        }
    }

    bool content()
    {
        while (pos < end)
        {
            if (*pos == '&')
            {
                if (! entity())
                    return false;
                continue;
            }
            if (*pos != '<')
            {
                ++pos;
                continue;
            }

            if (peek (1) == '/')
            {
                if (! skipPast (">"))
                    return false;
                --depth;
                return true;
            }

            bool ok = true;
            if (startsWith ("<!--"))
                ok = (pos += 4, skipPast ("-->"));
            else if (startsWith ("<![CDATA["))
                ok = (pos += 9, skipPast ("]]>"));
            else if (isNameChar (peek (1)))
                ok = element();
            else
                ok = false;

            if (! ok)
                return false;
        }
        return false; // unclosed element
    }

    const char* pos;
    const char* end;
    int depth = 0;
    int numNodes = 0;
    int numAttributes = 0;
};

juce::ValueTree readXmlChunk (const char* text, size_t numBytes)
{
    // The text ends at the first zero byte, as the parser sees it.
    if (auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = size_t (terminator - text);

    if (! isValidUtf8 (reinterpret_cast<const uint8_t*> (text), numBytes) || ! XmlChunkCheck (text, numBytes).document())
        return {};

    const juce::String xmlText (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes));
    if (auto xml = juce::XmlDocument::parse (xmlText))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

// The leading number of the text, correctly rounded, so that a saved double reads
// back bit for bit (JUCE's own text-to-double can be an ulp off), and independent
// of the C locale that a host may have set.
double readLeadingDouble (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* first = utf8.data();
    const char* const last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars (first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

// JUCE writes doubles to XML with up to 16 significant digits, which can move a
// value by one step on every save and load. The shortest text that reads back
// exactly is used instead; it keeps a decimal point, so it is read as a double again.
void writeDoublesExactly (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree[name];
        if (! value.isDouble() || ! std::isfinite ((double) value))
            continue;

        char text[64];
        const auto result = std::to_chars (text, text + sizeof (text) - 2, (double) value);
        if (result.ec != std::errc())
            continue;
        std::string s (text, result.ptr);
        if (s.find_first_of (".e") == std::string::npos)
            s += ".0";
        tree.setProperty (name, juce::String (s), nullptr);
    }
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        writeDoublesExactly (child);
    }
}

bool looksNumeric (const juce::String& text)
{
    const int length = text.length();
    return length >= 1 && length < 64 && text.containsOnly ("0123456789,. +-e");
}
} // namespace

void convertNumericStrings (juce::ValueTree& tree, const juce::Array<juce::Identifier>& keepAsText)
{
    if (! tree.isValid())
        return;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree[name];
        // Only texts: values that are numbers already would lose digits on the way
        // through text, and binary blocks and arrays are data.
        if (keepAsText.contains (name) || ! value.isString())
            continue;

        const auto text = value.toString();
        if (! looksNumeric (text))
            continue;

        if (text.containsAnyOf (".,e"))
            tree.setProperty (name, readLeadingDouble (text), nullptr);
        else
            tree.setProperty (name, text.getIntValue(), nullptr);
    }

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        convertNumericStrings (child, keepAsText);
    }
}

void stripUnsavedState (juce::ValueTree& state)
{
    for (auto* type : unsavedNodeTypes)
        removeChildrenOfTypeRecursive (state, juce::Identifier (type), nullptr);
    removePropertyRecursive (state, idVd, nullptr);
    removePropertyRecursive (state, idPresetUndoTimestamp, nullptr);
}

juce::ValueTree readStateChunk (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStateChunkBytes)
        return {};

    auto* bytes = static_cast<const uint8_t*> (data);
    if (numBytes >= 5 && std::memcmp (bytes, "<?xml", 5) == 0)
        return readXmlChunk (static_cast<const char*> (data), numBytes);

    // The root is level 1, as in the XML check, so both forms allow the same depth.
    if (! BinaryChunkCheck (bytes, numBytes).tree (1))
        return {};
    return juce::ValueTree::readFromData (data, numBytes);
}

void writeStateChunk (const juce::ValueTree& state, bool asXml, juce::MemoryBlock& destination)
{
    juce::MemoryOutputStream out (destination, false);
    if (asXml)
    {
        auto exact = state.createCopy();
        writeDoublesExactly (exact);
        if (auto xml = exact.createXml())
            xml->writeTo (out, juce::XmlElement::TextFormat()); // UTF-8 declaration, wrap at 60, "\r\n"
    }
    else
    {
        state.writeToStream (out);
    }
    out.flush();
}
} // namespace qrel
