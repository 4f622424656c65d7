// One stamp of the brush: paint colour, or the stamp's height, with its coverage as alpha.
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D stampTexture;
uniform float heightPass;
varying vec2 uv;
varying vec4 colour;

void main()
{
    vec4 s = texture2D(stampTexture, uv);
    float a = s.a * colour.a;
    gl_FragColor = heightPass > 0.5 ? vec4(s.rrr, a) : vec4(colour.rgb, a);
}
