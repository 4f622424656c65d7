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

void main()
{
    vec3 g = texture2D(inputTexture2, vUV).rgb;
    float w = 0.1963495375;
    float ds = 1.0 / max(d.x, d.y);
    float q = 2.0 * a * a;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (float n = 0.0; n < a; n += 1.0) {
        float alpha = ((n / a) * b * 16.0 + c + 0.05) * w;
        vec2 p = n * vec2(cos(alpha), sin(alpha)) * ds;
        float k = exp(-n * n / q);
        sum += (texture2D(inputTexture0, vUV - p).rgb + texture2D(inputTexture0, vUV + p).rgb) * k;
        norm += k;
    }
    vec3 f = sum / (2.0 * norm);
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    gl_FragColor = vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}
