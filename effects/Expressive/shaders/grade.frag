// Brightness, contrast and vignette.
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D inputTexture0;
uniform float lightness;
uniform float contrast;
uniform float vignetteSize;
uniform float vignetteSpread;
uniform vec2 vignetteCenter;
varying vec2 vUV;

void main()
{
    vec3 c = texture2D(inputTexture0, vUV).rgb;
    c = lightness >= 0.0 ? c + (1.0 - c) * lightness * 0.6 : c * (1.0 + lightness * 0.6);
    float k = contrast >= 0.0 ? 1.0 + 1.5 * contrast : 1.0 + contrast;
    c = (c - 0.5) * k + 0.5;
    if (vignetteSize > 0.0) {
        float d = length(vUV * 2.0 - 1.0 - vignetteCenter);
        float inner = 1.45 * (1.0 - vignetteSize);
        float v = smoothstep(inner, inner + 0.05 + vignetteSpread, d);
        c *= 1.0 - v * (0.3 + 0.7 * vignetteSize);
    }
    gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
