// Paint over the background, lit from the light direction: paint height and canvas grain.
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D inputTexture0; // paint: colour "over" black, alpha = coverage
uniform sampler2D inputTexture1; // paint height
uniform sampler2D inputTexture2; // softened photograph
uniform sampler2D inputTexture3; // canvas
uniform vec2 imgSize;
uniform float tilePx;
uniform float texStrength;
uniform float volume;
uniform vec3 lightDir;
uniform float bgType;
uniform vec3 bgColor;
varying vec2 vUV;

float canvasAt(vec2 px)
{
    return texture2D(inputTexture3, fract(px / tilePx)).g;
}

void main()
{
    vec4 paint = texture2D(inputTexture0, vUV);
    vec2 px = vUV * imgSize;
    float grain = canvasAt(px);
    vec3 bg = bgType < 0.5 ? clamp(bgColor * (0.35 + 0.8 * grain), 0.0, 1.0)
                           : texture2D(inputTexture2, vUV).rgb;
    vec3 col = paint.rgb + bg * (1.0 - paint.a);

    vec2 dx = vec2(1.0 / imgSize.x, 0.0);
    vec2 dy = vec2(0.0, 1.0 / imgSize.y);
    float hx = texture2D(inputTexture1, vUV + dx).r - texture2D(inputTexture1, vUV - dx).r;
    float hy = texture2D(inputTexture1, vUV + dy).r - texture2D(inputTexture1, vUV - dy).r;
    float cx = canvasAt(px + vec2(1.0, 0.0)) - canvasAt(px - vec2(1.0, 0.0));
    float cy = canvasAt(px + vec2(0.0, 1.0)) - canvasAt(px - vec2(0.0, 1.0));
    // The canvas shows through thin paint more than through thick.
    float through = 1.0 - 0.6 * paint.a;
    vec2 g = volume * 4.0 * vec2(hx, hy) + texStrength * 3.0 * through * vec2(cx, cy);
    vec3 n = normalize(vec3(-g, 1.0));
    float shade = 1.0 + 1.5 * (dot(n, lightDir) - lightDir.z);
    gl_FragColor = vec4(clamp(col * shade, 0.0, 1.0), 1.0);
}
