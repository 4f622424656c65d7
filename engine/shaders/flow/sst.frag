// Structure tensor (xx, yy, xy) of the RGB image from Sobel gradients.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D inputTexture0;
varying vec2 vUV;
varying vec4 nRL;
varying vec4 nUB;
varying vec4 nUp;
varying vec4 nDn;

void main()
{
    vec3 r = texture2D(inputTexture0, nRL.xy).rgb;
    vec3 l = texture2D(inputTexture0, nRL.zw).rgb;
    vec3 u = texture2D(inputTexture0, nUB.xy).rgb;
    vec3 b = texture2D(inputTexture0, nUB.zw).rgb;
    vec3 ur = texture2D(inputTexture0, nUp.xy).rgb;
    vec3 ul = texture2D(inputTexture0, nUp.zw).rgb;
    vec3 br = texture2D(inputTexture0, nDn.xy).rgb;
    vec3 bl = texture2D(inputTexture0, nDn.zw).rgb;
    vec3 gx = (ur - ul + 2.0 * (r - l) + br - bl) / 4.0;
    vec3 gy = (ul - bl + 2.0 * (u - b) + ur - br) / 4.0;
    gl_FragColor = vec4(dot(gx, gx), dot(gy, gy), dot(gx, gy), 1.0);
}
