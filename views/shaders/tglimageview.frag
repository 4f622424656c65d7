uniform sampler2D fullY;
uniform sampler2D halfRGBA;
varying highp vec2 vUV;

void main()
{
    mediump float fY = texture2D(fullY, vUV).r;
    mediump vec3 hRGB = texture2D(halfRGBA, vUV).rgb;
    mediump float hY = dot(hRGB, vec3(0.2188, 0.7188, 0.0625));
    mediump float dR = hRGB.r - hY;
    mediump float dB = hRGB.b - hY;
    mediump vec3 c = vec3(fY + dR, dot(vec3(fY, dR, dB), vec3(1.0000, -0.3043, -0.0870)), fY + dB);
    gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
