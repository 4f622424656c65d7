// One direction of the forward one-sided flow, folded into the running maximum (or minimum).
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform vec2 imageSize;
uniform float radius;
uniform float inverse;
uniform float diffusion;
uniform float currdirection;
// Per-sample offset (xy) and weight (z) along this direction, the same for every fragment.
uniform vec4 taps[120];

void main()
{
    vec3 g = texture2D(inputTexture2, vUV).rgb;
    float e = inverse;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (int i = 0; i < 120; ++i) {
        if (float(i) >= radius)
            break;
        sum += texture2D(inputTexture0, vUV + taps[i].xy).rgb * taps[i].z;
        norm += taps[i].z;
    }
    vec3 f = sum / norm;
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    gl_FragColor = vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}
