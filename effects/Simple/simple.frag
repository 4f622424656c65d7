// Adds "brightness" to the HSL lightness of each pixel; hue and saturation are kept.
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform float brightness;

highp vec3 rgbToHsl(highp vec3 c)
{
    highp float mx = max(max(c.r, c.g), c.b);
    highp float mn = min(min(c.r, c.g), c.b);
    highp float l = (mx + mn) * 0.5;
    highp float d = mx - mn;
    // Greys (white and black too) have no hue and no saturation.
    if (d <= 0.0)
        return vec3(0.0, 0.0, l);
    highp float s = d / (1.0 - abs(2.0 * l - 1.0));
    highp float h;
    if (mx == c.r)
        h = (c.g - c.b) / d;
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    return vec3(fract(h / 6.0 + 1.0), clamp(s, 0.0, 1.0), l);
}

highp vec3 hslToRgb(highp vec3 hsl)
{
    highp float c = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    highp vec3 t = clamp(abs(fract(hsl.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return clamp((t - 0.5) * c + hsl.z, 0.0, 1.0);
}

void main()
{
    highp vec3 hsl = rgbToHsl(texture2D(inputTexture0, vUV).rgb);
    hsl.z = clamp(hsl.z + brightness, 0.0, 1.0);
    gl_FragColor = vec4(hslToRgb(hsl), 1.0);
}
