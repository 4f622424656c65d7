// Each flow shader on tiny images against a scalar CPU reference of its formula.
// Tolerances are in 8-bit levels (llvmpipe filters 8-bit textures with 8-bit weights).
#include "EngineTask.h"
#include "FlowGLTestUtil.h"
#include "FlowRules.h"
#include "GLFastFlow.h"
#include "GLFastFlowA.h"
#include "GLFastFlowB.h"
#include "GLGaussian.h"
#include "GLGaussian1.h"
#include "GLHSLAdjust.h"
#include "GLLIC.h"
#include "GLSST.h"
#include "GLScarify.h"
#include "GLSharpen1.h"
#include "GLTFM.h"

#include <functional>
#include <gtest/gtest.h>

using namespace flowtest;

namespace {

using PixelFn = std::function<cv::Vec3f(float u, float v)>;

// Evaluates fn at pixel centres, where a full-target draw samples its inputs: with w = 10 the
// first two u are 0.05 and 0.15. The result is float RGB and is not clamped; a reference that can
// leave 0..1 has to clamp itself.
cv::Mat reference(int w, int h, const PixelFn &fn)
{
    cv::Mat r(h, w, CV_32FC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.at<cv::Vec3f>(y, x) = fn((x + 0.5f) / w, (y + 0.5f) / h);
    return r;
}

// The weights add up to 1, so a grey keeps its value. Channel 0 is red.
const cv::Vec3f kLuma(0.299f, 0.587f, 0.114f);

// Smooth step that also works with e0 above e1, where it falls: edge(2, 1, 1.25) has t = 0.75 and
// gives 0.84. Equal edges would divide by zero, so callers keep them apart with a small constant.
float edge(float e0, float e1, float x)
{
    const float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// Stands for the clamping that an 8-bit target applies on writing.
cv::Vec3f clamp01(cv::Vec3f c)
{
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(1.0f, std::max(0.0f, c[i]));
    return c;
}

// Component by component, like max and min in GLSL: each colour channel picks its own winner.
cv::Vec3f vmax(cv::Vec3f a, cv::Vec3f b)
{
    return cv::Vec3f(std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]));
}

cv::Vec3f vmin(cv::Vec3f a, cv::Vec3f b)
{
    return cv::Vec3f(std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]));
}

// The flow shaders' sampling loop; side -1 backward only, +1 forward only, 0 both.
cv::Vec3f flowSample(const Tex &t, float u, float v, float a, float b, float c, float w, float ds, int side)
{
    // Walks a steps along a curve. The angle starts at direction c and turns with n / a by up to
    // 16 * b * w; with w = pi / 16 the directions 0 to 15 cover half a turn, and the two sides
    // together a full one. ds scales both axes, so at 16 x 12 a step is one texel across but 0.75
    // down.
    cv::Vec3f sum(0, 0, 0);
    float norm = 0;
    // n = 0 is the pixel itself whatever the angle, so a = 1 reads nothing else.
    for (float n = 0; n < a; n += 1) {
        const float al = ((n / a) * b * 16 + c + 0.05f) * w;
        const float px = n * std::cos(al) * ds, py = n * std::sin(al) * ds;
        const float k = std::exp(-n * n / (2 * a * a));
        if (side <= 0)
            sum += t.rgb(u - px, v - py) * k;
        if (side >= 0)
            sum += t.rgb(u + px, v + py) * k;
        norm += k;
    }
    // norm grows once per step, but two-sided sampling adds two colours per step, hence the factor
    // 2. The centre is then counted twice in both sum and divisor.
    return sum / (side == 0 ? 2 * norm : norm);
}

} // namespace

TEST(FlowShaders, Gaussians)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat img = randomRGBA(9, 7, 1);
        const Tex t{normalised(img)};
        GLGaussian g;
        g.radius = 1.0f;
        g.size = QSize(9, 7);
        for (int vertical = 0; vertical < 2; ++vertical) {
            g.isvertical = float(vertical);
            const cv::Mat out = runProg(g, {img});
            // runProg returns an empty image when the program fails, and levelsOff of an empty
            // image is 0, so the failure has to be caught here.
            ASSERT_FALSE(out.empty());
            // Offsets 0, 1, 2 texels with weights 1, exp(-0.5), exp(-2); the centre twice.
            const cv::Mat ref = reference(9, 7, [&](float u, float v) {
                cv::Vec3f sum(0, 0, 0);
                float norm = 0;
                // Both directions are added for n = 0 too, with 2 * k in the divisor, so the
                // centre weighs twice as much as a single side sample of weight 1.
                for (int n = 0; n <= 2; ++n) {
                    const float k = std::exp(-n * n / 2.0f);
                    const float du = vertical ? 0 : n / 9.0f, dv = vertical ? n / 7.0f : 0;
                    sum += (t.rgb(u + du, v + dv) + t.rgb(u - du, v - dv)) * k;
                    norm += 2 * k;
                }
                return sum / norm;
            });
            EXPECT_LE(levelsOff(out, ref), 1.0) << "vertical " << vertical;
        }

        GLGaussian1 g1;
        g1.size = QSize(9, 7);
        g1.sigma = 0.8f; // h = 2: a 5 x 5 window
        const cv::Mat out1 = runProg(g1, {img});
        const cv::Mat ref1 = reference(9, 7, [&](float u, float v) {
            cv::Vec3f sum(0, 0, 0);
            float norm = 0;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i) {
                    // 0.64 is sigma squared. The offsets are whole texels, so sampling at pixel
                    // centres needs no filtering.
                    const float k = std::exp(-(i * i + j * j) / (2 * 0.64f));
                    sum += t.rgb(u + i / 9.0f, v + j / 7.0f) * k;
                    norm += k;
                }
            return sum / norm;
        });
        EXPECT_LE(levelsOff(out1, ref1), 1.0);
        g1.sigma = 0.0f; // no window: a copy
        // Half a level of tolerance: a channel that is off by one whole level fails.
        EXPECT_LE(levelsOff(runProg(g1, {img}), reference(9, 7, [&](float u, float v) { return t.rgb(u, v); })), 0.5);
    }));
}

TEST(FlowShaders, Sharpen)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat img = randomRGBA(12, 10, 2);
        const cv::Mat blur = randomRGBA(12, 10, 3);
        const Tex ti{normalised(img)}, tb{normalised(blur)};
        GLSharpen1 s;
        // Finishing defaults: the stage image comes back unchanged.
        s.colorizationFactor = 1;
        s.saturation = 1;
        // Both vignettes fall from radius 2.55 to 1.45, while a corner lies at most 1.414 from the
        // centre in these units. The factor is therefore 1 over the whole image.
        s.vignetteSize = 2;
        s.vignetteSpread = 0.5f;
        s.vignetteSize1 = 2;
        s.vignetteSpread1 = 0.5f;
        EXPECT_LE(levelsOff(runProg(s, {img, blur}), reference(12, 10, [&](float u, float v) { return ti.rgb(u, v); })),
                  1.0);

        struct Case
        {
            float sharpness, threshold, colorization, saturation, brightness, contrast;
            float vSize, vSpread, vSize1, vSpread1, strength, cx, cy;
        };
        const Case cases[] = {
            {4.5f, 0.1f, 0.6f, 1.3f, 0.1f, -0.2f, 1.0f, 0.4f, 1.2f, 0.3f, 0.4f, 0.1f, -0.2f},
            {9.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 2.0f, 0.5f, 0.0f, 0.5f, 0.5f}, // falling edges, grey
        };
        // One program object serves all cases, so each case sets the full list of fields and
        // nothing carries over from the one before.
        for (const Case &c : cases) {
            s.sharpness = c.sharpness;
            s.threshold = c.threshold;
            s.colorizationFactor = c.colorization;
            s.saturation = c.saturation;
            s.brightness = c.brightness;
            s.contrast = c.contrast;
            s.vignetteSize = c.vSize;
            s.vignetteSpread = c.vSpread;
            s.vignetteSize1 = c.vSize1;
            s.vignetteSpread1 = c.vSpread1;
            s.vignetteStrength = c.strength;
            s.vignetteCenter = QVector2D(c.cx, c.cy);
            const cv::Mat ref = reference(12, 10, [&](float u, float v) {
                const cv::Vec3f I = ti.rgb(u, v), B = tb.rgb(u, v);
                // Contrast turns about mid grey and brightness shifts. Both act on the blurred
                // base, while the detail is added later without them.
                cv::Vec3f col = (B - cv::Vec3f(0.5f, 0.5f, 0.5f)) * (1 + c.contrast) +
                                cv::Vec3f::all(0.5f + c.brightness);
                float g = col.dot(kLuma);
                // The base is divided by the colorization that multiplies the sum below. In the
                // first case 1.3001 / 0.6001 * 0.6001 leaves the base at its saturation, so
                // colorization only mutes the colour of the detail. The 1e-4 keeps the division
                // valid at colorization 0.
                col = cv::Vec3f::all(g) + (col - cv::Vec3f::all(g)) * ((c.saturation + 1e-4f) / (c.colorization + 1e-4f));
                const cv::Vec3f D = I - B;
                // Distance in half widths of the image: 1 at the middle of a side, about 1.41 in a
                // corner.
                const float r = std::hypot(u - 0.5f, v - 0.5f) / 0.5f;
                const float La = edge(c.vSize + c.vSpread + 0.05f, c.vSize - c.vSpread - 0.05f, r);
                // The extra sharpening is 0 where image and base have equal luma and full once the
                // difference passes the threshold. The 1e-4 keeps the two edges apart when the
                // threshold is 0. La fades it out towards the border.
                const float G = edge(0, c.threshold + 1e-4f, std::abs(D.dot(kLuma))) * c.sharpness * La;
                // The 1 adds the detail back once even without sharpening, which rebuilds the
                // image from base and difference.
                cv::Vec3f o = col + D * (1 + G);
                g = o.dot(kLuma);
                o = cv::Vec3f::all(g) + (o - cv::Vec3f::all(g)) * (c.colorization + 1e-4f);
                // Too bright colours are scaled down as a whole, so the ratio of the channels
                // survives where clipping would shift the hue.
                const float m = std::max(o[0], std::max(o[1], o[2]));
                if (m > 1)
                    o /= m;
                const float rv = std::hypot(u - 0.5f - c.cx, v - 0.5f - c.cy) / 0.5f;
                const float Va = edge(c.vSize1 + c.vSpread1 + 0.05f, c.vSize1 - c.vSpread1 - 0.05f, rv);
                // Needs no second clamp: the first term is at most Va, and adding strength * (1 -
                // Va) stays within 1 for strengths up to 1.
                return clamp01(o * Va) + cv::Vec3f::all(c.strength * (1 - Va));
            });
            EXPECT_LE(levelsOff(runProg(s, {img, blur}), ref), 1.0) << "sharpness " << c.sharpness;
        }
    }));
}

TEST(FlowShaders, FastFlow)
{
    ASSERT_TRUE(runOnEngine([] {
        const cv::Mat img = randomRGBA(16, 12, 4);
        const cv::Mat acc = randomRGBA(16, 12, 5);
        // The programs take the image, the weights and the accumulator in this order, so a
        // placeholder has to fill the middle slot.
        const cv::Mat weights(1, 1023, CV_8UC4, cv::Scalar::all(0)); // bound, not read
        const Tex ti{normalised(img)}, ta{normalised(acc)};
        GLFastFlow f;
        f.size = QSize(16, 12);
        struct Case
        {
            float a, e, b, c;
        };
        // a = 1: only the centre sample (the pixel itself); e = 0 maximum, 1 minimum.
        const Case cases[] = {{1, 0, 0, 3}, {1, 1, 0.5f, 0}, {5, 0, 0.3f, 2}, {6, 1, -0.7f, 11}, {4, 0.5f, 1, 15}};
        for (const Case &c : cases) {
            f.length = c.a;
            f.inverse = c.e;
            f.bend = c.b;
            f.direction = c.c;
            const cv::Mat ref = reference(16, 12, [&](float u, float v) {
                const cv::Vec3f fl = flowSample(ti, u, v, c.a, c.b, c.c, 0.1963495375f, 1.0f / 16, 0);
                const cv::Vec3f g = ta.rgb(u, v);
                const cv::Vec3f hi = vmax(fl, g), lo = vmin(fl, g);
                // Blends between the brighter and the darker of new flow and accumulator, channel
                // by channel: 0 keeps the maximum, 1 the minimum, 0.5 the average of both.
                return clamp01(hi + (lo - hi) * c.e);
            });
            // With a = 1 only texel centres are read, so no filtering error arises and the limit
            // is tighter.
            EXPECT_LE(levelsOff(runProg(f, {img, weights, acc}), ref), c.a == 1 ? 0.5 : 1.5) << "a " << c.a;
        }

        GLFastFlowA fa;
        GLFastFlowB fb;
        for (int side : {-1, 1}) {
            for (const Case &c : {Case{5, 0, 0.4f, 4}, Case{7, 1, -1, 9}}) {
                // runProg needs the common base, while the fields are set on the concrete objects;
                // the generic lambda works for both because their fields have the same names.
                GLProg *p = side < 0 ? static_cast<GLProg *>(&fa) : static_cast<GLProg *>(&fb);
                auto set = [&](auto &q) {
                    q.size = QSize(16, 12);
                    q.radius = c.a;
                    q.inverse = c.e;
                    q.diffusion = c.b;
                    q.currdirection = c.c;
                };
                side < 0 ? set(fa) : set(fb);
                const cv::Mat ref = reference(16, 12, [&](float u, float v) {
                    const cv::Vec3f fl = flowSample(ti, u, v, c.a, c.b, c.c, 3.1415926f / 16, 1.0f / 16, side);
                    const cv::Vec3f g = ta.rgb(u, v);
                    const cv::Vec3f hi = vmax(fl, g), lo = vmin(fl, g);
                    return clamp01(hi + (lo - hi) * c.e);
                });
                EXPECT_LE(levelsOff(runProg(*p, {img, weights, acc}), ref), 1.5) << "side " << side;
            }
        }

        GLScarify s;
        const cv::Mat third = randomRGBA(16, 12, 6);
        const Tex t3{normalised(third)};
        // 0 returns the first input, 1 the mean of the other two; 0.35 checks the blend between.
        for (float k : {0.0f, 1.0f, 0.35f}) {
            s.scarify = k;
            const cv::Mat ref = reference(16, 12, [&](float u, float v) {
                const cv::Vec3f a = ti.rgb(u, v);
                return a + ((ta.rgb(u, v) + t3.rgb(u, v)) * 0.5f - a) * k;
            });
            EXPECT_LE(levelsOff(runProg(s, {img, acc, third}), ref), 1.0) << "scarify " << k;
        }
    }));
}

TEST(FlowShaders, TensorFlowFieldAndLIC)
{
    ASSERT_TRUE(runOnEngine([] {
        const int w = 10, h = 8;
        const cv::Mat img = randomRGBA(w, h, 7);
        const Tex ti{normalised(img)};
        GLSST sst;
        sst.size = QSize(w, h);
        // Float output is required: the third channel can be negative, and the squared gradients
        // summed over three colours can reach 3, neither of which fits an 8-bit target.
        const cv::Mat tensor = runProg(sst, {img}, 3);
        ASSERT_EQ(tensor.type(), CV_32FC4);
        double worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto n = [&](int dx, int dy) {
                    const cv::Vec4f c = ti.texel(x + dx, y + dy);
                    return cv::Vec3f(c[0], c[1], c[2]);
                };
                // Differences over three rows or columns with weights 1, 2, 1. Dividing by 4 gives
                // 1 for a step from 0 to 1: (1 + 2 + 1) / 4. Neighbours outside the image are
                // mirrored by texel().
                const cv::Vec3f gx = (n(1, 1) - n(-1, 1) + 2 * (n(1, 0) - n(-1, 0)) + n(1, -1) - n(-1, -1)) / 4;
                const cv::Vec3f gy = (n(-1, 1) - n(-1, -1) + 2 * (n(0, 1) - n(0, -1)) + n(1, 1) - n(1, -1)) / 4;
                // Channels 0 to 2 hold the x gradient squared, the y gradient squared and their
                // product, each summed over the colours.
                const cv::Vec4f g = tensor.at<cv::Vec4f>(y, x);
                worst = std::max({worst, double(std::abs(g[0] - gx.dot(gx))), double(std::abs(g[1] - gy.dot(gy))),
                                  double(std::abs(g[2] - gx.dot(gy)))});
                EXPECT_EQ(g[3], 1.0f);
            }
        EXPECT_LE(worst, 4e-3); // half-float storage

        // Tangent field from chosen tensors (E, G, F).
        cv::Mat t(2, 3, CV_32FC4);
        // The first two have a gradient along one axis only and the third along the diagonal; the
        // others mix both axes.
        const cv::Vec4f tensors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1},
                                      {0.25f, 1, -0.5f, 1}, {0.25f, 0.75f, 0.125f, 1}, {2, 0.5f, 0.25f, 1}};
        for (int i = 0; i < 6; ++i)
            t.at<cv::Vec4f>(i / 3, i % 3) = tensors[i];
        GLTFM tfm;
        // Same size as the tensor image, so each output pixel reads exactly one tensor.
        tfm.size = QSize(3, 2);
        const cv::Mat field = runProg(tfm, {t}, 3);
        for (int i = 0; i < 6; ++i) {
            const cv::Vec4f e = tensors[i];
            // Larger eigenvalue of the tensor. The vector below is perpendicular to the strongest
            // gradient: for (0.5, 0.5, 0.5) lambda is 1 and (-0.5, 0.5) results, across the
            // diagonal (1, 1).
            const float lambda = 0.5f * (e[0] + e[1] + std::sqrt(e[1] * e[1] - 2 * e[0] * e[1] + e[0] * e[0] + 4 * e[2] * e[2]));
            const float vx = e[0] - lambda, vy = e[2], len = std::hypot(vx, vy);
            // For (1, 0, 0) lambda is 1 and the vector vanishes; the fallback (0, 1) is then the
            // right tangent for a gradient along x.
            const cv::Vec4f expect = len > 0 ? cv::Vec4f(vx / len, vy / len, std::sqrt(lambda), 1) : cv::Vec4f(0, 1, 0, 1);
            const cv::Vec4f got = field.at<cv::Vec4f>(i / 3, i % 3);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], expect[c], 2e-3) << "tensor " << i << " component " << c;
        }
        // A flat neighbourhood has no direction: (0, 1, 0).
        const cv::Mat flat = runProg(tfm, {cv::Mat(2, 3, CV_32FC4, cv::Scalar(0, 0, 0, 1))}, 3);
        EXPECT_EQ(flat.at<cv::Vec4f>(1, 1), cv::Vec4f(0, 1, 0, 1));

        // LIC along a smoothly turning tangent field.
        cv::Mat tan(h, w, CV_32FC4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Unit vectors whose angle changes by 0.3 per column and 0.2 per row, so the walks
                // bend instead of running straight.
                const float a = 0.3f * x + 0.2f * y;
                tan.at<cv::Vec4f>(y, x) = cv::Vec4f(std::cos(a), std::sin(a), 0, 1);
            }
        const Tex tt{tan};
        GLLIC lic;
        lic.sigma = 1.5f;
        lic.size = QSize(w, h);
        const cv::Mat out = runProg(lic, {tan, img});
        // Derived from sigma = 1.5: the walk is 2 * sigma long to each side, and q is 2 * sigma *
        // sigma.
        const float halfLen = 3.0f, q = 4.5f;
        const cv::Mat ref = reference(w, h, [&](float u, float v) {
            // The pixel itself counts once with weight 1, before the walks; each walk adds only
            // points after its first step.
            cv::Vec3f c = ti.rgb(u, v);
            float weight = 1;
            const cv::Vec4f t0 = tt.at(u, v);
            for (int walk = 0; walk < 2; ++walk) {
                float px = u, py = v, s = 0;
                // The second walk starts against the tangent, so the two cover both sides of the
                // pixel.
                float tpx = walk ? -t0[0] : t0[0], tpy = walk ? -t0[1] : t0[1];
                while (s < halfLen) {
                    const cv::Vec4f tv = tt.at(px, py);
                    float tx = tv[0], ty = tv[1];
                    // A tangent and its opposite describe the same line. Turning it to agree with
                    // the previous step keeps the walk from running back.
                    if (tx * tpx + ty * tpy < 0)
                        tx = -tx, ty = -ty;
                    auto sgn = [](float a) { return float((a > 0) - (a < 0)); };
                    // Step length from the fraction of the texture coordinate on the dominant
                    // axis: px = 0.05 and tx = 1 give |0.05 - 0.5 - 1| = 1.45. Dividing by the
                    // larger component avoids a tiny divisor. The numerator is at least 0.5, so s
                    // keeps growing and the loop ends.
                    const float hh = std::abs(tx) > std::abs(ty)
                                         ? std::abs((px - std::floor(px) - 0.5f - sgn(tx)) / tx)
                                         : std::abs((py - std::floor(py) - 0.5f - sgn(ty)) / ty);
                    px += tx * hh / w;
                    py += ty * hh / h;
                    s += hh;
                    // A sample counts by the length of its step as well as by its distance, since
                    // the steps are uneven.
                    const float k = hh * std::exp(-s * s / q);
                    c += ti.rgb(px, py) * k;
                    weight += k;
                    tpx = tx, tpy = ty;
                }
            }
            return c / weight;
        });
        EXPECT_LE(levelsOff(out, ref), 2.0);
    }));
}

TEST(FlowShaders, SelectiveColour)
{
    ASSERT_TRUE(runOnEngine([] {
        const int w = 16, h = 16;
        cv::Mat img = randomRGBA(w, h, 8);
        img.at<cv::Vec4b>(0, 0) = cv::Vec4b(200, 40, 40, 255); // a clear red
        img.at<cv::Vec4b>(0, 1) = cv::Vec4b(128, 128, 128, 255);
        const Tex ti{normalised(img)};
        GLHSLAdjust prog;
        prog.buildHueWeightTables();
        // The table is a column of 1024 entries; reshaped to one row it can be looked up with hue
        // as u and the middle of the row as v.
        const Tex t1{prog.hueTable1.reshape(4, 1)}, t2{prog.hueTable2.reshape(4, 1)};

        auto hslRef = [&](const QMatrix4x4 &m1, const QMatrix4x4 &m2, const QVector4D &all) {
            return reference(w, h, [&](float u, float v) {
                const cv::Vec3f c = ti.rgb(u, v);
                const float M = std::max({c[0], c[1], c[2]}), m = std::min({c[0], c[1], c[2]}), d = M - m;
                // Hue runs from 0 to 1 with red at 0. Greys have d = 0 and stay at hue 0, which
                // keeps them out of the divisions.
                float H = 0;
                if (d > 0) {
                    if (M == c[0])
                        H = (c[1] - c[2]) / (6 * d + 1e-10f);
                    else if (M == c[1])
                        H = 1.0f / 3 + (c[2] - c[0]) / (6 * d + 1e-10f);
                    else
                        H = 2.0f / 3 + (c[0] - c[1]) / (6 * d + 1e-10f);
                    if (H < 0)
                        H += 1;
                }
                H = std::min(1.0f, std::max(0.0f, H));
                const float S = std::min(1.0f, d / ((1 - std::abs(M + m - 1)) + 1e-10f));
                const float L = (M + m) / 2;
                // Chroma, computed back from saturation and lightness. It drives the masks, so
                // nearly grey pixels react less: C = 0.075 gives 0.5 for lightness and 0.375 for
                // saturation.
                const float C = S * (1 - std::abs(2 * L - 1));
                const float cMask = std::min(1.0f, C / 0.15f), sMask = std::min(1.0f, C / 0.2f);
                const cv::Vec4f w1 = t1.at(H, 0.5f), w2 = t2.at(H, 0.5f);
                float k[3];
                for (int j = 0; j < 3; ++j) {
                    float sum = 0;
                    for (int i = 0; i < 4; ++i)
                        sum += w1[i] * m1(i, j) + w2[i] * m2(i, j);
                    k[j] = std::min(1.0f, std::max(-1.0f, sum));
                }
                // One turn is added or taken off at most; whatever remains disappears in the
                // fractional part taken below.
                float H2 = H + k[0] + all.x();
                if (H2 >= 1)
                    H2 -= 1;
                else if (H2 < 0)
                    H2 += 1;
                const float kL = std::min(0.8f, std::max(-0.8f, k[2] * cMask + all.z()));
                // Positive values move towards white and negative ones towards black: from L =
                // 0.5, 0.4 gives 0.7 and -0.4 gives 0.3.
                const float L2 = kL >= 0 ? L * (1 - kL) + kL : L * (1 + kL);
                // Saturation that keeps the old chroma at the new lightness. 1.001 keeps the
                // divisor above 0 at black and white, where the result is then set to 0.
                float S0 = C / (1.001f - std::min(1.0f, std::abs(2 * L2 - 1)));
                if (L2 < 1e-4f || L2 >= 1)
                    S0 = 0;
                const float kS = std::min(1.0f, std::max(-1.0f, k[1] + all.y()));
                // Only an increase is masked, so that greys do not take on a colour; a decrease
                // scales what is there and cannot tint them.
                const float S2 = kS >= 0 ? S0 * (1 - kS * sMask) + kS * sMask : S0 * (1 + kS);
                const float C2 = (1 - std::abs(2 * L2 - 1)) * S2;
                cv::Vec3f out;
                const float off[3] = {1, 2.0f / 3, 1.0f / 3};
                for (int i = 0; i < 3; ++i) {
                    const float x = H2 + off[i];
                    const float p = std::abs((x - std::floor(x)) * 6 - 3);
                    out[i] = std::min(1.0f, std::max(0.0f, std::min(1.0f, std::max(0.0f, p - 1)) * C2 + L2 - C2 / 2));
                }
                return out;
            });
        };

        // The tables are uploaded once here and serve both runs below, which differ only in their
        // coefficients.
        ESFbo in(w, h, 1), h1(1024, 1, 3), h2(1024, 1, 3), out(w, h, 1);
        in.upload(img);
        h1.upload(prog.hueTable1.reshape(4, 1));
        h2.upload(prog.hueTable2.reshape(4, 1));
        // Captures prog by reference, so each call uses the coefficients set last.
        auto run = [&] {
            EXPECT_TRUE(prog.proc(QList<ESFbo>{in, h1, h2}, out));
            cv::Mat back;
            out.download(back);
            return back;
        };

        // All coefficients 0: hue and lightness kept, saturation only through the 1.001 divisor.
        prog.hslCoeff1 = QMatrix4x4(), prog.hslCoeff2 = QMatrix4x4();
        // A new QMatrix4x4 is the identity, not zero, so the fill is needed to switch all bands
        // off.
        prog.hslCoeff1.fill(0), prog.hslCoeff2.fill(0);
        prog.overallCoeff = QVector4D();
        const cv::Mat same = run();
        EXPECT_LE(levelsOff(same, hslRef(prog.hslCoeff1, prog.hslCoeff2, prog.overallCoeff)), 1.5);
        EXPECT_LE(levelsOff(same, reference(w, h, [&](float u, float v) { return ti.rgb(u, v); })), 2.0);

        const QVariantMap p = {{"hsl.hue.red", -0.5}, {"hsl.sat.red", -0.5}, {"hsl.lum.blue", 0.4},
                               {"hsl.sat.green", 0.6}, {"hsl.hue.all", 0.2},  {"hsl.lum.all", -0.1},
                               {"hsl.sat.aqua", -1.0}, {"hsl.hue.purple", 0.7}};
        FlowRules::hslCoefficients(p, prog.hslCoeff1, prog.hslCoeff2, prog.overallCoeff);
        const cv::Mat adj = run();
        EXPECT_LE(levelsOff(adj, hslRef(prog.hslCoeff1, prog.hslCoeff2, prog.overallCoeff)), 2.0);
        // The red pixel lost saturation; the grey one stayed grey.
        const cv::Vec4b red = adj.at<cv::Vec4b>(0, 0), grey = adj.at<cv::Vec4b>(0, 1);
        // The pixel started with 200 - 40 = 160 between red and blue; more than 20 of that must be
        // gone.
        EXPECT_LT(red[0] - red[2], 160 - 20);
        // hsl.lum.all changes the brightness of the grey, so only the equality of its channels is
        // checked, not their value.
        EXPECT_NEAR(grey[0], grey[2], 1);
    }));
}
