#include "framework/StateChunk.h"

#include "framework/BoundedXml.h"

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

// JUCE's form of a binary value: byte count, '.', six bits per character. The
// reader allocates the count before it looks at the characters, so the count
// must not claim more than the characters hold.
bool isBinaryValue (const char* start, const char* end)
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

// A binary value's attribute is "base64:" and the property's name.
bool isChunkAttribute (const char* name, size_t length, const char* value, size_t valueLength)
{
    if (length > 7 && std::memcmp (name, "base64:", 7) == 0)
        return isStorableName (name + 7, length - 7) && isBinaryValue (value, value + valueLength);
    return isStorableName (name, length);
}

// The XML a chunk may hold: the shared guard's grammar (its depth bound keeps
// the parser's and the tree conversion's recursion short), names the binary
// form can carry too, no document type, and the caps on nodes and properties.
XmlRules chunkXmlRules()
{
    XmlRules rules;
    rules.maxDepth = maxStateChunkDepth;
    rules.maxElements = maxStateChunkNodes;
    rules.maxAttributes = maxStateChunkProperties;
    rules.allowDoctype = false;
    rules.acceptElementName = isStorableName;
    rules.acceptAttribute = isChunkAttribute;
    return rules;
}

juce::ValueTree readXmlChunk (const char* text, size_t numBytes)
{
    // The text ends at the first zero byte, as the parser sees it.
    if (auto* terminator = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = size_t (terminator - text);

    if (! isValidUtf8 (reinterpret_cast<const uint8_t*> (text), numBytes) || ! checkXmlText (text, numBytes, chunkXmlRules()))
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
