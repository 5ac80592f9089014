#include "../host/TestHost.h"
#include "engine/BrivaneParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <link.h>
#include <malloc.h> // declares memalign, which this file replaces
#include <execinfo.h>
#include <random>
#include <vector>

// Counts heap allocations made by the plug-in on a thread while it is marked
// as the processing thread. The bundle's calls to malloc (and operator new's)
// resolve to the definitions below, which hand on to the C library's; an
// allocation counts when the bundle's code is on the stack, so that the
// hosting code's own allocations around the call are left out.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };

struct CodeRange { uintptr_t begin = 0, end = 0; };
CodeRange bundleCode[8];
int numBundleRanges = 0;

bool bundleOnStack() noexcept
{
    void* frames[64];
    const int n = backtrace (frames, 64);
    for (int f = 0; f < n; ++f)
        for (int r = 0; r < numBundleRanges; ++r)
            if (uintptr_t (frames[f]) >= bundleCode[r].begin && uintptr_t (frames[f]) < bundleCode[r].end)
                return true;
    return false;
}

void note() noexcept
{
    if (! counting)
        return;
    counting = false; // backtrace must not count itself
    if (bundleOnStack())
        allocations.fetch_add (1, std::memory_order_relaxed);
    counting = true;
}

// Finds the executable segments of the loaded bundle.
void findBundleCode()
{
    numBundleRanges = 0;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, "Brivane.so") == nullptr)
            return 0;
        for (int h = 0; h < info->dlpi_phnum && numBundleRanges < 8; ++h)
        {
            const auto& segment = info->dlpi_phdr[h];
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                bundleCode[numBundleRanges++] = { info->dlpi_addr + segment.p_vaddr,
                                                  info->dlpi_addr + segment.p_vaddr + segment.p_memsz };
        }
        return 1;
    }, nullptr);
    void* warm[4];
    backtrace (warm, 4); // loads the unwinder now, not while counting
}

struct ProcessingScope
{
    ProcessingScope() { counting = true; }
    ~ProcessingScope() { counting = false; }
};
} // namespace

extern "C"
{
void* malloc (size_t size) { note(); return __libc_malloc (size); }
void* calloc (size_t n, size_t size) { note(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size) { note(); return __libc_realloc (p, size); }
void* aligned_alloc (size_t alignment, size_t size) { note(); return __libc_memalign (alignment, size); }
void* memalign (size_t alignment, size_t size) { note(); return __libc_memalign (alignment, size); }
int posix_memalign (void** out, size_t alignment, size_t size)
{
    note();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
}

using namespace brivane::test;
namespace slot = brivane::slot;

TEST (HostedBrivane, ProcessingWithAnEditorOpenAllocatesNothingThroughEveryCaseAndModeSwitch)
{
    // The benchmark's cases, as a host restores them, then 64-sample blocks
    // with the editor open (so the display analysers work), host automation
    // switching modes, bands and bypass between blocks.
    using Settings = std::vector<std::pair<juce::Identifier, juce::var>>;
    const auto fourBands = [] (int phase, int firstMode) {
        return Settings { { "phasemode", phase }, { "band1mode", firstMode }, { "band2mode", 1 }, { "band3mode", 1 }, { "band4mode", 1 } };
    };
    struct Case { const char* name; Settings settings; bool bypassed; };
    const Case cases[] = {
        { "default", {}, false },
        { "four_minimal", fourBands (0, 1), false },
        { "four_match", fourBands (1, 1), false },
        { "track_plus_three_minimal", fourBands (0, 2), false },
        { "bypassed", {}, true },
    };

    constexpr double rate = 48000.0;
    constexpr int block = 64;
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.1f);

    for (const auto& c : cases)
    {
        juce::String error;
        auto plugin = loadBrivane (rate, block, &error);
        ASSERT_NE (plugin, nullptr) << error;
        findBundleCode();
        ASSERT_GT (numBundleRanges, 0);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (plugin->setBusesLayout (stereo));
        if (! c.settings.empty())
        {
            ASSERT_TRUE (restoreHostedState (*plugin, c.settings)) << c.name;
        }
        plugin->prepareToPlay (rate, block);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << c.name;

        const auto& parameters = plugin->getParameters();
        const auto setSlot = [&] (int s, float normalised) { parameters[s]->setValue (normalised); };
        if (c.bypassed)
            setSlot (slot::bypass, 1.0f);

        // Host automation between blocks: modes, bands and bypass, then back.
        // A phase-mode switch changes the latency, whose report JUCE hands to
        // its message thread from the block that makes it (a posted message:
        // a lock, a write to its pipe and at times an allocation); only that
        // block is left uncounted.
        struct Edit { int block; bool changesLatency; std::function<void()> apply; };
        const std::vector<Edit> edits = {
            { 200, true, [&] { setSlot (slot::phaseMode, 1.0f); } },
            { 400, false, [&] { setSlot (slot::bandMode (1), 1.0f); setSlot (slot::bandMode (2), 0.0f); } },
            { 600, true, [&] { setSlot (slot::phaseMode, 0.0f); } },
            { 800, false, [&] { setSlot (slot::bypass, c.bypassed ? 0.0f : 1.0f); } },
            { 1400, false, [&] { setSlot (slot::bypass, c.bypassed ? 1.0f : 0.0f); } },
            { 1600, true, [&] { setSlot (slot::bandMode (3), 0.0f); setSlot (slot::phaseMode, 1.0f); } },
        };

        // A second of warm-up: ramps, fades and impulses settle, the host's
        // and the plug-in's first notifications are made.
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto render = [&] {
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (ch, k, noise (rng));
            plugin->processBlock (buffer, midi);
        };
        for (int b = 0; b < int (rate) / block; ++b)
        {
            render();
            if (b % 25 == 0)
                pumpMessages (1);
        }

        int counted = 0, total = 0;
        size_t nextEdit = 0;
        for (int b = 0; b < 2000; ++b)
        {
            bool uncounted = false;
            while (nextEdit < edits.size() && edits[nextEdit].block == b)
            {
                uncounted = uncounted || edits[nextEdit].changesLatency;
                edits[nextEdit++].apply();
            }
            allocations = 0;
            {
                ProcessingScope processing;
                render();
            }
            if (! uncounted)
            {
                ++counted;
                total += allocations.load();
            }
            if (b % 25 == 0)
                pumpMessages (1); // the host's message thread: timers, the editor, notifications
        }
        // JUCE 7.0.5's VST3 client copies the input bus's channel map (a
        // std::vector) once per block before it calls the processor
        // (ClientBufferMapperData::setUpInputChannels); beyond that one, the
        // bundle allocates nothing.
        EXPECT_EQ (total, counted) << c.name;

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < block; ++k)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, k))) << c.name;
        editor.reset();
        plugin->releaseResources();
    }
}

TEST (HostedBrivane, AllocationCounterSeesThePlugInsAllocations)
{
    // The check above means something only if the bundle's allocations reach it.
    auto plugin = loadBrivane (48000.0, 64);
    ASSERT_NE (plugin, nullptr);
    findBundleCode();
    allocations = 0;
    {
        ProcessingScope scope;
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
    }
    EXPECT_GT (allocations.load(), 0);
}
