#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace brivane::test
{
// Writes the image as <name>.png into the folder (made if missing), replacing
// an older picture, for a person to look at.
inline void writeSnapshotPng (const juce::Image& image, const juce::File& dir, const juce::String& name)
{
    ASSERT_TRUE (dir.createDirectory());
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

// How far apart two colours are: the sum of the differences of their red,
// green, blue and alpha values (0 for equal colours, 1020 at most).
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}
} // namespace brivane::test
