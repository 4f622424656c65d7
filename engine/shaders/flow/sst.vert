// Quad with the eight neighbour coordinates of each fragment.
#ifdef GL_ES
precision mediump float;
#endif
attribute vec2 vVertex;
uniform vec2 imgSize;
varying vec2 vUV;
// Neighbours: (right, left), (up, down), (up-right, up-left), (down-right, down-left).
varying vec4 nRL;
varying vec4 nUB;
varying vec4 nUp;
varying vec4 nDn;

void main()
{
    gl_Position = vec4(2.0 * vVertex - 1.0, 0.0, 1.0);
    vUV = vVertex;
    vec2 dx = vec2(1.0 / imgSize.x, 0.0);
    vec2 dy = vec2(0.0, 1.0 / imgSize.y);
    nRL = vec4(vUV + dx, vUV - dx);
    nUB = vec4(vUV + dy, vUV - dy);
    nUp = vec4(vUV + dy + dx, vUV + dy - dx);
    nDn = vec4(vUV - dy + dx, vUV - dy - dx);
}
