// Mask functions shared by the border shaders: distance to the edge, texture perturbations
// (grunge tiles, clouds, stripes along the edges, corners) and the soft step.
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform sampler2D inputTexture3;
uniform sampler2D inputTexture4;
uniform sampler2D inputTexture5;
uniform highp float borderType;
uniform highp float borderSize;
uniform highp float borderRandom;
uniform highp float border2;
uniform highp float border3;
uniform highp vec4 borderx;
uniform highp vec4 bordery;
uniform highp float decFactor;
uniform highp vec3 stripe_selector;
uniform highp float grunge_texture_selector;
uniform highp vec3 grunge_channel_selector;
uniform highp vec3 border_color;
uniform highp vec2 imageSize;
uniform highp vec2 texture1Size;
uniform highp vec2 texture2Size;
uniform highp vec2 texture3Size;
uniform highp vec2 texture4Size;
uniform highp vec2 texture5Size;

const highp float kMid = 127.0 / 255.0;

highp float border_distance(highp float width)
{
    highp float c = min(imageSize.x, imageSize.y);
    highp float dN = clamp(imageSize.y * vUV.y / c, 0.0, 1.0);
    highp float dS = clamp(imageSize.y * (1.0 - vUV.y) / c, 0.0, 1.0);
    highp float dW = clamp(imageSize.x * vUV.x / c, 0.0, 1.0);
    highp float dE = clamp(imageSize.x * (1.0 - vUV.x) / c, 0.0, 1.0);
    highp float e = 250.0;
    highp float d = pow(1.0 - dN, e) + pow(1.0 - dS, e) + pow(1.0 - dW, e) + pow(1.0 - dE, e);
    return (1.0 - pow(d, 1.0 / e)) / width;
}

// Weighted channels of a texture, bilinear over its texels with repeat; a missing texture
// (size 0) reads as the neutral middle value.
highp float bilinear_sample_tex(sampler2D tex, highp vec3 ch, highp vec2 size, highp vec2 q)
{
    if (size.x < 1.0 || size.y < 1.0)
        return kMid;
    highp vec2 a = q * size;
    highp float t00 = dot(ch, texture2D(tex, fract(a / size)).rgb);
    highp float t10 = dot(ch, texture2D(tex, fract((a + vec2(1.0, 0.0)) / size)).rgb);
    highp float t01 = dot(ch, texture2D(tex, fract((a + vec2(0.0, 1.0)) / size)).rgb);
    highp float t11 = dot(ch, texture2D(tex, fract((a + vec2(1.0, 1.0)) / size)).rgb);
    highp vec2 f = fract(a);
    return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
}

highp float bilinear_sample_rotated_tiles(sampler2D tex, highp vec3 ch, highp vec2 size, highp float angle,
                                          highp vec2 p, highp vec2 shift)
{
    highp float cs = cos(angle);
    highp float sn = sin(angle);
    highp vec2 rotated = vec2(cs * p.x - sn * p.y, sn * p.x + cs * p.y);
    return bilinear_sample_tex(tex, ch, size, fract(rotated / size + shift));
}

highp float grunge_sample(highp float angle, highp vec2 p, highp vec2 shift)
{
    if (grunge_texture_selector > 0.5)
        return bilinear_sample_rotated_tiles(inputTexture1, grunge_channel_selector, texture1Size, angle, p, shift);
    return bilinear_sample_rotated_tiles(inputTexture5, grunge_channel_selector, texture5Size, angle, p, shift);
}

highp float bilinear_sample_corners(sampler2D tex, highp vec3 ch, highp vec2 size, highp vec2 U, highp float c,
                                    highp float zero, highp float k, highp vec2 sigma, highp vec2 P)
{
    if (P.x < c && P.y < c)
        return bilinear_sample_tex(tex, ch, size, vec2(0.5, 0.5) + 0.5 * (P / c + fract(sigma) * k));
    if (P.y < c && P.x > U.x - c)
        return bilinear_sample_tex(tex, ch, size,
                                   vec2(0.0, 0.5) + 0.5 * (vec2(P.x - (U.x - c), P.y) / c + fract(3.122 * sigma) * k));
    if (P.y > U.y - c && P.x < c)
        return bilinear_sample_tex(tex, ch, size,
                                   vec2(0.5, 0.0) + 0.5 * (vec2(P.x, P.y - (U.y - c)) / c + fract(1.298 * sigma) * k));
    if (P.y > U.y - c && P.x > U.x - c)
        return bilinear_sample_tex(tex, ch, size, 0.5 * ((P - (U - vec2(c, c))) / c + fract(1.783 * sigma) * k));
    return zero;
}

// Stripes along the four edges in bands of width s (in units of the shorter side).
highp float stripe_sample(highp vec2 P, highp vec2 U, highp float r)
{
    highp float s = 0.15;
    if (P.y < s && P.y < P.x && P.x < U.x - P.y)
        return bilinear_sample_tex(inputTexture3, stripe_selector, texture3Size,
                                   vec2(P.x / U.x, fract(P.y / s + 12.3578 * r)));
    if (P.y > U.y - s && U.y - P.y < P.x && P.x < U.x - (U.y - P.y))
        return bilinear_sample_tex(inputTexture3, stripe_selector, texture3Size,
                                   vec2(P.x / U.x, fract((U.y - P.y) / s + 7.9624 * r + 0.234)));
    if (P.x < s)
        return bilinear_sample_tex(inputTexture3, stripe_selector, texture3Size,
                                   vec2(P.y / U.y, fract(P.x / s + 5.4467 * r + 0.875)));
    if (P.x > U.x - s)
        return bilinear_sample_tex(inputTexture3, stripe_selector, texture3Size,
                                   vec2(P.y / U.y, fract((U.x - P.x) / s + 2.7326 * r + 0.345)));
    return kMid;
}

highp float s_shaped_curve(highp float x)
{
    if (x <= 0.5)
        return 4.0 * x * x * x;
    highp float y = 1.0 - x;
    return 1.0 - 4.0 * y * y * y;
}

// Perturbations of one pixel: grunge (tex1, tex1b), cloud (tex2), stripes (tex3), corners (tex4g).
struct BorderSamples
{
    highp float dist;
    highp float tex1;
    highp float tex1b;
    highp float tex2;
    highp float tex3;
    highp float tex4g;
};

BorderSamples border_samples()
{
    BorderSamples b;
    highp float d = decFactor;
    highp float r = borderRandom;
    highp vec2 p = vec2(vUV.x * imageSize.x * d, vUV.y * imageSize.y * d);
    b.dist = border_distance(0.06);
    b.tex1 = grunge_sample(0.05 + 0.15 * fract(1242.765 * r), p, r * vec2(0.239, 0.765)) - kMid;
    b.tex1b = grunge_sample(0.05 + 0.15 * fract(234.2341 * r + 2345.157), p, r * vec2(0.392, 0.565)) - kMid;
    highp float d1 = max(imageSize.x, imageSize.y) * d;
    b.tex2 = bilinear_sample_tex(inputTexture2, vec3(1.0, 0.0, 0.0), texture2Size, p / d1 + r * vec2(0.92, 0.32)) - kMid;
    highp float d2 = min(imageSize.x, imageSize.y) * d;
    highp vec2 P = p / d2;
    highp vec2 U = imageSize * d / d2;
    highp float corners = bilinear_sample_corners(inputTexture4, vec3(1.0, 0.0, 0.0), texture4Size, U, 0.15, 1.0, 0.0,
                                                  vec2(0.0, 0.0), P);
    b.tex3 = (stripe_sample(P, U, r) - kMid) * corners;
    b.tex4g = bilinear_sample_corners(inputTexture4, vec3(0.0, 1.0, 0.0), texture4Size, U, 0.15, kMid, 0.05,
                                      r * vec2(1.5234, 3.75356), P) - kMid;
    return b;
}

highp float outer_mask(BorderSamples b)
{
    highp float v = b.dist + dot(bordery, vec4(b.tex1b, b.tex3, b.tex4g, 1.0));
    return s_shaped_curve(clamp(border3 * (v - borderSize), 0.0, 1.0));
}

highp float inner_mask(BorderSamples b, highp float stripeWeight)
{
    highp float v = b.dist + dot(borderx, vec4(b.tex1, b.tex2, b.tex4g, 1.0)) + stripeWeight * b.tex3;
    return s_shaped_curve(clamp(border2 * (v - borderSize), 0.0, 1.0));
}

// True inside the plain frame: 1 + 0.06 x borderSize x the shorter side, in pixels.
bool in_plain_frame()
{
    highp float f = 1.0 + 0.06 * borderSize * min(imageSize.x, imageSize.y);
    highp float x = vUV.x * imageSize.x;
    highp float y = vUV.y * imageSize.y;
    return x < f || y < f || x > imageSize.x - f || y > imageSize.y - f;
}
