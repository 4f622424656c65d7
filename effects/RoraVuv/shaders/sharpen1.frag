// Line extraction and sharpening with tone, colour and vignette.
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform float sharpness;
uniform float threshold;
uniform float colorizationFactor;
uniform float saturation;
uniform float hue;
uniform float brightness;
uniform float contrast;
uniform float inverse;
uniform float vignetteSize;
uniform float vignetteSpread;
uniform float vignetteSize1;
uniform float vignetteSpread1;
uniform float vignetteStrength;
uniform vec2 vignetteCenter;

const vec3 lumaW = vec3(0.299, 0.587, 0.114);

// t*t*(3-2t) also for e0 > e1 (a falling edge), which GLSL leaves undefined.
float edge(float e0, float e1, float x)
{
    float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void main()
{
    vec3 img = texture2D(inputTexture0, vUV).rgb;
    vec3 blur = texture2D(inputTexture1, vUV).rgb;
    vec3 c = (blur - 0.5) * (1.0 + contrast) + 0.5 + brightness;
    float g = dot(c, lumaW);
    c = g + (c - g) * ((saturation + 0.0001) / (colorizationFactor + 0.0001));
    vec3 detail = img - blur;
    float coverage = edge(vignetteSize + vignetteSpread + 0.05, vignetteSize - vignetteSpread - 0.05,
                          length(vUV - vec2(0.5)) / 0.5);
    float sel = edge(0.0, threshold + 0.0001, abs(dot(detail, lumaW)));
    float gain = sel * sharpness * coverage;
    vec3 o = c + (1.0 + gain) * detail;
    g = dot(o, lumaW);
    o = g + (o - g) * (colorizationFactor + 0.0001);
    float m = max(o.r, max(o.g, o.b));
    if (m > 1.0)
        o /= m;
    float va = edge(vignetteSize1 + vignetteSpread1 + 0.05, vignetteSize1 - vignetteSpread1 - 0.05,
                    length(vUV - (vec2(0.5) + vignetteCenter)) / 0.5);
    gl_FragColor = vec4(clamp(o * va, 0.0, 1.0) + vec3(vignetteStrength) * (1.0 - va), 1.0);
}
