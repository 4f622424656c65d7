// Line integral convolution of the image (input 1) along the tangent field (input 0).
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform float sigma;
uniform vec2 imgSize;

void main()
{
    float halfLen = 2.0 * sigma;
    float q = 2.0 * sigma * sigma;
    vec3 c = texture2D(inputTexture1, vUV).rgb;
    float weight = 1.0;
    vec2 t0 = texture2D(inputTexture0, vUV).xy;
    for (int walk = 0; walk < 2; ++walk) {
        vec2 p = vUV;
        vec2 tPrev = walk == 0 ? t0 : -t0;
        float s = 0.0;
        // Every step advances s by at least 0.5, so 4 x halfLen + 1 steps always suffice.
        for (int i = 0; i < 1024; ++i) {
            if (s >= halfLen)
                break;
            vec2 t = texture2D(inputTexture0, p).xy;
            if (max(abs(t.x), abs(t.y)) <= 0.0)
                break;
            if (dot(t, tPrev) < 0.0)
                t = -t;
            float h = abs(t.x) > abs(t.y) ? abs((fract(p.x) - 0.5 - sign(t.x)) / t.x)
                                          : abs((fract(p.y) - 0.5 - sign(t.y)) / t.y);
            p += t * h / imgSize;
            s += h;
            float k = h * exp(-s * s / q);
            c += k * texture2D(inputTexture1, p).rgb;
            weight += k;
            tPrev = t;
        }
    }
    gl_FragColor = vec4(c / weight, 1.0);
}
