#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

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
} // namespace brivane::test
