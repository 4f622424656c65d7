/*
 * Recomputes the shaders' colour steps on the CPU so that tests can compare rendered pixels with
 * them. devColor(), splitTone(), vignette() and hslAdjust() are separate stages that take one RGB
 * colour and return one clamped to 0..1. They share the small helpers at the top and keep no
 * state, so a test can chain or call them freely.
 */
#pragma once

// Scalar references of the colour-stage and HSL shaders, one pixel at a time, in 0..1.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ref {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>; // row by row

inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
// Also wraps negative values upwards: -0.25 gives 0.75.
inline float fract(float v) { return v - std::floor(v); }
inline float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// The weights add up to 64, so a grey keeps its own value.
inline float lumaDot(const Vec3 &c) { return (14.0f * c[0] + 46.0f * c[1] + 4.0f * c[2]) / 64.0f; }

// Hue is in turns, and the offsets shift it by thirds for red, green and blue. Hue 0 with s = 1
// and l = 0.5 gives (1, 0, 0).
inline Vec3 hslToRgb(float h, float s, float l)
{
    static const float offs[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    const float chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        const float p = std::fabs(fract(h + offs[i]) * 6.0f - 3.0f);
        out[i] = clamp01(p - 1.0f) * chroma + l - chroma / 2.0f;
    }
    return out;
}

struct DevColor
{
    Mat3 m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float saturation = 1, lineart = 0.4f, sgamma = 1, noiseT = 3.0f / 255.0f;
};

inline Vec3 devColor(const Vec3 &c, float y, const DevColor &p)
{
    // Scales the colour to the luma y. noiseT keeps the quotient finite for black: with c and y
    // both 0 the gain is 1.
    const float gain = (y + p.noiseT) / (lumaDot(c) + p.noiseT);
    Vec3 c1{gain * c[0], gain * c[1], gain * c[2]}, c2;
    for (int r = 0; r < 3; ++r)
        c2[r] = p.m[3 * r] * c1[0] + p.m[3 * r + 1] * c1[1] + p.m[3 * r + 2] * c1[2];
    const float chroma = *std::max_element(c2.begin(), c2.end()) - *std::min_element(c2.begin(), c2.end());
    float s = p.saturation;
    // Weakly coloured pixels get saturation times about q to the power sgamma - 1, so an sgamma
    // above 1 holds back near-greys. The small constant avoids 0 / 0 for pure grey.
    if (chroma < p.lineart) {
        const float q = chroma / p.lineart;
        s = p.saturation * std::pow(q, p.sgamma) / (q + 0.00001f);
    }
    const float grey = lumaDot(c2);
    Vec3 v;
    for (int i = 0; i < 3; ++i)
        v[i] = grey + s * (c2[i] - grey);
    const float top = *std::max_element(v.begin(), v.end());
    // Dividing by top need not bring the peak down to 1: grey 0.5 plus 0.7 is 1.2 and becomes
    // 1.08, so the clamp below is still needed.
    if (top > 1.0f)
        for (int i = 0; i < 3; ++i)
            v[i] = grey + (s / top) * (c2[i] - grey);
    for (float &x : v)
        x = clamp01(x);
    return v;
}

inline Vec3 splitTone(const Vec3 &c, float hlHue, float hlSat, float sdHue, float sdSat, float balance)
{
    const float l = (*std::max_element(c.begin(), c.end()) + *std::min_element(c.begin(), c.end())) / 2.0f;
    const Vec3 hi = hslToRgb(hlHue, 1, l), sd = hslToRgb(sdHue, 1, l);
    // A balance of -1..1 moves the midpoint from 0.25 to 0.75. The highlight tint goes first and
    // the shadow tint works on its result, so the order matters.
    const float midP = 0.25f * balance + 0.5f;
    const float a = smoothstep(midP - 0.25f, midP + 0.25f, l);
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        const float c1 = c[i] + hlSat * a * (hi[i] - c[i]);
        out[i] = clamp01(c1 + sdSat * (1.0f - a) * (sd[i] - c1));
    }
    return out;
}

inline Vec3 vignette(const Vec3 &c, float u, float v, float amount, float mid, float round, float feather)
{
    // The exponent shapes the outline: round -1 gives 2, an ellipse, 0 gives 3 and 1 gives 5,
    // closer to a rectangle. It must stay above 0, so round must be greater than -3.
    const float vpower = round < 0 ? 3.0f + round : 3.0f + 2.0f * round;
    const float vtk = 3.0f * feather + 1.0f;
    const float vtb = 0.5f - 0.5f * vtk - (feather + 1.0f) * mid * (1.2f - 1.0f / vtk);
    const float d = std::pow(std::pow(2.0f * std::fabs(u - 0.5f), vpower) + std::pow(2.0f * std::fabs(v - 0.5f), vpower),
                             1.0f / vpower);
    const float a = smoothstep(0, 1, vtk * d + vtb);
    const float target = amount >= 0 ? 1.0f : 0.0f;
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = clamp01(c[i] + std::fabs(amount) * a * (target - c[i]));
    return out;
}

// HSL adjust per pixel. weights: the 8192-byte table; rows: (hue, sat, lum) per band; all: the same for every colour.
inline Vec3 hslAdjust(const Vec3 &c, const std::vector<uint8_t> &weights, const float rows[8][3], const float all[3])
{
    // Keeps the divisions finite for greys, whose saturation and hue come out as 0.
    const float eps = 1e-10f;
    const float mx = *std::max_element(c.begin(), c.end()), mn = *std::min_element(c.begin(), c.end());
    const float chroma = mx - mn, L = (mx + mn) / 2.0f;
    const float S = chroma / ((1.0f - std::fabs(mx + mn - 1.0f)) + eps);
    float H;
    if (c[0] >= c[1] && c[0] >= c[2])
        H = (c[1] - c[2]) / (6.0f * chroma + eps) + (c[1] < c[2] ? 1.0f : 0.0f);
    else if (c[1] >= c[2])
        H = 1.0f / 3.0f + (c[2] - c[0]) / (6.0f * chroma + eps);
    else
        H = 2.0f / 3.0f + (c[0] - c[1]) / (6.0f * chroma + eps);
    const float cin = S * (1.0f - std::fabs(2.0f * L - 1.0f));
    // Both masks fade near-greys in: below a chroma of 0.15 for the band luminance, below 0.20 for
    // raising saturation.
    const float cMask = clamp01(cin < 0.15f ? cin / 0.15f : 1.0f);
    const float sMask = cin < 0.20f ? cin / 0.20f : 1.0f;

    // Linear texture fetch at H across 1024 texels, clamped to the edge.
    const float x = H * 1024.0f - 0.5f;
    const int i0 = std::max(0, std::min(1023, int(std::floor(x))));
    const int i1 = std::max(0, std::min(1023, int(std::floor(x)) + 1));
    // Outside the texel centres nothing is mixed: hue 0 gives x = -0.5 and reads texel 0 alone.
    const float t = x < 0 ? 0.0f : (x > 1023 ? 0.0f : x - std::floor(x));
    float k[3] = {0, 0, 0};
    for (int b = 0; b < 8; ++b) {
        // Four bands share a texel, and bands 4 to 7 lie in the second half: band 5 at texel 10 is
        // byte 4096 + 1 + 40 = 4137.
        const int base = (b < 4 ? 0 : 4096) + b % 4;
        const float w = ((1 - t) * weights[base + 4 * i0] + t * weights[base + 4 * i1]) / 255.0f;
        for (int j = 0; j < 3; ++j)
            k[j] += w * rows[b][j];
    }
    // Done before the overall values are added, so those still reach greys.
    k[2] *= cMask;
    for (int j = 0; j < 3; ++j)
        k[j] += all[j];

    float h = H + k[0];
    if (h >= 1)
        h -= 1;
    if (h < 0)
        h += 1;
    const float kL = std::min(1.0f, std::max(-1.0f, k[2])) * 0.8f;
    const float l = kL >= 0 ? L * (1 - kL) + kL : L * (1 + kL);
    // Solves for the saturation that keeps the chroma at the new lightness; 1.001 keeps the
    // divisor above 0 at black and white.
    float s0 = cin / (1.001f - std::fabs(2.0f * l - 1.0f));
    if (l < 0.0001f || l >= 1.0f)
        s0 = 0;
    const float kS = std::min(1.0f, std::max(-1.0f, k[1]));
    // Raising blends towards full saturation but leaves pure grey alone, as its sMask is 0;
    // lowering scales down to 0.
    const float s = kS >= 0 ? s0 * (1 - kS * sMask) + kS * sMask : s0 * (1 + kS);
    return hslToRgb(clamp01(h), clamp01(s), clamp01(l));
}

} // namespace ref
