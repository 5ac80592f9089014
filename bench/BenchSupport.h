#pragma once

#include <benchmark/benchmark.h>
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <ctime>

namespace brivane::bench
{
// CPU time of the calling thread alone, in seconds: what the audio or message
// thread spends, whatever else the machine runs.
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1.0e-9 * double (t.tv_nsec);
}

// The body of a benchmark main, once the benchmarks are registered and
// whatever they need (JUCE's message thread) is set up. The processors they
// build read and write settings and presets under HOME: a HOME of their own,
// made by mkdtemp and removed afterwards, leaves the user's alone.
inline int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    const brivane::test::ScopedTempFolder home ("brivane-bench-home-");
    setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace brivane::bench
