// Feeds arbitrary bytes to the state-chunk reader, the way a host restore or a
// preset file hands them over, and runs what a restore does with the result.
#include "framework/StateChunk.h"
#include "tests/fuzz/RestoreMerges.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
juce::ValueTree makeDefaults()
{
    juce::ValueTree root ("plugindata");
    juce::ValueTree params ("params");
    params.setProperty ("progname", "Init", nullptr);
    params.setProperty ("presetdesc", "", nullptr);
    params.setProperty ("bypass", false, nullptr);
    params.setProperty ("drive", 0.5, nullptr);
    root.appendChild (params, nullptr);
    return root;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto loaded = qrel::readStateChunk (data, size);
    if (! loaded.isValid())
        return 0;

    loaded = qrel::keepKnownNodes (loaded, makeDefaults());
    if (! loaded.isValid())
        return 0;
    qrel::stripUnsavedState (loaded);
    if (auto params = loaded.getChildWithName ("params"); params.isValid())
        for (auto* id : { "wrappertype", "samplerate", "numinch", "numoutch", "editorsopen", "timestamp" })
            params.removeProperty (id, nullptr);
    qrel::convertNumericStrings (loaded, { "progname", "presetdesc" });

    (void) qrel::checkStateMagic (loaded);
    (void) qrel::parseVersionNumber (loaded["version"].toString());

    (void) brivane::fuzz::mergeAsRestore (loaded, makeDefaults);

    // What was read must be written and read back.
    for (bool asXml : { true, false })
    {
        juce::MemoryBlock chunk;
        qrel::writeStateChunk (loaded, asXml, chunk);
        require (qrel::readStateChunk (chunk.getData(), chunk.getSize()).isValid());
    }
    return 0;
}
