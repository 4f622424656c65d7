// Split toning: highlights towards one hue, shadows towards another, split by lightness.
#ifdef GL_ES
precision highp float;
#endif
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform float hlHue;
uniform float hlSat;
uniform float sdHue;
uniform float sdSat;
uniform float midP;
uniform float transW;

vec3 hslToRgb(float h, float s, float l)
{
    vec3 p = abs(fract(vec3(h) + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    float chroma = (1.0 - abs(2.0 * l - 1.0)) * s;
    return clamp(p - 1.0, 0.0, 1.0) * chroma + l - chroma / 2.0;
}

void main()
{
    vec3 c = texture2D(inputTexture0, vUV).rgb;
    float l = (max(c.r, max(c.g, c.b)) + min(c.r, min(c.g, c.b))) / 2.0;
    vec3 hi = hslToRgb(hlHue, 1.0, l);
    vec3 sd = hslToRgb(sdHue, 1.0, l);
    float a = smoothstep(midP - transW, midP + transW, l);
    vec3 c1 = c + hlSat * a * (hi - c);
    vec3 c2 = c1 + sdSat * (1.0 - a) * (sd - c1);
    gl_FragColor = vec4(c2, 1.0);
}
