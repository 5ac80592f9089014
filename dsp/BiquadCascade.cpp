#include "dsp/BiquadCascade.h"

#include <algorithm>

namespace
{
typedef double Double2 __attribute__ ((vector_size (16)));

inline void addIncrement (BiquadCoefficients& c, const BiquadCoefficients& inc) noexcept
{
    c.a1 += inc.a1;
    c.a2 += inc.a2;
    c.b0 += inc.b0;
    c.b1 += inc.b1;
    c.b2 += inc.b2;
}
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

void BiquadCascade::process (float** channels, int numSamples, int numChannels)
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
    for (int s = 0; s < stageCount; ++s)
    {
        BiquadStage& stage = stages[s];
        StageState& m = stateBase[s];
        double x1 = m.x1, x2 = m.x2, y1 = m.y1, y2 = m.y2;

        BiquadCoefficients c = stage.current;
        const BiquadCoefficients inc = stage.increment;
        for (int i = 0; i < rampCount; ++i)
        {
            const double x = data[i];
            const double y = c.b0 * x + (c.b1 * x1 - c.a1 * y1) + (c.b2 * x2 - c.a2 * y2);
            data[i] = (float) y;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            addIncrement (c, inc);
        }
        stage.current = c;

        const double a1 = c.a1, a2 = c.a2, b0 = c.b0, b1 = c.b1, b2 = c.b2;
        for (int i = rampCount; i < numSamples; ++i)
        {
            const double x = data[i];
            const double y = b0 * x + (b1 * x1 - a1 * y1) + (b2 * x2 - a2 * y2);
            data[i] = (float) y;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
        }
        m.x1 = x1; m.x2 = x2; m.y1 = y1; m.y2 = y2;
    }
}

void BiquadCascade::processStereo (float* left, float* right, int numSamples, int rampCount)
{
    for (int s = 0; s < stageCount; ++s)
    {
        BiquadStage& stage = stages[s];
        StageState& mL = states[s];
        StageState& mR = states[maxStages + s];
        Double2 x1 = { mL.x1, mR.x1 }, x2 = { mL.x2, mR.x2 };
        Double2 y1 = { mL.y1, mR.y1 }, y2 = { mL.y2, mR.y2 };

        BiquadCoefficients c = stage.current;
        const BiquadCoefficients inc = stage.increment;

        auto tick = [&] (int i, const BiquadCoefficients& k)
        {
            const Double2 x = { (double) left[i], (double) right[i] };
            const Double2 y = k.b0 * x + (k.b1 * x1 - k.a1 * y1) + (k.b2 * x2 - k.a2 * y2);
            left[i] = (float) y[0];
            right[i] = (float) y[1];
            x2 = x1; x1 = x; y2 = y1; y1 = y;
        };

        int i = 0;
        for (; i + 4 <= rampCount; i += 4)
        {
            tick (i, c);     addIncrement (c, inc);
            tick (i + 1, c); addIncrement (c, inc);
            tick (i + 2, c); addIncrement (c, inc);
            tick (i + 3, c); addIncrement (c, inc);
        }
        for (; i < rampCount; ++i)
        {
            tick (i, c);
            addIncrement (c, inc);
        }
        stage.current = c;

        for (; i + 4 <= numSamples; i += 4)
        {
            tick (i, c);
            tick (i + 1, c);
            tick (i + 2, c);
            tick (i + 3, c);
        }
        for (; i < numSamples; ++i)
            tick (i, c);

        mL.x1 = x1[0]; mL.x2 = x2[0]; mL.y1 = y1[0]; mL.y2 = y2[0];
        mR.x1 = x1[1]; mR.x2 = x2[1]; mR.y1 = y1[1]; mR.y2 = y2[1];
    }
}
