// Restoring hostile state chunks: as wide as the node cap allows, in both
// forms, through the product's own restore (read, checks, filtering, merges).
#include "engine/BrivaneAudioProcessor.h"
#include "framework/StateChunk.h"

#include "bench/BenchSupport.h"

#include <cstdlib>

namespace
{
// The product's own state with empty nodes up to the cap: half beside
// "params", half inside it.
juce::MemoryBlock wideChunk (BrivaneAudioProcessor& p, bool asXml)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    auto state = qrel::readStateChunk (saved.getData(), saved.getSize());
    auto params = state.getChildWithName (qrel::id::params);
    params.setProperty (qrel::id::progname, "Wide", nullptr);
    const int room = qrel::maxStateChunkNodes - 2;
    for (int i = 0; i < room; ++i)
        (i % 2 == 0 ? state : params).appendChild (juce::ValueTree ("n"), nullptr);

    juce::MemoryBlock chunk;
    qrel::writeStateChunk (state, asXml, chunk);
    return chunk;
}

void restoreWideChunk (benchmark::State& state)
{
    BrivaneAudioProcessor p;
    const auto chunk = wideChunk (p, state.range (0) != 0);
    for (auto _ : state)
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // A refused chunk would restore in no time: this one was read, and none of
    // its extra nodes stayed.
    if (p.params[qrel::id::progname].toString() != "Wide" || p.params.getNumChildren() != 0)
        std::abort();
    state.counters["chunk_kb"] = double (chunk.getSize()) / 1024.0;
}
} // namespace

BENCHMARK (restoreWideChunk)->Arg (1)->Arg (0)->ArgName ("xml")->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The restore takes the message thread's lock; this thread is the message thread.
    const juce::ScopedJuceInitialiser_GUI juce;
    return brivane::bench::runBenchmarks (argc, argv);
}
