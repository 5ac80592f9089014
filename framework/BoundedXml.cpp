#include "framework/BoundedXml.h"

#include "framework/RegularFile.h"

#include <cctype>
#include <cstring>

namespace qrel
{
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

namespace
{
// The length of the valid UTF-8 sequence at text (0 when there is none) and its character.
size_t decodeUtf8 (const uint8_t* text, size_t numBytes, uint32_t& character)
{
    const uint8_t c = text[0];
    size_t length = c < 0x80 ? 1 : c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
    if (length == 0 || length > numBytes || ! isValidUtf8 (text, length))
        return 0;
    character = length == 1 ? c : uint32_t (c & (0xff >> (length + 1)));
    for (size_t k = 1; k < length; ++k)
        character = (character << 6) | (text[k] & 0x3fu);
    return length;
}

// A surrogate written as a three-byte form (as CESU-8 does): 0 when there is none.
uint32_t decodeSurrogate (const uint8_t* text, size_t numBytes)
{
    if (numBytes < 3 || text[0] != 0xed || text[1] < 0xa0 || text[1] > 0xbf || (text[2] & 0xc0) != 0x80)
        return 0;
    return 0xd000u | (uint32_t (text[1] & 0x3f) << 6) | (text[2] & 0x3fu);
}

void appendUtf8 (juce::MemoryOutputStream& out, uint32_t c)
{
    if (c < 0x80)
        out.writeByte (char (c));
    else if (c < 0x800)
        out << char (0xc0 | (c >> 6)) << char (0x80 | (c & 0x3f));
    else if (c < 0x10000)
        out << char (0xe0 | (c >> 12)) << char (0x80 | ((c >> 6) & 0x3f)) << char (0x80 | (c & 0x3f));
    else
        out << char (0xf0 | (c >> 18)) << char (0x80 | ((c >> 12) & 0x3f)) << char (0x80 | ((c >> 6) & 0x3f))
            << char (0x80 | (c & 0x3f));
}
} // namespace

juce::String toValidUtf8 (const juce::String& text)
{
    // The bytes as held: JUCE's own byte count decodes them, leniently.
    const auto* bytes = reinterpret_cast<const uint8_t*> (text.toRawUTF8());
    const auto numBytes = std::strlen (text.toRawUTF8());
    if (isValidUtf8 (bytes, numBytes))
        return text;

    juce::MemoryOutputStream out (numBytes + 8);
    for (size_t i = 0; i < numBytes;)
    {
        uint32_t c = 0;
        if (const auto length = decodeUtf8 (bytes + i, numBytes - i, c))
        {
            appendUtf8 (out, c);
            i += length;
            continue;
        }
        const auto high = decodeSurrogate (bytes + i, numBytes - i);
        const auto low = high != 0 ? decodeSurrogate (bytes + i + 3, numBytes - i - 3) : 0;
        if (high >= 0xd800 && high < 0xdc00 && low >= 0xdc00)
        {
            appendUtf8 (out, 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
            i += 6;
            continue;
        }
        // One replacement for the lead byte and the continuation bytes that follow it.
        appendUtf8 (out, 0xfffd);
        ++i;
        for (int k = 0; k < 3 && i < numBytes && (bytes[i] & 0xc0) == 0x80; ++k)
            ++i;
    }
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

namespace
{
// A tokenizer of the XML the parser reads, without recursion. Where the parser
// would read something differently (or go on where this stops), the text is
// refused: the parser never goes deeper than the count made here.
class XmlScan
{
public:
    XmlScan (const char* text, size_t numBytes, const XmlRules& r) : pos (text), end (text + numBytes), rules (r) {}

    bool document()
    {
        if (! skipMisc())
            return false;
        if (startsWith ("<!DOCTYPE") && ! (rules.allowDoctype && skipDoctype() && skipMisc()))
            return false;
        if (! (at ('<') && isNameChar (peek (1))))
            return false;
        return element();
    }

private:
    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // The parser's identifier characters; beyond ASCII it asks the C library,
    // whose answer depends on the locale: taken as a name character here, so
    // a name ends no later than the parser's does.
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.' || (unsigned char) c >= 0x80;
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

    // As the parser reads it: up to the '>' that balances the '<' of "<!DOCTYPE".
    bool skipDoctype()
    {
        pos += 9;
        for (int open = 1; open > 0; ++pos)
        {
            if (pos >= end)
                return false;
            if (*pos == '<')
                ++open;
            else if (*pos == '>')
                --open;
        }
        return true;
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

        // As many digits as the parser reads (leading zeros count), no more.
        const int maxDigits = hex ? 8 : 12;
        int digits = 0;
        uint64_t code = 0;
        while (pos < end && (std::isdigit ((unsigned char) *pos) || (hex && std::isxdigit ((unsigned char) *pos))))
        {
            code = code * (hex ? 16u : 10u) + uint64_t (juce::CharacterFunctions::getHexDigitValue (juce::juce_wchar (*pos)));
            ++pos;
            if (++digits > maxDigits)
                return false;
        }
        // Only characters that text can hold: no zero, no surrogate, nothing beyond Unicode.
        if (digits == 0 || ! at (';') || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++pos;
        return true;
    }

    const char* name()
    {
        const char* const start = pos;
        while (pos < end && isNameChar (*pos))
            ++pos;
        return start;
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
        if (++depth > rules.maxDepth || ++numElements > rules.maxElements)
            return false;

        ++pos; // '<'
        const char* const tag = name();
        if (pos == tag || (rules.acceptElementName != nullptr && ! rules.acceptElementName (tag, size_t (pos - tag))))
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

            const char* const attribute = name();
            const auto attributeLength = size_t (pos - attribute);
            if (++numAttributes > rules.maxAttributes || attributeLength == 0)
                return false;
            skipSpace();
            if (! at ('='))
                return false;
            ++pos;
            skipSpace();
            const char* const valueStart = pos + 1;
            if (! (at ('"') || at ('\'')) || ! quotedValue())
                return false;
            if (rules.acceptAttribute != nullptr
                && ! rules.acceptAttribute (attribute, attributeLength, valueStart, size_t (pos - 1 - valueStart)))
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
                ok = false; // also a processing instruction, where the parser can loop forever

            if (! ok)
                return false;
        }
        return false; // unclosed element
    }

    const char* pos;
    const char* end;
    const XmlRules& rules;
    int depth = 0;
    int numElements = 0;
    int numAttributes = 0;
};
} // namespace

bool checkXmlText (const char* text, size_t numBytes, const XmlRules& rules)
{
    if (text == nullptr)
        return false;
    // The text ends at the first zero byte, as the parser sees it.
    if (auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = size_t (terminator - text);
    return XmlScan (text, numBytes, rules).document();
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text, const XmlRules& rules)
{
    // A string may hold malformed UTF-8 (JUCE's own file decoding lets overlong
    // forms through), which the parser decodes to characters: an overlong '<'
    // is markup to it. The check and the parser read the same characters once
    // the text is decoded as the parser decodes it and encoded again.
    const juce::String decoded (text.toUTF32());
    const auto* utf8 = decoded.toRawUTF8();
    if (! checkXmlText (utf8, std::strlen (utf8), rules))
        return {};
    return juce::XmlDocument::parse (decoded);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock bytes;
    if (! readRegularFile (file, maxBytes, bytes) || bytes.getSize() > size_t (INT_MAX))
        return {};
    // A document read from a string has no source to resolve external entities against.
    return parseBoundedXml (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
} // namespace qrel
