// Adds "brightness" to the HSL lightness of each pixel.
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform float brightness;

mediump vec3 rgbToHsl(mediump vec3 c)
{
    mediump vec4 p = mix(vec4(c.bg, -1.0, 2.0 / 3.0), vec4(c.gb, 0.0, -1.0 / 3.0), step(c.b, c.g));
    mediump vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    mediump float mx = q.x;
    mediump float mn = min(q.w, q.y);
    mediump float d = mx - mn;
    mediump float e = 1.0e-10;
    mediump float h = abs(q.z + (q.w - q.y) / (6.0 * d + e));
    mediump float s = d / ((1.0 - abs(mx + mn - 1.0)) + e);
    return vec3(h, s, (mx + mn) * 0.5);
}

mediump vec3 hslToRgb(mediump vec3 hsl)
{
    mediump float c = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    mediump vec3 t = abs(fract(hsl.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return clamp(t - 1.0, 0.0, 1.0) * c + hsl.z - c * 0.5;
}

void main()
{
    mediump vec3 hsl = rgbToHsl(texture2D(inputTexture0, vUV).rgb);
    hsl.z += brightness;
    gl_FragColor = vec4(hslToRgb(hsl), 1.0);
}
