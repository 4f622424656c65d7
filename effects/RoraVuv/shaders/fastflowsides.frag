// One direction of the two-sided, backward and forward flows at once (same samples), each folded
// into its own running maximum (or minimum): outputs 0, 1, 2 from accumulators in inputs 2, 3, 4.
#ifdef GL_ES
#extension GL_EXT_draw_buffers : require
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform sampler2D inputTexture3;
uniform sampler2D inputTexture4;
uniform vec2 d;
uniform float a;
uniform float e;
uniform float b;
uniform float c;
// Per-sample offset (xy) and weight (z) along this direction, the same for every fragment.
uniform vec4 taps[120];

vec4 fold(vec3 f, vec3 g)
{
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    return vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}

void main()
{
    vec3 sumBack = vec3(0.0);
    vec3 sumFwd = vec3(0.0);
    vec3 sumBoth = vec3(0.0);
    float norm = 0.0;
    for (int i = 0; i < 120; ++i) {
        if (float(i) >= a)
            break;
        vec2 p = taps[i].xy;
        float k = taps[i].z;
        vec3 back = texture2D(inputTexture0, vUV - p).rgb;
        vec3 fwd = texture2D(inputTexture0, vUV + p).rgb;
        sumBoth += (back + fwd) * k;
        sumBack += back * k;
        sumFwd += fwd * k;
        norm += k;
    }
    gl_FragData[0] = fold(sumBoth / (2.0 * norm), texture2D(inputTexture2, vUV).rgb);
    gl_FragData[1] = fold(sumBack / norm, texture2D(inputTexture3, vUV).rgb);
    gl_FragData[2] = fold(sumFwd / norm, texture2D(inputTexture4, vUV).rgb);
}
