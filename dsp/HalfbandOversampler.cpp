/*
 * Raises a signal to four times its rate and lowers a 4x signal back, each as two halving or
 * doubling steps of two-branch all-pass polyphase filters. Each branch is a chain of first-order
 * all-pass stages whose vector lanes carry both branches, or several signals, at once. The filter
 * states live in the object's Direction structs: each routine copies them into local vectors, runs
 * the block, and writes them back, so consecutive calls continue one stream. The batched entry
 * points fill the lanes with up to four objects' states, so one pass costs about what a single
 * signal does.
 */
#include "dsp/HalfbandOversampler.h"

#include "dsp/VectorClones.h"
#include "dsp/VectorLanes.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace
{

// Equal to designHalfbandAllpass (10, 0.03) and (4, 0.265); kept as constants so
// nothing is designed at run time.
constexpr double step1Table[10] = { 0.0313271132216883, 0.117950786937133, 0.241306072068623,
                                    0.379526135088163,  0.51460710485232,  0.635729987028936,
                                    0.739009969369948,  0.825562244884755, 0.899512803596861,
                                    0.966725087760872 };
constexpr double step2Table[4] = { 0.0408381815427529, 0.165432098243999, 0.385314483340241,
                                   0.740415184702868 };

// Lane by lane: GCC makes one widening conversion of this, but two half-width ones and
// a stack round trip of __builtin_convertvector.
inline __attribute__ ((always_inline)) void widen (Double4& d, const Float4& f) noexcept
{
    d = Double4 { f[0], f[1], f[2], f[3] };
}

// Lane 0 carries branch A (Pair::a) and lane 1 branch B (Pair::b); every chain keeps that order.
inline Double2 load (const HalfbandOversampler::Pair& p) noexcept { return Double2 { p.a, p.b }; }
inline void store (HalfbandOversampler::Pair& p, Double2 v) noexcept { p.a = v[0]; p.b = v[1]; }

// A chain of first-order all-passes y = a*x + s, s = x - a*y, on every lane of V at once.
// Takes and returns the signal through a reference: a vector passed by value would
// change the calling convention between the two compilations.
template <std::size_t N, typename V>
struct Lanes
{
    // One coefficient and one state per stage. The states are copied in when a chain is built and
    // reach the Direction only through save, so a routine that skipped save would restart every
    // block from the old history.
    V c[N], s[N];

    inline __attribute__ ((always_inline)) void run (V& x) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            // With a zero state and a zero input, y is 0 and the new state is 0 - c*0 = 0, which
            // is why downsamplerAtRest can promise exact silence.
            const V y = c[i] * x + s[i];
            s[i] = x - c[i] * y;
            x = y;
        }
    }
};

// Both branches of one signal side by side.
template <std::size_t N>
struct Chain : Lanes<N, Double2>
{
    Chain (const HalfbandOversampler::Pair* coefs, const HalfbandOversampler::Pair* states) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            this->c[i] = load (coefs[i]);
            this->s[i] = load (states[i]);
        }
    }

    void save (HalfbandOversampler::Pair* states) const noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            store (states[i], this->s[i]);
    }
};

// Both branches of two signals: lanes A0, B0, A1, B1.
template <std::size_t N>
struct PairChain : Lanes<N, Double4>
{
    // Both signals take d0's coefficients (duplicated into lanes 2 and 3); only the states come
    // from both objects.
    PairChain (const HalfbandOversampler::Pair* coefs, const HalfbandOversampler::Pair* states0,
               const HalfbandOversampler::Pair* states1) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            this->c[i] = Double4 { coefs[i].a, coefs[i].b, coefs[i].a, coefs[i].b };
            this->s[i] = Double4 { states0[i].a, states0[i].b, states1[i].a, states1[i].b };
        }
    }

    void save (HalfbandOversampler::Pair* states0, HalfbandOversampler::Pair* states1) const noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            states0[i] = { this->s[i][0], this->s[i][1] };
            states1[i] = { this->s[i][2], this->s[i][3] };
        }
    }
};

// One branch of four signals, lane k for signal k.
template <std::size_t N>
struct BranchChain : Lanes<N, Double4>
{
    BranchChain (const HalfbandOversampler::Pair* coefs, double HalfbandOversampler::Pair::*branch,
                 HalfbandOversampler::Pair* const* states) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            // Adding the scalar to a zero vector broadcasts one branch's coefficient to all four
            // lanes; the member pointer picks whether that branch is a or b.
            this->c[i] = Double4 {} + coefs[i].*branch;
            this->s[i] = Double4 { states[0][i].*branch, states[1][i].*branch, states[2][i].*branch,
                                   states[3][i].*branch };
        }
    }

    void save (double HalfbandOversampler::Pair::*branch, HalfbandOversampler::Pair* const* states) const noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                states[k][i].*branch = this->s[i][k];
    }
};

QREL_VECTOR_CLONES void upsampleOne (HalfbandOversampler::Direction& d, const float* in, float* out, int numIn) noexcept
{
    Chain<5> step1 (d.step1Coefs, d.step1States);
    Chain<2> step2 (d.step2Coefs, d.step2States);

    for (int i = 0; i < numIn; ++i)
    {
        const double x = in[i];
        // Both branches of the 1x<->2x step see the same input sample; their two outputs become
        // the two 2x samples.
        Double2 u { x, x };
        step1.run (u);
        // Each 2x sample is fed to both branches of the 2x<->4x step, so that step runs twice per
        // input sample, once on branch A's output and then on branch B's.
        Double2 o01 { u[0], u[0] }, o23 { u[1], u[1] };
        step2.run (o01);
        step2.run (o23);
        float* o = out + 4 * i;
        // Output order per input sample: A1 through A2, A1 through B2, B1 through A2, B1 through
        // B2.
        o[0] = (float) o01[0];
        o[1] = (float) o01[1];
        o[2] = (float) o23[0];
        o[3] = (float) o23[1];
    }
    step1.save (d.step1States);
    step2.save (d.step2States);
}

// Two signals in the lanes of one chain: each step costs what it costs one signal.
QREL_VECTOR_CLONES void upsampleTwo (HalfbandOversampler::Direction& d0, HalfbandOversampler::Direction& d1,
                                     const float* in0, const float* in1, float* out0, float* out1, int numIn) noexcept
{
    PairChain<5> step1 (d0.step1Coefs, d0.step1States, d1.step1States);
    PairChain<2> step2 (d0.step2Coefs, d0.step2States, d1.step2States);

    for (int i = 0; i < numIn; ++i)
    {
        const double x0 = in0[i], x1 = in1[i];
        // Lanes { A, B } of signal 0, then { A, B } of signal 1, each pair fed the same sample.
        Double4 u { x0, x0, x1, x1 };
        step1.run (u);
        // o01 holds each signal's branch A output twice, o23 its branch B output twice, matching
        // o01 and o23 in upsampleOne.
        Double4 o01 = __builtin_shufflevector (u, u, 0, 0, 2, 2);
        Double4 o23 = __builtin_shufflevector (u, u, 1, 1, 3, 3);
        step2.run (o01);
        step2.run (o23);
        const Float4 f01 = __builtin_convertvector (o01, Float4);
        const Float4 f23 = __builtin_convertvector (o23, Float4);
        // y0 gathers lanes 0 and 1 of both halves, signal 0's four samples in upsampleOne's order;
        // y1 takes lanes 2 and 3 for signal 1.
        const Float4 y0 = __builtin_shufflevector (f01, f23, 0, 1, 4, 5);
        const Float4 y1 = __builtin_shufflevector (f01, f23, 2, 3, 6, 7);
        // memcpy because the output pointers need not be aligned to a Float4.
        std::memcpy (out0 + 4 * i, &y0, sizeof (y0));
        std::memcpy (out1 + 4 * i, &y1, sizeof (y1));
    }
    step1.save (d0.step1States, d1.step1States);
    step2.save (d0.step2States, d1.step2States);
}

QREL_VECTOR_CLONES void downsampleOne (HalfbandOversampler::Direction& d, const float* in4x, float* out, int numOut) noexcept
{
    Chain<5> step1 (d.step1Coefs, d.step1States);
    Chain<2> step2 (d.step2Coefs, d.step2States);

    // Sample i reads in4x[4i .. 4i + 3] before writing out[i]; since i <= 4i, an in-place write
    // only ever hits input already consumed.
    for (int i = 0; i < numOut; ++i)
    {
        const float* x = in4x + 4 * i;
        const double x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
        // Branch A takes the later sample of each pair, branch B the earlier.
        Double2 p { x1, x0 };
        step2.run (p);
        // Each halving step sums its two branches and halves the sum: v from the first 2x pair, w
        // from the second.
        const double v = 0.5 * (p[0] + p[1]);
        Double2 q { x3, x2 };
        step2.run (q);
        const double w = 0.5 * (q[0] + q[1]);
        // The 1x<->2x step sees the pair at the 2x rate: w, the later one, goes to branch A, v to
        // branch B, and their halved sum is the 1x output.
        Double2 r { w, v };
        step1.run (r);
        out[i] = (float) (0.5 * (r[0] + r[1]));
    }
    step1.save (d.step1States);
    step2.save (d.step2States);
}

// Four signals in the lanes, each branch a chain of its own, so the half-band sums are
// plain lane-wise adds. A lane may repeat lane 0 whole (same direction, input and output):
// it then computes and stores the very same values.
QREL_VECTOR_CLONES void downsampleFour (HalfbandOversampler::Direction* const* d, const float* const* in4x,
                                        float* const* out, int numOut) noexcept
{
    using Pair = HalfbandOversampler::Pair;
    // State pointers of the four directions; lane k of every chain reads and writes those of d[k].
    Pair* const states1[4] = { d[0]->step1States, d[1]->step1States, d[2]->step1States, d[3]->step1States };
    Pair* const states2[4] = { d[0]->step2States, d[1]->step2States, d[2]->step2States, d[3]->step2States };
    // Separate A and B chains per step, unlike Chain and PairChain, so each vector holds one
    // branch of all four signals; coefficients come from d[0] alone.
    BranchChain<5> a1 (d[0]->step1Coefs, &Pair::a, states1), b1 (d[0]->step1Coefs, &Pair::b, states1);
    BranchChain<2> a2 (d[0]->step2Coefs, &Pair::a, states2), b2 (d[0]->step2Coefs, &Pair::b, states2);
    const Double4 half = Double4 {} + 0.5;

    for (int i = 0; i < numOut; ++i)
    {
        Float4 x[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy (&x[k], in4x[k] + 4 * i, sizeof (Float4));
        // Transposed: sample j of the four signals in one vector.
        const Float4 t0 = __builtin_shufflevector (x[0], x[1], 0, 4, 1, 5);
        const Float4 t1 = __builtin_shufflevector (x[0], x[1], 2, 6, 3, 7);
        const Float4 t2 = __builtin_shufflevector (x[2], x[3], 0, 4, 1, 5);
        const Float4 t3 = __builtin_shufflevector (x[2], x[3], 2, 6, 3, 7);
        Double4 x0, x1, x2, x3;
        // Starting from t0 = { s0[0], s1[0], s0[1], s1[1] } and t2 = { s2[0], s3[0], s2[1], s3[1]
        // }, lanes 0, 1, 4, 5 give x0 = sample 0 of signals 0 to 3, and lanes 2, 3, 6, 7 give
        // sample 1; t1 and t3 give samples 2 and 3.
        widen (x0, __builtin_shufflevector (t0, t2, 0, 1, 4, 5));
        widen (x1, __builtin_shufflevector (t0, t2, 2, 3, 6, 7));
        widen (x2, __builtin_shufflevector (t1, t3, 0, 1, 4, 5));
        widen (x3, __builtin_shufflevector (t1, t3, 2, 3, 6, 7));

        // Branch A takes the later sample of each pair, branch B the earlier.
        a2.run (x1);
        b2.run (x0);
        // run replaces x1 and x0 with the branch outputs, so v is the halved branch sum, as in
        // downsampleOne.
        Double4 v = half * (x1 + x0);
        a2.run (x3);
        b2.run (x2);
        Double4 w = half * (x3 + x2);
        a1.run (w);
        b1.run (v);
        // Lane k of y is signal k's output sample; each is stored separately because the four
        // outputs are different arrays.
        const Float4 y = __builtin_convertvector (half * (w + v), Float4);
        out[0][i] = y[0];
        out[1][i] = y[1];
        out[2][i] = y[2];
        out[3][i] = y[3];
    }
    a1.save (&Pair::a, states1);
    b1.save (&Pair::b, states1);
    a2.save (&Pair::a, states2);
    b2.save (&Pair::b, states2);
}

// Each table is read as pairs: even entries go to branch A, odd entries to branch B, so step 1
// gets 5 stages per branch and step 2 gets 2. States start at zero.
void writeTables (HalfbandOversampler::Direction& d) noexcept
{
    for (int j = 0; j < 5; ++j)
    {
        d.step1Coefs[j] = { step1Table[2 * j], step1Table[2 * j + 1] };
        d.step1States[j] = { 0.0, 0.0 };
    }
    for (int j = 0; j < 2; ++j)
    {
        d.step2Coefs[j] = { step2Table[2 * j], step2Table[2 * j + 1] };
        d.step2States[j] = { 0.0, 0.0 };
    }
}

// Only the states are cleared; the coefficients written by writeTables stay.
void clearStates (HalfbandOversampler::Direction& d) noexcept
{
    for (auto& s : d.step1States)
        s = { 0.0, 0.0 };
    for (auto& s : d.step2States)
        s = { 0.0, 0.0 };
}
} // namespace

HalfbandOversampler* HalfbandOversampler::create()
{
    // 64-byte alignment to match alignas (64) on the class, since plain operator new need not
    // honour it.
    void* block = alignedMalloc (sizeof (HalfbandOversampler), 64);
    if (block == nullptr)
        return nullptr;
    // The private default constructor is reached only through this placement new; both directions
    // get the same tables.
    auto* o = new (block) HalfbandOversampler();
    writeTables (o->up);
    writeTables (o->down);
    return o;
}

void HalfbandOversampler::reset() noexcept
{
    clearStates (up);
    clearStates (down);
}

void HalfbandOversampler::upsample4x (const float* in, float* out, int numIn) noexcept
{
    // Zero or negative counts write nothing and leave the states untouched.
    if (numIn >= 1)
        upsampleOne (up, in, out, numIn);
}

void HalfbandOversampler::downsample4x (const float* in4x, float* out, int numOut) noexcept
{
    if (numOut >= 1)
        downsampleOne (down, in4x, out, numOut);
}

void HalfbandOversampler::upsample4x (HalfbandOversampler& first, HalfbandOversampler& second, const float* in0,
                                      const float* in1, float* out0, float* out1, int numIn) noexcept
{
    // Requires two different objects because each signal's states are read into and written back
    // from its own up direction.
    if (numIn >= 1)
        upsampleTwo (first.up, second.up, in0, in1, out0, out1, numIn);
}

void HalfbandOversampler::downsample4x (HalfbandOversampler* const* objects, const float* const* in4x, float* const* out,
                                        int count, int numOut) noexcept
{
    if (numOut < 1 || count < 1)
        return;
    // A single signal takes the two-lane path instead of filling three lanes with copies.
    if (count == 1)
    {
        downsampleOne (objects[0]->down, in4x[0], out[0], numOut);
        return;
    }
    // Missing lanes repeat signal 0.
    Direction* d[maxSignalsDown];
    const float* in[maxSignalsDown];
    float* o[maxSignalsDown];
    for (int k = 0; k < maxSignalsDown; ++k)
    {
        // Lanes past count read and write signal 0's direction, input and output, so for count 2
        // lanes 2 and 3 repeat lane 0 and store identical values.
        const int from = k < count ? k : 0;
        d[k] = &objects[from]->down;
        in[k] = in4x[from];
        o[k] = out[from];
    }
    downsampleFour (d, in, o, numOut);
}

// Tests for exact zero only, and only on the down direction; the up states are not consulted.
bool HalfbandOversampler::downsamplerAtRest() const noexcept
{
    for (const auto& p : down.step1States)
        if (p.a != 0.0 || p.b != 0.0)
            return false;
    for (const auto& p : down.step2States)
        if (p.a != 0.0 || p.b != 0.0)
            return false;
    return true;
}
