#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

// The Okhsl values a colour was set from, kept as given (not limited).
struct OkhslEntry
{
    juce::int32 hue = 0;        // degrees
    juce::int32 saturation = 0; // percent
    juce::int32 lightness = 0;  // percent
    juce::int32 alpha = 0;      // 0..255

    bool operator== (const OkhslEntry& o) const
    {
        return hue == o.hue && saturation == o.saturation && lightness == o.lightness && alpha == o.alpha;
    }
};

// An editor's table from colour id to colour. It starts with the library
// defaults; scheme files and the product replace entries by id. Paint code
// looks colours up by id, with an optional fallback id.
class ColourScheme
{
public:
    explicit ColourScheme (const juce::File& schemeFolder);

    void setColour (const juce::Identifier& id, juce::Colour colour);
    void setDefaultColour (const juce::Identifier& id, juce::Colour colour);
    void setOkhsla (const juce::Identifier& id, int hue, int saturation, int lightness, int alpha);
    void setDefaultOkhsl (const juce::Identifier& id, int hue, int saturation, int lightness);

    // The id's colour, else the fallback's (when given), else transparent black.
    juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId = {}) const;

    // Applies the scheme file "<schemeName>.xml" of the scheme folder. True when
    // it was found, parsed and had at least one entry; the scheme is unchanged
    // otherwise. A name that would lead outside the folder is refused.
    bool loadFromFile (const juce::String& schemeName);

    // The file loadFromFile reads for a name; empty when the name is refused.
    juce::File getSchemeFile (const juce::String& schemeName) const;

    // Scheme files are a few kilobytes; anything far larger is not one.
    static constexpr juce::int64 maxSchemeFileSize = 1 << 20;

    std::vector<juce::Identifier> colourIds; // in order of first setting
    std::map<juce::Identifier, juce::Colour> colours;
    std::map<juce::Identifier, OkhslEntry> okhslEntries;
    juce::File schemeFolder;
};

// Reads a decimal integer the way the C library's atol does, saturating at
// the limits of int32: " 40 " gives 40, "12.9" gives 12, "0x20" gives 0.
juce::int32 parseSchemeInteger (const juce::String& text);
