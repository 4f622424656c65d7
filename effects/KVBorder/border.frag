// Preset border masks: blue carries the inner mask, alpha the outer mask.
void main()
{
    if (abs(borderType) < 0.5) {
        gl_FragColor = texture2D(inputTexture0, vUV);
    } else if (borderType < 12.5) {
        BorderSamples b = border_samples();
        gl_FragColor = vec4(0.0, 0.0, inner_mask(b, 0.0), outer_mask(b));
    } else if (in_plain_frame()) {
        gl_FragColor = vec4(0.0, 0.0, 1.0, 0.0);
    } else {
        gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
    }
}
