/*
 * Converts Okhsl hue, saturation and lightness to sRGB and then to a JUCE colour, all in single
 * precision. okhslToSrgb turns the hue into a unit (a, b) direction and undoes the lightness toe.
 * okhslChromaLimits then asks findCusp (built on okhslMaxSaturation) and okhslGamutIntersection
 * for the gamut shape of that hue at that lightness. The three chroma values it returns map
 * saturation onto chroma in two pieces around s = 0.8, and the resulting OKLab colour goes through
 * the linear sRGB matrix and the sRGB transfer curve. okhslToColour finally clamps each channel
 * and alpha into a byte.
 */
#include "editor/Okhsl.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;

// Maps OKLab to LMS-prime with the first matrix and cubes each value to undo the cube root, then
// maps LMS to linear sRGB; nothing is clamped, so out-of-gamut input gives channels below 0 or
// above 1.
OkhslRgb oklabToLinearSrgb (float L, float a, float b)
{
    const float l_ = L + 0.3963377774f * a + 0.2158037573f * b;
    const float m_ = L - 0.1055613458f * a - 0.0638541728f * b;
    const float s_ = L - 0.0894841775f * a - 1.2914855480f * b;

    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    return { +4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
             -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
             -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s };
}

float srgbTransfer (float v)
{
    // Linear segment up to 0.0031308, the 1/2.4 power above it; negative inputs stay on the linear
    // segment and come out negative. Example: 0.5 gives 1.055 * 0.7492 - 0.055 ≈ 0.735.
    return 0.0031308f >= v ? 12.92f * v : 1.055f * std::pow (v, 0.4166666666666667f) - 0.055f;
}

float toeInverse (float x)
{
    constexpr float k1 = 0.206f;
    constexpr float k2 = 0.03f;
    constexpr float k3 = (1.0f + k1) / (1.0f + k2);
    // Maps Okhsl lightness back to OKLab L. x = 0 gives 0 and x = 1 gives (1 + k1) / (k3 (1 + k2))
    // = 1, because k3 is that same ratio; x = 0.5 gives 0.353 / (1.1709 * 0.53) ≈ 0.569.
    return (x * x + k1 * x) / (k3 * (x + k2));
}

struct Cusp
{
    // L is the OKLab lightness and C the chroma of the hue's in-gamut point with the largest C/L,
    // as built by findCusp.
    float L, C;
};

Cusp findCusp (float a, float b)
{
    const float sCusp = okhslMaxSaturation (a, b);
    // At L = 1 with the largest C/L, the brightest linear channel can exceed 1. Scaling L (and C
    // with it, since C = L * S) by k scales every linear channel by k cubed, so the cube root of 1
    // / max brings that channel to exactly 1. Example: a largest channel of 8 gives lCusp = 0.5.
    const auto rgb = oklabToLinearSrgb (1.0f, sCusp * a, sCusp * b);
    const float lCusp = std::cbrt (1.0f / std::fmax (std::fmax (rgb.r, rgb.g), rgb.b));
    return { lCusp, lCusp * sCusp };
}
} // namespace

float okhslMaxSaturation (float a, float b)
{
    // The coefficients depend on which channel leaves the gamut first.
    float k0, k1, k2, k3, k4, wl, wm, ws;

    // The two linear tests split hues into three sectors. The w weights are one row of the
    // LMS-to-linear-sRGB matrix, the channel whose zero crossing is solved for, and the k values
    // feed the polynomial first guess for S.
    if (-1.88170328f * a - 0.80936493f * b > 1)
    {
        k0 = +1.19086277f; k1 = +1.76576728f; k2 = +0.59662641f; k3 = +0.75515197f; k4 = +0.56771245f;
        wl = +4.0767416621f; wm = -3.3077115913f; ws = +0.2309699292f;
    }
    else if (1.81444104f * a - 1.19445276f * b > 1)
    {
        k0 = +0.73956515f; k1 = -0.45954404f; k2 = +0.08285427f; k3 = +0.12541070f; k4 = +0.14503204f;
        wl = -1.2684380046f; wm = +2.6097574011f; ws = -0.3413193965f;
    }
    else
    {
        k0 = +1.35733652f; k1 = -0.00915799f; k2 = -1.15130210f; k3 = -0.50559606f; k4 = +0.00692167f;
        wl = -0.0041960863f; wm = -0.7034186147f; ws = +1.7076147010f;
    }

    float S = k0 + k1 * a + k2 * b + k3 * a * a + k4 * a * b;

    // LMS-prime change per unit chroma along (a, b), so at L = 1 and chroma S each value is 1 + S
    // * k.
    const float kl = +0.3963377774f * a + 0.2158037573f * b;
    const float km = -0.1055613458f * a - 0.0638541728f * b;
    const float ks = -0.0894841775f * a - 1.2914855480f * b;

    {
        const float l_ = 1.0f + S * kl;
        const float m_ = 1.0f + S * km;
        const float s_ = 1.0f + S * ks;

        const float l = l_ * l_ * l_;
        const float m = m_ * m_ * m_;
        const float s = s_ * s_ * s_;

        // First and second derivatives of each cubed value with respect to S, used by the Halley
        // step below.
        const float ldS = 3.0f * kl * l_ * l_;
        const float mdS = 3.0f * km * m_ * m_;
        const float sdS = 3.0f * ks * s_ * s_;

        const float ldS2 = 6.0f * kl * kl * l_;
        const float mdS2 = 6.0f * km * km * m_;
        const float sdS2 = 6.0f * ks * ks * s_;

        const float f = wl * l + wm * m + ws * s;
        const float f1 = wl * ldS + wm * mdS + ws * sdS;
        const float f2 = wl * ldS2 + wm * mdS2 + ws * sdS2;

        // One Halley step toward the root of the chosen channel f(S) = 0; this single step is the
        // only refinement of the polynomial guess.
        S = S - f * f1 / (f1 * f1 - 0.5f * f * f2);
    }

    return S;
}

float okhslGamutIntersection (float a, float b, float L1, float L0, float cuspL, float cuspC)
{
    constexpr float C1 = 1.0f;
    float t;

    // The sign of this cross product between the line direction (L1 - L0, C1) and the cusp
    // direction (cuspL - L0, cuspC) tells whether the line meets the lower edge (black to cusp) or
    // the upper edge (cusp to white).
    if (((L1 - L0) * cuspC - (cuspL - L0) * C1) <= 0.0f)
    {
        // Below the cusp the gamut edge is a straight line.
        t = cuspC * L0 / (C1 * cuspL + cuspC * (L0 - L1));
    }
    else
    {
        // Above it: the triangle estimate, then one Halley step per channel.
        t = cuspC * (L0 - 1.0f) / (C1 * (cuspL - 1.0f) + cuspC * (L0 - L1));

        // Per unit t the line moves by L1 - L0 in lightness and by C1 = 1 in chroma.
        const float dL = L1 - L0;
        const float dC = C1;

        const float kl = +0.3963377774f * a + 0.2158037573f * b;
        const float km = -0.1055613458f * a - 0.0638541728f * b;
        const float ks = -0.0894841775f * a - 1.2914855480f * b;

        // Rate of change of each LMS-prime value per unit t along the line.
        const float ldt_ = dL + dC * kl;
        const float mdt_ = dL + dC * km;
        const float sdt_ = dL + dC * ks;

        // The point on the line at the triangle estimate; the cubes and their t-derivatives are
        // evaluated here.
        const float L = L0 * (1.0f - t) + t * L1;
        const float C = t * C1;

        const float l_ = L + C * kl;
        const float m_ = L + C * km;
        const float s_ = L + C * ks;

        const float l = l_ * l_ * l_;
        const float m = m_ * m_ * m_;
        const float s = s_ * s_ * s_;

        const float ldt = 3 * ldt_ * l_ * l_;
        const float mdt = 3 * mdt_ * m_ * m_;
        const float sdt = 3 * sdt_ * s_ * s_;

        const float ldt2 = 6 * ldt_ * ldt_ * l_;
        const float mdt2 = 6 * mdt_ * mdt_ * m_;
        const float sdt2 = 6 * sdt_ * sdt_ * s_;

        // r, g and bb hold each channel's excess over 1 at that point, and each Halley step gives
        // the t offset that would bring that channel to 1.
        const float r = 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s - 1;
        const float r1 = 4.0767416621f * ldt - 3.3077115913f * mdt + 0.2309699292f * sdt;
        const float r2 = 4.0767416621f * ldt2 - 3.3077115913f * mdt2 + 0.2309699292f * sdt2;
        const float ur = r1 / (r1 * r1 - 0.5f * r * r2);
        float tr = -r * ur;

        const float g = -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s - 1;
        const float g1 = -1.2684380046f * ldt + 2.6097574011f * mdt - 0.3413193965f * sdt;
        const float g2 = -1.2684380046f * ldt2 + 2.6097574011f * mdt2 - 0.3413193965f * sdt2;
        const float ug = g1 / (g1 * g1 - 0.5f * g * g2);
        float tg = -g * ug;

        const float bb = -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s - 1;
        const float b1 = -0.0041960863f * ldt - 0.7034186147f * mdt + 1.7076147010f * sdt;
        const float b2 = -0.0041960863f * ldt2 - 0.7034186147f * mdt2 + 1.7076147010f * sdt2;
        const float ub = b1 / (b1 * b1 - 0.5f * bb * b2);
        float tb = -bb * ub;

        // A negative step factor rules that channel out with FLT_MAX, so std::fmin picks the
        // smallest offset among the rest: the channel that reaches 1 first.
        tr = ur >= 0.0f ? tr : FLT_MAX;
        tg = ug >= 0.0f ? tg : FLT_MAX;
        tb = ub >= 0.0f ? tb : FLT_MAX;

        t += std::fmin (tr, std::fmin (tg, tb));
    }

    return t;
}

OkhslChroma okhslChromaLimits (float L, float a, float b)
{
    const auto cusp = findCusp (a, b);

    // With L0 = L1 = L the line is horizontal, so the result is the largest in-gamut chroma at
    // this lightness.
    const float cMax = okhslGamutIntersection (a, b, L, L, cusp.L, cusp.C);
    // Slopes C/L and C/(1 - L) of the triangle's lower and upper edges through the cusp.
    const float sMax = cusp.C / cusp.L;
    const float tMax = cusp.C / (1.0f - cusp.L);

    // Compensates for the curved part of the gamut's shape.
    const float k = cMax / std::fmin (L * sMax, (1.0f - L) * tMax);

    // A smooth estimate of where the cusp lies, from the published fit.
    const float sMid = 0.11516993f + 1.0f / (+7.44778970f + 4.15901240f * b
                                             + a * (-2.19557347f + 1.75198401f * b
                                                    + a * (-2.13704948f - 10.02301043f * b
                                                           + a * (-4.24894561f + 5.38770819f * b + 4.69891013f * a))));
    const float tMid = 0.11239642f + 1.0f / (+1.61320320f - 0.68124379f * b
                                             + a * (+0.40370612f + 0.90148123f * b
                                                    + a * (-0.27087943f + 0.61223990f * b
                                                           + a * (+0.00299215f - 0.45399568f * b - 0.14661872f * a))));

    float cMid;
    {
        const float ca = L * sMid;
        const float cb = (1.0f - L) * tMid;
        // A soft minimum: the fourth root of 1 / (1/ca⁴ + 1/cb⁴) stays below the smaller of ca and
        // cb. Example: ca = cb = 0.2 gives 0.2 / 2^0.25 ≈ 0.168, then scaled by 0.9 k.
        cMid = 0.9f * k * std::sqrt (std::sqrt (1.0f / (1.0f / (ca * ca * ca * ca) + 1.0f / (cb * cb * cb * cb))));
    }

    float c0;
    {
        const float ca = L * 0.4f;
        const float cb = (1.0f - L) * 0.8f;
        // The same soft minimum with squares, on fixed slopes 0.4 and 0.8 that do not depend on
        // hue. Example: L = 0.5 gives ca = 0.2, cb = 0.4 and c0 = sqrt(1 / 31.25) ≈ 0.179.
        c0 = std::sqrt (1.0f / (1.0f / (ca * ca) + 1.0f / (cb * cb)));
    }

    return { c0, cMid, cMax };
}

OkhslRgb okhslToSrgb (float h, float s, float l)
{
    // The exact ends return early; at L = 0 or L = 1 the edge estimates in okhslChromaLimits would
    // divide by zero.
    if (l == 1.0f)
        return { 1.0f, 1.0f, 1.0f };
    if (l == 0.0f)
        return { 0.0f, 0.0f, 0.0f };

    // Hue in turns becomes a unit direction in the a-b plane; h = 0.25 gives (0, 1).
    const float a = std::cos (2.0f * pi * h);
    const float b = std::sin (2.0f * pi * h);
    const float L = toeInverse (l);

    const auto cs = okhslChromaLimits (L, a, b);

    constexpr float mid = 0.8f;
    constexpr float midInv = 1.25f;
    float C;

    if (s < mid)
    {
        const float t = midInv * s;
        const float k1 = mid * cs.c0;
        const float k2 = 1.0f - k1 / cs.cMid;
        // Below s = 0.8, t = 1.25 s runs over 0..1 and C starts at 0 with slope c0 per unit s. At
        // t = 1 it reaches k1 / (1 - k2) = cMid exactly.
        C = t * k1 / (1.0f - k2 * t);
    }
    else
    {
        const float t = (s - mid) / (1.0f - mid);
        const float k0 = cs.cMid;
        const float k1 = (1.0f - mid) * cs.cMid * cs.cMid * midInv * midInv / cs.c0;
        const float k2 = 1.0f - k1 / (cs.cMax - cs.cMid);
        // Above s = 0.8, t runs over 0..1 up to s = 1. C starts at cMid with the lower piece's end
        // slope, so the two pieces join smoothly, and at t = 1 it reaches cMid + k1 / (1 - k2) =
        // cMax.
        C = k0 + t * k1 / (1.0f - k2 * t);
    }

    // Because (a, b) is a unit vector, (C a, C b) has chroma exactly C.
    const auto rgb = oklabToLinearSrgb (L, C * a, C * b);
    return { srgbTransfer (rgb.r), srgbTransfer (rgb.g), srgbTransfer (rgb.b) };
}

namespace
{
juce::uint8 toByte (float v)
{
    // NaN and values at or below 0 give 0, values at or above 1 give 255, so the cast only sees
    // 0..255. Example: 0.5 scales to 127.5 and becomes 128.
    if (std::isnan (v) || v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    // The default rounding mode rounds halves to even.
    return (juce::uint8) std::nearbyint (v * 255.0f);
}
} // namespace

juce::Colour okhslToColour (float h, float s, float l, float alpha)
{
    const auto rgb = okhslToSrgb (h, s, l);
    // Alpha goes through the same clamp and rounding as the colour channels.
    return juce::Colour (toByte (rgb.r), toByte (rgb.g), toByte (rgb.b), toByte (alpha));
}
