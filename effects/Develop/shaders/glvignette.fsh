// Superelliptic vignette towards white or black.
#ifdef GL_ES
precision highp float;
#endif
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform float vx;
uniform float vy;
uniform float vpower;
uniform float vtk;
uniform float vtb;
uniform vec3 vcolor;
uniform float balpha;

void main()
{
    vec3 c = texture2D(inputTexture0, vUV).rgb;
    float d = pow(pow(2.0 * abs(vUV.x - vx), vpower) + pow(2.0 * abs(vUV.y - vy), vpower), 1.0 / vpower);
    float a = smoothstep(0.0, 1.0, vtk * d + vtb);
    gl_FragColor = vec4(c + balpha * a * (vcolor - c), 1.0);
}
