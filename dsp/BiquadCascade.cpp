#include "dsp/BiquadCascade.h"

#include "dsp/VectorClones.h"
#include "dsp/VectorLanes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace
{
inline void addIncrement (BiquadCoefficients& c, const BiquadCoefficients& inc) noexcept
{
    c.a1 += inc.a1;
    c.a2 += inc.a2;
    c.b0 += inc.b0;
    c.b1 += inc.b1;
    c.b2 += inc.b2;
}

// One float channel, one double lane; W holds two stages' lanes side by side.
struct MonoLanes
{
    using V = double;
    using W = Double2;
    float* x;

    static V splat (double d) noexcept { return d; }
    static void join (W& w, const V& low, const V& high) noexcept { w = W { low, high }; }
    static void low (V& v, const W& w) noexcept { v = w[0]; }
    static void high (V& v, const W& w) noexcept { v = w[1]; }

    V load (int i) const noexcept { return x[i]; }
    void store (int i, V y) const noexcept { x[i] = (float) y; }
    static V state (const StageState* st, std::size_t s, double StageState::*m) noexcept { return st[s].*m; }
    static void setState (StageState* st, std::size_t s, double StageState::*m, V v) noexcept { st[s].*m = v; }
};

// Two float channels as the lanes of a Double2; channel 1's states follow channel 0's.
struct StereoLanes
{
    using V = Double2;
    using W = Double4;
    float* l;
    float* r;

    static V splat (double d) noexcept { return V { d, d }; }
    static void join (W& w, const V& low, const V& high) noexcept { w = __builtin_shufflevector (low, high, 0, 1, 2, 3); }
    static void low (V& v, const W& w) noexcept { v = __builtin_shufflevector (w, w, 0, 1); }
    static void high (V& v, const W& w) noexcept { v = __builtin_shufflevector (w, w, 2, 3); }

    V load (int i) const noexcept { return V { l[i], r[i] }; }
    void store (int i, V y) const noexcept
    {
        l[i] = (float) y[0];
        r[i] = (float) y[1];
    }
    static V state (const StageState* st, std::size_t s, double StageState::*m) noexcept
    {
        return V { st[s].*m, st[BiquadCascade::maxStages + s].*m };
    }
    static void setState (StageState* st, std::size_t s, double StageState::*m, V v) noexcept
    {
        st[s].*m = v[0];
        st[BiquadCascade::maxStages + s].*m = v[1];
    }
};

// One sample through all N stages, each stage's memory kept as the last two samples of
// its input: h1 holds the newer, h2 the older, of the cascade's input at 0 and of stage
// s's output at s + 1, so a stage's past output is the next stage's past input. The new
// values overwrite h2; the caller then swaps the roles of h1 and h2. The stage's input
// term comes last, so a sample passes each stage in one multiply-add and the CPU can
// keep several samples in flight along the chain.
template <std::size_t N, typename V, typename K>
inline __attribute__ ((always_inline)) void cascadeTick (V& x, V (&h1)[N + 1], V (&h2)[N + 1], const K (&k)[N]) noexcept
{
    // A stage's terms from its memory are taken before the stage ahead of it overwrites h2.
    V t = (k[0].b1 * h1[0] + k[0].b2 * h2[0]) - k[0].a2 * h2[1];
    h2[0] = x;
#pragma GCC unroll 8
    for (std::size_t s = 0; s < N; ++s)
    {
        V next = t;
        if (s + 1 < N)
            next = (k[s + 1].b1 * h1[s + 1] + k[s + 1].b2 * h2[s + 1]) - k[s + 1].a2 * h2[s + 2];
        x = k[s].b0 * x + (t - k[s].a1 * h1[s + 1]);
        h2[s + 1] = x;
        t = next;
    }
}

// Sample i through all N stages.
template <std::size_t N, typename Lanes>
inline __attribute__ ((always_inline)) void tickAt (Lanes io, int i, typename Lanes::V (&newer)[N + 1],
                                                    typename Lanes::V (&older)[N + 1],
                                                    const BiquadCoefficients (&k)[N]) noexcept
{
    typename Lanes::V v = io.load (i);
    cascadeTick<N> (v, newer, older, k);
    io.store (i, v);
}

// Coefficients of two stages, one in each half of W.
template <typename W>
struct SplitCoefficients
{
    W a1, a2, b0, b1, b2;
};

// Sample i through the first half of the stages while sample i - 1 goes through the
// second half, which takes the first half's output of the sample before.
template <std::size_t G, typename Lanes>
inline __attribute__ ((always_inline)) void splitTick (Lanes io, int i, typename Lanes::W (&newer)[G + 1],
                                                       typename Lanes::W (&older)[G + 1],
                                                       const SplitCoefficients<typename Lanes::W> (&k)[G]) noexcept
{
    typename Lanes::V carried, out;
    Lanes::low (carried, newer[G]);
    typename Lanes::W x;
    Lanes::join (x, io.load (i), carried);
    cascadeTick<G> (x, newer, older, k);
    Lanes::high (out, x);
    io.store (i - 1, out);
}

// Samples [i, to), the two tap sets trading places from one sample to the next so
// that nothing is copied; after an odd count they swap back, leaving the newest
// taps in h1 as they came.
template <std::size_t S, typename T, typename Tick>
inline __attribute__ ((always_inline)) void alternateTaps (int i, int to, T (&h1)[S], T (&h2)[S], Tick&& tick) noexcept
{
    for (; i + 2 <= to; i += 2)
    {
        tick (i, h1, h2);
        tick (i + 1, h2, h1);
    }
    if (i < to)
    {
        tick (i, h1, h2);
#pragma GCC unroll 9
        for (std::size_t s = 0; s < S; ++s)
            std::swap (h1[s], h2[s]);
    }
}

// Two or more steady samples [from, to) through an even number of stages, 2G, with the
// second half of the stages one sample behind the first, so both halves share one vector
// of twice the width and half the instructions: the first half alone takes sample
// "from", the second half alone sample to - 1. t1 and t2 are the memory taps of
// runStages, in and out.
template <std::size_t G, typename Lanes>
inline __attribute__ ((always_inline)) void runSplit (typename Lanes::V (&t1)[2 * G + 1], typename Lanes::V (&t2)[2 * G + 1],
                                                      const BiquadCoefficients (&c)[2 * G], Lanes io, int from,
                                                      int to) noexcept
{
    using V = typename Lanes::V;
    using W = typename Lanes::W;
    BiquadCoefficients firstHalf[G], secondHalf[G];
    SplitCoefficients<W> k[G];
#pragma GCC unroll 8
    for (std::size_t s = 0; s < G; ++s)
    {
        firstHalf[s] = c[s];
        secondHalf[s] = c[G + s];
        Lanes::join (k[s].a1, Lanes::splat (c[s].a1), Lanes::splat (c[G + s].a1));
        Lanes::join (k[s].a2, Lanes::splat (c[s].a2), Lanes::splat (c[G + s].a2));
        Lanes::join (k[s].b0, Lanes::splat (c[s].b0), Lanes::splat (c[G + s].b0));
        Lanes::join (k[s].b1, Lanes::splat (c[s].b1), Lanes::splat (c[G + s].b1));
        Lanes::join (k[s].b2, Lanes::splat (c[s].b2), Lanes::splat (c[G + s].b2));
    }

    // Sample "from" through the first half.
    V u1[G + 1], u2[G + 1];
#pragma GCC unroll 9
    for (std::size_t s = 0; s <= G; ++s)
    {
        u1[s] = t1[s];
        u2[s] = t2[s];
    }
    V v = io.load (from);
    cascadeTick<G> (v, u1, u2, firstHalf);

    // Tap s of the first half beside tap s of the second half, one sample older; the
    // second half's input taps are the first half's output taps delayed by one sample.
    W h1[G + 1], h2[G + 1];
    Lanes::join (h1[0], u2[0], u1[G]);
    Lanes::join (h2[0], u1[0], t2[G]);
#pragma GCC unroll 8
    for (std::size_t s = 1; s <= G; ++s)
    {
        Lanes::join (h1[s], u2[s], t1[G + s]);
        Lanes::join (h2[s], u1[s], t2[G + s]);
    }

    alternateTaps (from + 1, to, h1, h2, [&] (int j, W (&newer)[G + 1], W (&older)[G + 1]) __attribute__ ((always_inline)) {
        splitTick<G> (io, j, newer, older, k);
    });

    // Sample to - 1 through the second half.
#pragma GCC unroll 9
    for (std::size_t s = 0; s <= G; ++s)
    {
        Lanes::high (u1[s], h1[s]);
        Lanes::high (u2[s], h2[s]);
    }
    Lanes::low (v, h1[G]);
    cascadeTick<G> (v, u1, u2, secondHalf);
    io.store (to - 1, v);

#pragma GCC unroll 9
    for (std::size_t s = 0; s <= G; ++s)
    {
        Lanes::low (t1[s], h1[s]);
        Lanes::low (t2[s], h2[s]);
    }
#pragma GCC unroll 8
    for (std::size_t s = 1; s <= G; ++s)
    {
        t1[G + s] = u2[s];
        t2[G + s] = u1[s];
    }
}

// All stages run on each sample before the next one, so their recursions overlap instead
// of waiting on one another, and the signal stays double from stage to stage. Ramps add
// each stage's increment once per sample, as over a whole block.
template <std::size_t N, typename Lanes>
inline __attribute__ ((always_inline)) void runStages (BiquadStage* stages, StageState* st, Lanes io, int numSamples,
                                                       int rampCount) noexcept
{
    using V = typename Lanes::V;
    BiquadCoefficients c[N], inc[N];
#pragma GCC unroll 8
    for (std::size_t s = 0; s < N; ++s)
    {
        c[s] = stages[s].current;
        inc[s] = stages[s].increment;
    }

    // The first two samples run on each stage's own input memory, which can differ from
    // the previous stage's output memory (a stage that has just come into use); after
    // them the two agree.
    V x1[N], x2[N], y1[N], y2[N];
#pragma GCC unroll 8
    for (std::size_t s = 0; s < N; ++s)
    {
        x1[s] = Lanes::state (st, s, &StageState::x1);
        x2[s] = Lanes::state (st, s, &StageState::x2);
        y1[s] = Lanes::state (st, s, &StageState::y1);
        y2[s] = Lanes::state (st, s, &StageState::y2);
    }
    const int warmUp = std::min (numSamples, 2);
    for (int i = 0; i < warmUp; ++i)
    {
        V v = io.load (i);
#pragma GCC unroll 8
        for (std::size_t s = 0; s < N; ++s)
        {
            const V y = (c[s].b0 * v + ((c[s].b1 * x1[s] + c[s].b2 * x2[s]) - c[s].a2 * y2[s])) - c[s].a1 * y1[s];
            x2[s] = x1[s];
            x1[s] = v;
            y2[s] = y1[s];
            y1[s] = y;
            v = y;
            if (i < rampCount)
                addIncrement (c[s], inc[s]);
        }
        io.store (i, v);
    }

    if (numSamples > 2)
    {
        V h1[N + 1], h2[N + 1];
        h1[0] = x1[0];
        h2[0] = x2[0];
#pragma GCC unroll 8
        for (std::size_t s = 0; s < N; ++s)
        {
            h1[s + 1] = y1[s];
            h2[s + 1] = y2[s];
        }

        int i = 2;
        for (; i + 2 <= rampCount; i += 2)
        {
            tickAt<N> (io, i, h1, h2, c);
#pragma GCC unroll 8
            for (std::size_t s = 0; s < N; ++s)
                addIncrement (c[s], inc[s]);
            tickAt<N> (io, i + 1, h2, h1, c);
#pragma GCC unroll 8
            for (std::size_t s = 0; s < N; ++s)
                addIncrement (c[s], inc[s]);
        }
        if (i < rampCount)
        {
            tickAt<N> (io, i, h1, h2, c);
#pragma GCC unroll 8
            for (std::size_t s = 0; s < N; ++s)
                addIncrement (c[s], inc[s]);
#pragma GCC unroll 9
            for (std::size_t s = 0; s <= N; ++s)
                std::swap (h1[s], h2[s]);
            ++i;
        }
        if constexpr (N % 2 == 0)
        {
            if (numSamples - i >= 4)
            {
                runSplit<N / 2> (h1, h2, c, io, i, numSamples);
                i = numSamples;
            }
        }
        alternateTaps (i, numSamples, h1, h2, [&] (int j, V (&newer)[N + 1], V (&older)[N + 1]) __attribute__ ((always_inline)) {
            tickAt<N> (io, j, newer, older, c);
        });

        x1[0] = h1[0];
        x2[0] = h2[0];
#pragma GCC unroll 8
        for (std::size_t s = 0; s < N; ++s)
        {
            if (s > 0)
            {
                x1[s] = h1[s];
                x2[s] = h2[s];
            }
            y1[s] = h1[s + 1];
            y2[s] = h2[s + 1];
        }
    }

#pragma GCC unroll 8
    for (std::size_t s = 0; s < N; ++s)
    {
        stages[s].current = c[s];
        Lanes::setState (st, s, &StageState::x1, x1[s]);
        Lanes::setState (st, s, &StageState::x2, x2[s]);
        Lanes::setState (st, s, &StageState::y1, y1[s]);
        Lanes::setState (st, s, &StageState::y2, y2[s]);
    }
}

// The clones sit on plain functions, one per lane kind, as clang 14 clones no
// templates. Both take the stage-count switch as text: a shared always-inline
// template in between makes GCC schedule the loops differently.
#define QREL_RUN_STAGES_BY_COUNT                                                   \
    switch (count)                                                                 \
    {                                                                              \
        case 1: runStages<1> (stages, st, io, numSamples, rampCount); break;       \
        case 2: runStages<2> (stages, st, io, numSamples, rampCount); break;       \
        case 3: runStages<3> (stages, st, io, numSamples, rampCount); break;       \
        case 4: runStages<4> (stages, st, io, numSamples, rampCount); break;       \
        case 5: runStages<5> (stages, st, io, numSamples, rampCount); break;       \
        case 6: runStages<6> (stages, st, io, numSamples, rampCount); break;       \
        case 7: runStages<7> (stages, st, io, numSamples, rampCount); break;       \
        case 8: runStages<8> (stages, st, io, numSamples, rampCount); break;       \
        default: break;                                                            \
    }

QREL_VECTOR_CLONES void runMonoCascade (BiquadStage* stages, StageState* st, int count, MonoLanes io, int numSamples,
                                        int rampCount) noexcept
{
    QREL_RUN_STAGES_BY_COUNT
}

QREL_VECTOR_CLONES void runStereoCascade (BiquadStage* stages, StageState* st, int count, StereoLanes io,
                                          int numSamples, int rampCount) noexcept
{
    QREL_RUN_STAGES_BY_COUNT
}
#undef QREL_RUN_STAGES_BY_COUNT
} // namespace

BiquadCascade::BiquadCascade()
    : stageBlock (new StageBlock()), stateBlock (new StateBlock())
{
    stages = stageBlock->s;
    states = stateBlock->s;
}

BiquadCoefficients BiquadCascade::coefficientsOf (const PoleZeroPair& p)
{
    BiquadCoefficients c;
    const double g = p.gain;
    if (p.polesComplex)
    {
        c.a1 = -2.0 * p.pole0;
        c.a2 = p.pole0 * p.pole0 + p.pole1 * p.pole1;
    }
    else
    {
        c.a1 = -(p.pole0 + p.pole1);
        c.a2 = p.pole0 * p.pole1;
    }
    if (p.zerosComplex)
    {
        c.b1 = -2.0 * g * p.zero0;
        c.b2 = g * (p.zero0 * p.zero0 + p.zero1 * p.zero1);
    }
    else
    {
        c.b1 = -g * (p.zero0 + p.zero1);
        c.b2 = g * p.zero0 * p.zero1;
    }
    c.b0 = g;
    return c;
}

void BiquadCascade::storeCoefficients (const BiquadCoefficients* coefs, int count, int firstStage)
{
    for (int i = 0; i < count; ++i)
    {
        BiquadStage& st = stages[firstStage + i];
        st.target = coefs[i];
        st.increment.a1 = (st.target.a1 - st.current.a1) * rampStep;
        st.increment.a2 = (st.target.a2 - st.current.a2) * rampStep;
        st.increment.b0 = (st.target.b0 - st.current.b0) * rampStep;
        st.increment.b1 = (st.target.b1 - st.current.b1) * rampStep;
        st.increment.b2 = (st.target.b2 - st.current.b2) * rampStep;
    }
    stageCount = firstStage + count;
    rampRemaining = rampLength;
}

void BiquadCascade::storeSections (const PoleZeroPair* sections, int count, int firstStage)
{
    BiquadCoefficients coefs[maxStages];
    for (int i = 0; i < count; ++i)
        coefs[count - 1 - i] = coefficientsOf (sections[i]);
    storeCoefficients (coefs, count, firstStage);
}

void BiquadCascade::reset (int numChannels)
{
    for (int ch = 0; ch < std::min (numChannels, maxChannels); ++ch)
        for (int s = 0; s < stageCount; ++s)
            states[ch * maxStages + s] = StageState();
    for (int s = 0; s < stageCount; ++s)
        stages[s].current = stages[s].target;
    rampRemaining = 0;
}

void BiquadCascade::process (float* const* channels, int numSamples, int numChannels)
{
    if (numSamples <= 0)
        return;
    const int rampCount = rampRemaining >= 1 ? std::min (numSamples, (int) rampRemaining) : 0;

    if (numChannels >= 2)
        processStereo (channels[0], channels[1], numSamples, rampCount);
    else if (numChannels == 1)
        processMono (channels[0], numSamples, rampCount, states);

    rampRemaining -= rampCount;
}

void BiquadCascade::processMono (float* data, int numSamples, int rampCount, StageState* stateBase)
{
    runMonoCascade (stages, stateBase, stageCount, MonoLanes { data }, numSamples, rampCount);
}

void BiquadCascade::processStereo (float* left, float* right, int numSamples, int rampCount)
{
    runStereoCascade (stages, states, stageCount, StereoLanes { left, right }, numSamples, rampCount);
}
