// Colour pass: recomposed luma into the colour plane, white balance, saturation with vibrance.
#ifdef GL_ES
precision highp float;
#endif
varying highp vec2 vUV;
uniform sampler2D inputTexture0;
uniform sampler2D inputTexture1;
uniform mat3 adaptionM;
uniform float noiseT;
uniform float saturation;
uniform float lineart;
uniform float sgamma;

const vec3 lumaK = vec3(14.0 / 64.0, 46.0 / 64.0, 4.0 / 64.0);

void main()
{
    vec3 c = texture2D(inputTexture0, vUV).rgb;
    float y = texture2D(inputTexture1, vUV).r;
    float g0 = dot(lumaK, c);
    vec3 c1 = ((y + noiseT) / (g0 + noiseT)) * c;
    vec3 c2 = adaptionM * c1;
    float chroma = max(c2.r, max(c2.g, c2.b)) - min(c2.r, min(c2.g, c2.b));
    float s = saturation;
    if (chroma < lineart) {
        float q = chroma / lineart;
        s = saturation * pow(q, sgamma) / (q + 0.00001);
    }
    float grey = dot(lumaK, c2);
    vec3 v = grey + s * (c2 - grey);
    float top = max(v.r, max(v.g, v.b));
    if (top > 1.0)
        v = grey + (s / top) * (c2 - grey);
    gl_FragColor = vec4(clamp(v, 0.0, 1.0), 1.0);
}
