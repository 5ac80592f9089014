#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brivane::test
{
// Path of the Brivane.vst3 bundle in the build tree.
juce::File builtBundle();

// Loads the built bundle through JUCE's own VST3 hosting code, as a host does.
std::unique_ptr<juce::AudioPluginInstance> loadBrivane (double sampleRate = 48000.0,
                                                         int blockSize = 512,
                                                         juce::String* error = nullptr);

// Runs the message loop for a while so timers and async host notifications fire.
void pumpMessages (int milliseconds);
} // namespace brivane::test
