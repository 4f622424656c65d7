// Mix of the two-sided flow with the mean of the one-sided flows.
#ifdef GL_ES
precision mediump float;
varying highp vec2 vUV;
#else
varying vec2 vUV;
#endif
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform float scarify;

void main()
{
    vec3 a = texture2D(inputTexture0, vUV).rgb;
    vec3 b = texture2D(inputTexture1, vUV).rgb;
    vec3 c = texture2D(inputTexture2, vUV).rgb;
    gl_FragColor = vec4(a + ((b + c) * 0.5 - a) * scarify, 1.0);
}
