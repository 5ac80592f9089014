#pragma once

// The product's harmonic-level travel worked out in double from its
// definition: -80 to 12 dB, the knee at -20 dB at 0.4 of the travel, width
// 0.1. Two lines through the knee, joined by the quadratic Bezier through
// (f, 0.3), (-20, 0.4), (u, 0.5), solved by bisection on its parameter.
inline double softKneeLevelPosition (double db)
{
    const double lo = -80, hi = 12, a = 0.4, b = -20, c = 0.1;
    const double f = lo + (b - lo) * (a - c) / a, u = b + (hi - b) * c / (1 - a);
    if (db < f)
        return (db - lo) / (b - lo) * a;
    if (db > u)
        return a + (db - b) / (hi - b) * (1 - a);

    double t0 = 0, t1 = 1;
    for (int i = 0; i < 60; ++i)
    {
        const double t = 0.5 * (t0 + t1);
        const double xt = (1 - t) * (1 - t) * f + 2 * (1 - t) * t * b + t * t * u;
        (xt < db ? t0 : t1) = t;
    }
    // The Bezier's positions are evenly spaced: linear in its parameter.
    return a - c + (t0 + t1) * c;
}
