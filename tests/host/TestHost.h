#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <utility>
#include <vector>

namespace brivane::test
{
// Path of the Brivane.vst3 bundle in the build tree.
juce::File builtBundle();

// Loads the built bundle through JUCE's own VST3 hosting code, as a host does.
std::unique_ptr<juce::AudioPluginInstance> loadBrivane (double sampleRate = 48000.0,
                                                         int blockSize = 512,
                                                         juce::String* error = nullptr);

// The product's state tree inside the chunk a hosted instance saves (the VST3
// client wraps it); invalid when the chunk cannot be read.
juce::ValueTree readHostedState (juce::AudioPluginInstance& plugin);

// Writes the given "params" properties into the saved chunk and restores it,
// as a host restoring a session does (band mode 2, track, reaches a hosted
// instance only this way). False when the chunk could not be read.
bool restoreHostedState (juce::AudioPluginInstance& plugin,
                         const std::vector<std::pair<juce::Identifier, juce::var>>& values);

// Processes stereo silence in blocks of the given size with one impulse at
// sample 8192, and returns how many samples later it leaves the first channel
// (-1 when it never does within 16384 samples).
int measuredDelay (juce::AudioPluginInstance& plugin, int block);

// A HOME of its own for one test, restored and deleted afterwards: what the
// test finds in the settings, data and presets folders is what it made itself,
// whichever tests ran before it in the same process. Made by mkdtemp in the
// process's private temp folder, 0755 so that a child run as nobody reaches it.
class ScopedFreshHome
{
public:
    ScopedFreshHome();
    ~ScopedFreshHome();
    const juce::File folder;

private:
    const juce::String previousHome;
};
} // namespace brivane::test
