#include "dsp/HalfbandOversampler.h"

#include <new>

namespace
{
typedef double Double2 __attribute__ ((vector_size (16)));

// Equal to designHalfbandAllpass (10, 0.03) and (4, 0.265); kept as constants so
// nothing is designed at run time.
constexpr double step1Table[10] = { 0.0313271132216883, 0.117950786937133, 0.241306072068623,
                                    0.379526135088163,  0.51460710485232,  0.635729987028936,
                                    0.739009969369948,  0.825562244884755, 0.899512803596861,
                                    0.966725087760872 };
constexpr double step2Table[4] = { 0.0408381815427529, 0.165432098243999, 0.385314483340241,
                                   0.740415184702868 };

inline Double2 load (const HalfbandOversampler::Pair& p) noexcept { return Double2 { p.a, p.b }; }
inline void store (HalfbandOversampler::Pair& p, Double2 v) noexcept { p.a = v[0]; p.b = v[1]; }

// Both branches through a chain of first-order all-passes y = a*x + s, s = x - a*y.
template <int N>
struct Chain
{
    Double2 c[N], s[N];

    Chain (const HalfbandOversampler::Pair* coefs, const HalfbandOversampler::Pair* states) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            c[i] = load (coefs[i]);
            s[i] = load (states[i]);
        }
    }

    inline Double2 run (Double2 x) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            const Double2 y = c[i] * x + s[i];
            s[i] = x - c[i] * y;
            x = y;
        }
        return x;
    }

    void save (HalfbandOversampler::Pair* states) const noexcept
    {
        for (int i = 0; i < N; ++i)
            store (states[i], s[i]);
    }
};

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
    void* block = alignedMalloc (sizeof (HalfbandOversampler), 64);
    if (block == nullptr)
        return nullptr;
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
    if (numIn < 1)
        return;
    Chain<5> step1 (up.step1Coefs, up.step1States);
    Chain<2> step2 (up.step2Coefs, up.step2States);

    for (int i = 0; i < numIn; ++i)
    {
        const double x = in[i];
        const Double2 u = step1.run (Double2 { x, x });
        const Double2 o01 = step2.run (Double2 { u[0], u[0] });
        const Double2 o23 = step2.run (Double2 { u[1], u[1] });
        float* o = out + 4 * i;
        o[0] = (float) o01[0];
        o[1] = (float) o01[1];
        o[2] = (float) o23[0];
        o[3] = (float) o23[1];
    }
    step1.save (up.step1States);
    step2.save (up.step2States);
}

void HalfbandOversampler::downsample4x (const float* in4x, float* out, int numOut) noexcept
{
    if (numOut < 1)
        return;
    Chain<5> step1 (down.step1Coefs, down.step1States);
    Chain<2> step2 (down.step2Coefs, down.step2States);

    for (int i = 0; i < numOut; ++i)
    {
        const float* x = in4x + 4 * i;
        const double x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
        // Branch A takes the later sample of each pair, branch B the earlier.
        const Double2 p = step2.run (Double2 { x1, x0 });
        const double v = 0.5 * (p[0] + p[1]);
        const Double2 q = step2.run (Double2 { x3, x2 });
        const double w = 0.5 * (q[0] + q[1]);
        const Double2 r = step1.run (Double2 { w, v });
        out[i] = (float) (0.5 * (r[0] + r[1]));
    }
    step1.save (down.step1States);
    step2.save (down.step2States);
}
