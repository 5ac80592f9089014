/*
 * Keeps an editor's colour table: the constructor fills in library defaults, the setters replace
 * or add entries and keep the Okhsl record in step, and loadFromFile overlays a scheme file's
 * entries by id. All colour writes go through setColour, which stores the colour, drops any Okhsl
 * record for the id and appends the id to colourIds on first use. For that reason the Okhsl
 * writers store their record only after that call. Scheme names are confined to the scheme folder
 * by getSchemeFile before any read, and numeric attributes go through parseSchemeInteger so that
 * malformed text cannot overflow.
 */
#include "editor/ColourScheme.h"

#include "editor/ColourIds.h"
#include "editor/Okhsl.h"
#include "framework/BoundedXml.h"

#include <algorithm>
#include <limits>

namespace
{
// Scales the stored units to fractions without clamping: hue by 1/360, saturation and lightness by
// 1/100. For selectionmain's 68, 100 and 76 this gives about 0.189, 1.0 and 0.76.
juce::Colour okhslArgsToColour (int h, int s, int l, float alpha)
{
    return okhslToColour ((float) h * 0.0027777778f, (float) s * 0.01f, (float) l * 0.01f, alpha);
}
} // namespace

// Only library ids get defaults here. selectionmain and selectionglow are the only ones given in
// Okhsl, so only they start with an Okhsl record; selectionglow's alpha of 89 becomes 89/255,
// about 0.35.
ColourScheme::ColourScheme (const juce::File& folder) : schemeFolder (folder)
{
    using namespace cid;
    setColour (backgroundbottommost, juce::Colour (0xFF808080));
    setColour (backgroundbottom, juce::Colour (0xFF9E9E9E));
    setColour (backgroundmiddle, juce::Colour (0xFFBEBEBE));
    setColour (backgroundtop, juce::Colour (0xFFDCDCDC));
    setColour (backgroundtopmost, juce::Colour (0xFFFFFFFF));
    setColour (textmain, juce::Colour (0xFF141414));
    setColour (texttitle, juce::Colour (0xFF202020));
    setColour (buttoncontent, juce::Colour (0xFF141414));
    setColour (dispbackground, juce::Colour (0xFFFFFFFF));
    setColour (dispruler, juce::Colour (0xAA000000));
    setColour (dispsignal, juce::Colour (0xFFFF0000));
    setColour (disphinttext, juce::Colour (0xFFFFA500));
    setColour (invaliddata, juce::Colour (0xFFDC2828));
    setColour (handle, juce::Colour (0xFF000000));
    setColour (bandwidthfill, juce::Colour (0x1A008000));
    setColour (bandwithfilldisabled, juce::Colour (0x0D000000));
    setColour (scrollbarrail, juce::Colour (0xFFC8C8C8));
    setColour (scrollbarhandle, juce::Colour (0xFF404040));
    setColour (scrollbarhandleselected, juce::Colour (0xFFC86400));
    setColour (scrollbarinternal, juce::Colour (0x40000000));
    setColour (mouseguidebackground, juce::Colour (0xBFFFFFFF));
    setColour (mouseguideforeground, juce::Colour (0xFFC8281E));
    setColour (dispzebrastripe, juce::Colour (0x0D808080));
    setOkhsla (selectionmain, 68, 100, 76, 255);
    setOkhsla (selectionglow, 68, 100, 76, 89);
    setColour (selectiondisabled, juce::Colour (0xFF808080));
    setColour (selectionlist, juce::Colours::green.interpolatedWith (juce::Colours::white, 0.5f));
    setColour (calloutoutline, juce::Colour (0x40000000));
    setColour (sliderhandlearea, juce::Colour (0x33000000));
    setColour (displaydragrect, juce::Colour (0x66FFFFFF));
    setColour (displaydragrectframe, juce::Colour (0x66000000));
    setColour (popupbackground, juce::Colour (0xFFFFFFFF));
    setColour (popuptext, juce::Colour (0xFF000000));
    setColour (presettext, juce::Colour (0xFF000000));
    setColour (presetbackground, juce::Colour (0xFFFFFFFF));
    setColour (tooltiptext, juce::Colour (0xFF000000));
    setColour (tooltipbackground, juce::Colour (0xFFFFE8BE));
    setColour (thresholdflag, juce::Colour (0xFF000000));
    setColour (thresholdtext, juce::Colour (0xFFFFFFFF));
    setColour (xfadearea, juce::Colour (0x1A808080));
    setColour (dynamiclevellines, juce::Colour (0xFF555555));
    setColour (outsidethresholdarea, juce::Colour (0xAF8C8C8C));
    setColour (hysteresisarea, juce::Colour (0x80808080));
    setColour (hysteresistext, juce::Colour (0x66000000));
    setColour (triggerfill, juce::Colour (0x1AFF0000));
    setColour (waveformfill, juce::Colour (0x99FF0000));
    setColour (waveformfillinactive, juce::Colour (0xFF969696));
    setColour (waveformbackgroundinactive, juce::Colour (0xAF8C8C8C));
    setColour (waveformfadefill, juce::Colour (0x33008000));
    setColour (fftpre, juce::Colour (0xFF0000FF));
    setColour (fftpost, juce::Colour (0xFFFF0000));
    setColour (triggersignal, juce::Colour (0xFFFF0000));
    setColour (filtersum, juce::Colour (0xFF008000));
}

void ColourScheme::setColour (const juce::Identifier& id, juce::Colour colour)
{
    colours[id] = colour;
    // A plain colour supersedes an Okhsl origin, so its record is removed; the Okhsl writers add
    // theirs back after this call.
    okhslEntries.erase (id);
    // A linear scan keeps each id once in colourIds however often it is set, and the first setting
    // fixes its place.
    if (std::find (colourIds.begin(), colourIds.end(), id) == colourIds.end())
        colourIds.push_back (id);
}

void ColourScheme::setDefaultColour (const juce::Identifier& id, juce::Colour colour)
{
    // Only fills a gap: a colour already present, for example one set by loadFromFile, is kept.
    if (colours.find (id) == colours.end())
        setColour (id, colour);
    okhslEntries.erase (id);
}

void ColourScheme::setOkhsla (const juce::Identifier& id, int hue, int saturation, int lightness, int alpha)
{
    // Alpha is scaled by 1/255, so 255 gives 1.0 and 0 gives transparent. The record is written
    // after setColour, which would otherwise erase it.
    setColour (id, okhslArgsToColour (hue, saturation, lightness, (float) alpha * 0.003921569f));
    okhslEntries[id] = { hue, saturation, lightness, alpha };
}

void ColourScheme::setDefaultOkhsl (const juce::Identifier& id, int hue, int saturation, int lightness)
{
    // Always opaque: the record stores alpha 255 to match the 1.0f passed here.
    setDefaultColour (id, okhslArgsToColour (hue, saturation, lightness, 1.0f));
    okhslEntries[id] = { hue, saturation, lightness, 255 };
}

juce::Colour ColourScheme::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId) const
{
    if (auto it = colours.find (id); it != colours.end())
        return it->second;
    // The fallback is tried only when it is a valid identifier. When neither id is found the
    // result is transparent black, so a missing id paints nothing instead of failing.
    if (fallbackId.isValid())
        if (auto it = colours.find (fallbackId); it != colours.end())
            return it->second;
    return juce::Colour (0x00000000);
}

juce::File ColourScheme::getSchemeFile (const juce::String& schemeName) const
{
    // The name comes from the settings file: it must not lead anywhere but to
    // a file directly inside the scheme folder.
    if (schemeFolder.getFullPathName().isEmpty() || schemeName.isEmpty()
        || schemeName.containsAnyOf ("/\\") || schemeName == "." || schemeName == "..")
        return {};

    // withFileExtension replaces an existing extension rather than appending one, so a name such
    // as "a.b" reads "a.xml".
    const auto file = schemeFolder.getChildFile (schemeName).withFileExtension ("xml");
    // Whatever getChildFile resolved the name to must sit directly in the folder, not in a
    // subfolder or elsewhere.
    if (file.getParentDirectory() != schemeFolder)
        return {};
    return file;
}

juce::int32 parseSchemeInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    // Skips the six characters the C locale counts as white space, as atol does.
    while (! p.isEmpty() && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    // limit is 2^31, one past the int32 maximum, so a negative result can reach the int32 minimum
    // while a positive one is capped one lower.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<juce::int32>::max() + 1;
    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Clamping at every digit keeps value within int64 however many digits follow:
        // "99999999999" stops at 2147483648 and returns 2147483647.
        value = std::min<juce::int64> (value * 10 + (*p - '0'), limit);
        ++p;
    }

    // value is at most 2^31 here, so its negation always fits: "-2147483648" and "-99999999999"
    // both give the int32 minimum.
    if (negative)
        return (juce::int32) -value;
    return (juce::int32) std::min<juce::int64> (value, limit - 1);
}

bool ColourScheme::loadFromFile (const juce::String& schemeName)
{
    const auto file = getSchemeFile (schemeName);
    // A refused name comes back as the default File, which is getSchemeFile's failure signal.
    if (file == juce::File())
        return false;

    // Bounded like every XML file the plug-in reads: a regular file only (a
    // FIFO would hold the thread), within the size cap, nesting checked before
    // the parser recurses into it, and parsed from text, so no external entity
    // is resolved. The scheme is a per-user setting: a file that crashed the
    // reader would crash every editor of every session.
    const auto root = qrel::readXmlFile (file, (size_t) maxSchemeFileSize);
    // Nothing is applied until the file has parsed and has at least one child, so a failed load
    // leaves the table as it was.
    if (root == nullptr || root->getFirstChildElement() == nullptr)
        return false;

    // Entries apply in document order. A later entry with the same id replaces an earlier one, and
    // the id keeps the place in colourIds that its first setting gave it.
    for (auto* entry : root->getChildIterator())
    {
        const auto idText = entry->getStringAttribute (cid::id);
        // juce::Identifier asserts when built from empty text, so an entry without an id falls
        // back to the null Identifier.
        const juce::Identifier id = idText.isEmpty() ? juce::Identifier() : juce::Identifier (idText);
        // Read once for both branches; an absent a parses as 0 and gives a transparent colour.
        const auto alpha = parseSchemeInteger (entry->getStringAttribute (cid::a));

        // The presence of ok_h alone picks the Okhsl reading; a missing ok_s or ok_l counts as 0.
        if (entry->hasAttribute (cid::ok_h.toString()))
        {
            const auto h = parseSchemeInteger (entry->getStringAttribute (cid::ok_h));
            const auto s = parseSchemeInteger (entry->getStringAttribute (cid::ok_s));
            const auto l = parseSchemeInteger (entry->getStringAttribute (cid::ok_l));
            setColour (id, okhslArgsToColour (h, s, l, (float) alpha * 0.003921569f));
            // Stored as parsed, unclamped, after setColour has cleared any older record.
            okhslEntries[id] = { h, s, l, alpha };
        }
        else
        {
            const auto r = parseSchemeInteger (entry->getStringAttribute (cid::r));
            const auto g = parseSchemeInteger (entry->getStringAttribute (cid::g));
            const auto b = parseSchemeInteger (entry->getStringAttribute (cid::b));
            // Masking wraps out-of-range channels instead of clamping them: 256 gives 0, 300 gives
            // 44 and -1 gives 255.
            setColour (id, juce::Colour ((juce::uint8) (r & 0xFF), (juce::uint8) (g & 0xFF),
                                         (juce::uint8) (b & 0xFF), (juce::uint8) (alpha & 0xFF)));
        }
    }
    return true;
}
