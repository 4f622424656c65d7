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

vec4 fold(vec3 f, vec3 g)
{
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    return vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}

void main()
{
    float w = 0.1963495375;
    float ds = 1.0 / max(d.x, d.y);
    float q = 2.0 * a * a;
    vec3 sumBack = vec3(0.0);
    vec3 sumFwd = vec3(0.0);
    vec3 sumBoth = vec3(0.0);
    float norm = 0.0;
    for (float n = 0.0; n < a; n += 1.0) {
        float alpha = ((n / a) * b * 16.0 + c + 0.05) * w;
        vec2 p = n * vec2(cos(alpha), sin(alpha)) * ds;
        float k = exp(-n * n / q);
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
