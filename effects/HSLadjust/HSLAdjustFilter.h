#pragma once

#include "GLProgram.h"

#include <QOpenGLFunctions>
#include <QString>
#include <cstdint>
#include <vector>

// Hue-band adjustment: one pass over selectiveadj, with two 1024 x 1 RGBA8 weight textures
// holding the weights of the eight hue bands.
class HSLAdjustFilter : public GLProgram
{
public:
    HSLAdjustFilter();
    ~HSLAdjustFilter() override;

    QString name() const override { return QStringLiteral("HSLAdjustFilter"); }

    // Plateau (start, end) in degrees per band, red .. magenta.
    static const float hueBands[16];

    // The two weight tables (bands 0-3, then 4-7) as 2 x 1024 RGBA texels, trunc(w * 255).
    static std::vector<uint8_t> hueWeights(const float bands[16]);

    void buildHueWeightTables(const float bands[16]);
    void bindInputUnit1(int unit);
    void bindInputUnit2(int unit);

    GLuint weightTexture(int i) const { return textures[i]; }
    const std::vector<uint8_t> &weightBuffer() const { return buffer; }

private:
    void bindWeights(int which, int unit, const char *sampler);

    GLuint textures[2] = {0, 0};
    std::vector<uint8_t> buffer;
    int tableWidth = 1024;
    int secondOffset = 4096;
};
