// One separable Gaussian pass; the centre sample enters twice.
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform float radius;
uniform float isvertical;
uniform vec2 imageSize;

void main()
{
    vec2 o = mix(vec2(1.0 / imageSize.x, 0.0), vec2(0.0, 1.0 / imageSize.y), isvertical);
    float w = 2.0 * radius;
    float q = 2.0 * radius * radius;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (float n = 0.0; n <= w; n += 1.0) {
        float k = exp(-n * n / q);
        sum += (texture2D(inputTexture0, vUV + n * o).rgb + texture2D(inputTexture0, vUV - n * o).rgb) * k;
        norm += 2.0 * k;
    }
    gl_FragColor = vec4(sum / norm, 1.0);
}
