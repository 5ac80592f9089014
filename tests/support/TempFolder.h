#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

namespace brivane::test
{
// A new folder <parent>/<prefix>XXXXXX made by mkdtemp, which picks the name
// and makes the folder in one step: no other test, process or clone on the
// machine can get the same one. The parent is the temp folder, which in a
// test process is its private one (see tests/host/TestMain.cpp). Mode 0755,
// as createDirectory gives, so that a child process run as another user
// (nobody, where tests run as root) can pass through. Throws when it cannot
// be made: a test must not go on in a folder it does not own.
inline juce::File makeTempFolder (const juce::String& prefix = "brivane-", mode_t mode = 0755,
                                  const juce::File& parent = juce::File::getSpecialLocation (juce::File::tempDirectory))
{
    std::string path = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (path.data()) == nullptr || ::chmod (path.c_str(), mode) != 0)
        throw std::runtime_error ("cannot make the folder " + path + ": " + std::strerror (errno));
    return juce::File (juce::String (juce::CharPointer_UTF8 (path.c_str())));
}

// A folder of its own for a test or fixture, removed with everything in it
// by its destructor. Put whatever the test makes outside the build tree in it.
class ScopedTempFolder
{
public:
    explicit ScopedTempFolder (const juce::String& prefix = "brivane-", mode_t mode = 0755)
        : folder (makeTempFolder (prefix, mode))
    {
    }
    ~ScopedTempFolder() { folder.deleteRecursively(); }
    ScopedTempFolder (const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator= (const ScopedTempFolder&) = delete;

    const juce::File folder;
};
} // namespace brivane::test
