// Textured border masks: green carries the outer mask, blue the inner mask.
uniform highp float border10;

void main()
{
    if (abs(borderType) < 0.5) {
        gl_FragColor = texture2D(inputTexture0, vUV);
    } else if (borderType < 29.5) {
        BorderSamples b = border_samples();
        highp float outer = outer_mask(b);
        gl_FragColor = vec4(outer, outer, inner_mask(b, border10), 1.0);
    } else if (in_plain_frame()) {
        gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
    } else {
        gl_FragColor = vec4(0.0, 1.0, 1.0, 1.0);
    }
}
