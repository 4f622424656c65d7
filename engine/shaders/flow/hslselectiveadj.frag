// Selective hue, saturation and lightness by hue band (weights from inputs 1 and 2).
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform mat4 hslCoeff1;
uniform mat4 hslCoeff2;
uniform vec4 overallCoeff;

void main()
{
    vec3 rgb = texture2D(inputTexture0, vUV).rgb;
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(rgb.bg, K.wz), vec4(rgb.gb, K.xy), step(rgb.b, rgb.g));
    vec4 q = mix(vec4(p.xyw, rgb.r), vec4(rgb.r, p.yzx), step(p.x, rgb.r));
    float mx = q.x;
    float mn = min(q.w, q.y);
    float delta = mx - mn;
    float H = clamp(abs(q.z + (q.w - q.y) / (6.0 * delta + 1.0e-10)), 0.0, 1.0);
    float S = clamp(delta / ((1.0 - abs(mx + mn - 1.0)) + 1.0e-10), 0.0, 1.0);
    float L = clamp((mx + mn) * 0.5, 0.0, 1.0);

    float C = S * (1.0 - abs(2.0 * L - 1.0));
    float cMask = clamp(C / 0.15, 0.0, 1.0);
    float sMask = clamp(C / 0.20, 0.0, 1.0);

    vec4 w1 = texture2D(inputTexture1, vec2(H, 0.5));
    vec4 w2 = texture2D(inputTexture2, vec2(H, 0.5));
    vec4 k = clamp(w1 * hslCoeff1 + w2 * hslCoeff2, -1.0, 1.0);
    float kH = k.x + overallCoeff.x;
    float kS = k.y + overallCoeff.y;
    float kL = k.z * cMask + overallCoeff.z;

    float h2 = H + kH;
    if (h2 >= 1.0)
        h2 -= 1.0;
    else if (h2 < 0.0)
        h2 += 1.0;

    kL = clamp(kL, -0.8, 0.8);
    float l2 = kL >= 0.0 ? L * (1.0 - kL) + kL : L * (1.0 + kL);

    float s0 = C / (1.001 - clamp(abs(2.0 * l2 - 1.0), 0.0, 1.0));
    if (l2 < 0.0001 || l2 >= 1.0)
        s0 = 0.0;
    kS = clamp(kS, -1.0, 1.0);
    float s2 = kS >= 0.0 ? s0 * (1.0 - kS * sMask) + kS * sMask : s0 * (1.0 + kS);

    vec3 pp = abs(fract(h2 + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    float c2 = (1.0 - abs(2.0 * l2 - 1.0)) * s2;
    gl_FragColor = vec4(clamp(clamp(pp - 1.0, 0.0, 1.0) * c2 + l2 - c2 * 0.5, 0.0, 1.0), 1.0);
}
