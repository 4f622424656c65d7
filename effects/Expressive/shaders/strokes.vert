// Stroke quads: positions in target pixels.
attribute vec2 vPos;
attribute vec2 vUV;
attribute vec4 vColour;
uniform vec2 targetSize;
varying vec2 uv;
varying vec4 colour;

void main()
{
    gl_Position = vec4(2.0 * vPos / targetSize - 1.0, 0.0, 1.0);
    uv = vUV;
    colour = vColour;
}
