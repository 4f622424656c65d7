// One direction of the two-sided flow, folded into the running maximum (or minimum).
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform vec2 d;
uniform float a;
uniform float e;
uniform float b;
uniform float c;
// Per-sample offset (xy) and weight (z) along this direction, the same for every fragment.
uniform vec4 taps[120];

void main()
{
    vec3 g = texture2D(inputTexture2, vUV).rgb;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (int i = 0; i < 120; ++i) {
        if (float(i) >= a)
            break;
        vec2 p = taps[i].xy;
        float k = taps[i].z;
        sum += (texture2D(inputTexture0, vUV - p).rgb + texture2D(inputTexture0, vUV + p).rgb) * k;
        norm += k;
    }
    vec3 f = sum / (2.0 * norm);
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    gl_FragColor = vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}
