// Hue, saturation and lightness per colour band, weighted by the hue-band tables.
#ifdef GL_ES
precision highp float;
#endif
varying highp vec2 vUV;
uniform sampler2D textureMap;
uniform sampler2D inputUnit1;
uniform sampler2D inputUnit2;
uniform mat4 hslCoeff1;
uniform mat4 hslCoeff2;
uniform vec4 overallCoeff;

const float eps = 1e-10;

vec3 rgbToHsl(vec3 c)
{
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float chroma = mx - mn;
    float l = (mx + mn) / 2.0;
    float s = chroma / ((1.0 - abs(mx + mn - 1.0)) + eps);
    float h;
    if (c.r >= c.g && c.r >= c.b) {
        h = (c.g - c.b) / (6.0 * chroma + eps);
        if (c.g < c.b)
            h += 1.0;
    } else if (c.g >= c.b) {
        h = 1.0 / 3.0 + (c.b - c.r) / (6.0 * chroma + eps);
    } else {
        h = 2.0 / 3.0 + (c.r - c.g) / (6.0 * chroma + eps);
    }
    return vec3(h, s, l);
}

vec3 hslToRgb(vec3 hsl)
{
    vec3 p = abs(fract(vec3(hsl.x) + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    return clamp(p - 1.0, 0.0, 1.0) * chroma + hsl.z - chroma / 2.0;
}

void main()
{
    vec3 hsl = rgbToHsl(texture2D(textureMap, vUV).rgb);
    float cin = hsl.y * (1.0 - abs(2.0 * hsl.z - 1.0));
    float cMask = clamp(cin < 0.15 ? cin / 0.15 : 1.0, 0.0, 1.0);
    float sMask = cin < 0.20 ? cin / 0.20 : 1.0;

    vec4 w1 = texture2D(inputUnit1, vec2(hsl.x, 0.5));
    vec4 w2 = texture2D(inputUnit2, vec2(hsl.x, 0.5));
    vec4 k = w1 * hslCoeff1 + w2 * hslCoeff2;
    k.z *= cMask;
    k += overallCoeff;

    float h = hsl.x + k.x;
    if (h >= 1.0)
        h -= 1.0;
    if (h < 0.0)
        h += 1.0;

    float kL = clamp(k.z, -1.0, 1.0) * 0.8;
    float l = kL >= 0.0 ? hsl.z * (1.0 - kL) + kL : hsl.z * (1.0 + kL);

    float s0 = cin / (1.001 - abs(2.0 * l - 1.0));
    if (l < 0.0001 || l >= 1.0)
        s0 = 0.0;
    float kS = clamp(k.y, -1.0, 1.0);
    float s = kS >= 0.0 ? s0 * (1.0 - kS * sMask) + kS * sMask : s0 * (1.0 + kS);

    vec3 rgb = hslToRgb(clamp(vec3(h, s, l), 0.0, 1.0));
    gl_FragColor = vec4(rgb, 1.0);
}
