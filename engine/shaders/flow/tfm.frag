// Tangent flow map from the smoothed structure tensor: unit tangent and sqrt of the larger eigenvalue.
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D inputTexture0;
varying vec2 vUV;
varying vec4 nRL;
varying vec4 nUB;
varying vec4 nUp;
varying vec4 nDn;

void main()
{
    vec3 t = texture2D(inputTexture0, vUV).rgb;
    float E = t.x;
    float G = t.y;
    float F = t.z;
    float lambda = 0.5 * (E + G + sqrt((E - G) * (E - G) + 4.0 * F * F));
    vec2 v = vec2(E - lambda, F);
    float len = length(v);
    if (len > 0.0)
        gl_FragColor = vec4(v / len, sqrt(lambda), 1.0);
    else
        gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
}
