#pragma once

#include <cstdint>
#include <memory>

// One second-order factor in root form: the currency of the band-filter design.
// A root of +-infinity stands for an absent root.
struct PoleZeroPair
{
    double pole0 = 0.0, pole1 = 0.0; // complex: pole0 +- j*pole1, else two real poles
    bool polesComplex = false;
    double zero0 = 0.0, zero1 = 0.0; // the same for the zeros
    bool zerosComplex = false;
    double gain = 1.0;
    bool splitPoles = false, splitZeros = false; // set when a band-pass split one complex pair
};

// Coefficients of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoefficients
{
    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
};

struct BiquadStage
{
    BiquadCoefficients current;                   // in use
    BiquadCoefficients increment { 0, 0, 0, 0, 0 }; // added to current per ramp sample
    BiquadCoefficients target;                    // of the last stored design
};

// Memory of one stage and channel; outputs are kept unrounded.
struct StageState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Chain of up to eight Direct Form I biquads filtering one or two float channels in
// place, in double precision. A stored design does not jump: every coefficient glides
// linearly to its new value over rampLength samples, so changes made under audio do
// not click. Allocates only at construction.
class BiquadCascade
{
public:
    static constexpr int maxStages = 8;
    static constexpr int maxChannels = 2;

    BiquadCascade();
    BiquadCascade (const BiquadCascade&) = delete;
    BiquadCascade& operator= (const BiquadCascade&) = delete;

    // Filters samples [0, numSamples) of numChannels (1 or 2) channels in place.
    void process (float* const* channels, int numSamples, int numChannels);

    // Ends any ramp on the targets and clears the memory of the stages in use.
    void reset (int numChannels);

    // Stores a design: section i becomes stage firstStage + count - 1 - i, so the last
    // section of the list is the first the signal meets. Starts a fresh ramp.
    void storeSections (const PoleZeroPair* sections, int count, int firstStage);

    // Stores raw coefficients as stages firstStage.. in order, with the same ramp rule.
    void storeCoefficients (const BiquadCoefficients* coefs, int count, int firstStage);

    // Length in samples of the ramp that every later design change runs.
    void setRampLength (int samples) noexcept
    {
        rampLength = samples;
        rampStep = 1.0 / double (samples);
    }

    // Coefficients of one section in root form.
    static BiquadCoefficients coefficientsOf (const PoleZeroPair& section);

    bool paired = false; // alternative paired layout: never selected here
    int32_t stageCount = 0;
    int32_t rampRemaining = 0;
    int32_t rampLength = 32; // written with rampStep by setRampLength
    double rampStep = 1.0 / 32.0;

    BiquadStage* stages = nullptr;  // maxStages, 64-byte aligned
    StageState* states = nullptr;   // channel 0's stages, then channel 1's

private:
    struct alignas (64) StageBlock { BiquadStage s[maxStages]; };
    struct alignas (64) StateBlock { StageState s[maxChannels * maxStages]; };
    std::unique_ptr<StageBlock> stageBlock;
    std::unique_ptr<StateBlock> stateBlock;

    void processMono (float* x, int numSamples, int rampCount, StageState* st);
    void processStereo (float* l, float* r, int numSamples, int rampCount);
};
