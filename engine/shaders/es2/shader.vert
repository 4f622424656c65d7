attribute vec2 vVertex;
varying highp vec2 vUV;

void main()
{
    vUV = vVertex;
    gl_Position = vec4(2.0 * vVertex - 1.0, 0.0, 1.0);
}
