#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D textureMap;
varying highp vec2 vUV;

void main()
{
    gl_FragColor = vec4(texture2D(textureMap, vUV).rgb, 1.0);
}
