// Isotropic 2-D Gaussian.
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform float sigma;
uniform vec2 imgSize;

void main()
{
    float h = ceil(2.0 * sigma);
    if (h <= 0.0) {
        gl_FragColor = vec4(texture2D(inputTexture0, vUV).rgb, 1.0);
        return;
    }
    float q = 2.0 * sigma * sigma;
    vec3 sum = vec3(0.0);
    float norm = 0.0;
    for (float j = -h; j <= h; j += 1.0) {
        for (float i = -h; i <= h; i += 1.0) {
            float k = exp(-(i * i + j * j) / q);
            sum += texture2D(inputTexture0, vUV + vec2(i / imgSize.x, j / imgSize.y)).rgb * k;
            norm += k;
        }
    }
    gl_FragColor = vec4(sum / norm, 1.0);
}
