// Writes arbitrary bytes to a preset file and loads it as the preset loader
// does: the bounded regular-file read, the chunk reader, then the restore's
// filtering and merges.
#include "framework/RegularFile.h"
#include "framework/StateChunk.h"
#include "tests/support/TempFolder.h"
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
    params.setProperty ("bypass", false, nullptr);
    params.setProperty ("drive", 0.5, nullptr);
    root.appendChild (params, nullptr);
    return root;
}

// In a folder of its own (mkdtemp); made once and never destroyed, so the
// clean-up at exit can still use it.
const juce::File& presetFile()
{
    static const juce::File* const file = [] {
        const auto folder = brivane::test::makeTempFolder ("brivane-preset-fuzz-");
        auto* made = new juce::File (folder.getChildFile ("Fuzz.brvnpreset"));
        std::atexit ([] { presetFile().getParentDirectory().deleteRecursively(); });
        return made;
    }();
    return *file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! presetFile().replaceWithData (data, size))
        std::abort();

    juce::MemoryBlock read;
    if (! qrel::readRegularFile (presetFile(), qrel::maxStateChunkBytes, read))
        return 0;
    if (read.getSize() != size || (size > 0 && std::memcmp (read.getData(), data, size) != 0))
        std::abort(); // a regular file within the cap reads back exactly

    auto loaded = qrel::readStateChunk (read.getData(), read.getSize());
    if (! qrel::checkStateMagic (loaded))
        return 0;

    loaded = qrel::keepKnownNodes (loaded, makeDefaults());
    qrel::stripUnsavedState (loaded);
    qrel::convertNumericStrings (loaded, { "progname", "presetdesc" });

    const auto live = brivane::fuzz::mergeAsRestore (loaded, makeDefaults);

    // Nothing the defaults lack reaches the live tree.
    if (live.getNumChildren() != 1 || live.getChild (0).getNumChildren() != 0)
        std::abort();
    return 0;
}
