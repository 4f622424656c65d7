// One direction of the backward one-sided flow, folded into the running maximum (or minimum).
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

void main()
{
    vec3 g = texture2D(inputTexture2, vUV).rgb;
    float w = 3.1415926 / 16.0;
    float ds = 1.0 / max(imageSize.x, imageSize.y);
    float q = 2.0 * radius * radius;
    float e = inverse;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (float n = 0.0; n < radius; n += 1.0) {
        float alpha = ((n / radius) * diffusion * 16.0 + currdirection + 0.05) * w;
        vec2 p = n * vec2(cos(alpha), sin(alpha)) * ds;
        float k = exp(-n * n / q);
        sum += texture2D(inputTexture0, vUV - p).rgb * k;
        norm += k;
    }
    vec3 f = sum / norm;
    vec3 hi = max(f, g);
    vec3 lo = min(f, g);
    gl_FragColor = vec4(clamp(hi + (lo - hi) * e, 0.0, 1.0), 1.0);
}
