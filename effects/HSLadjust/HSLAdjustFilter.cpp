/*
 * Turns eight hue bands into per-hue weights and hands them to the selective colour shader as two
 * lookup textures. The constructor loads the shader and creates the texture names,
 * buildHueWeightTables fills them, and the two bindInputUnit methods attach them before drawing.
 * The weights also stay in memory, because binding uploads them again. The constructor, the table
 * build and the binding need a current GL context.
 */
#include "HSLAdjustFilter.h"
#include "GLTurns.h"

#include "TImprocServer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <cmath>

static void initHslBundle()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, hence this free function. It has to run
    // before init() reads the shaders from the resource paths.
    Q_INIT_RESOURCE(hsladjust);
}

// Pairs of start and end in degrees, one pair a band; a start above its end, as in 355 to 5, wraps
// through zero.
const float HSLAdjustFilter::hueBands[16] = {355, 5, 15, 30, 45, 46, 65, 155, 170, 175, 200, 215, 240, 300, 325, 150};

HSLAdjustFilter::HSLAdjustFilter()
{
    initHslBundle();
    init(":/shaders/es2/selectiveadj.vert", ":/shaders/es2/selectiveadj.frag");
    const QStringList names = {QStringLiteral("textureMap"),  QStringLiteral("inputUnit1"),
                               QStringLiteral("inputUnit2"),  QStringLiteral("hslCoeff1"),
                               QStringLiteral("hslCoeff2"),   QStringLiteral("overallCoeff")};
    m_uniformNames = names;
    m_sampler2DNames.append(QStringLiteral("textureMap"));
    TImprocServer::glFunctions()->glGenTextures(2, textures);
    cacheUniformLocations(names);
}

HSLAdjustFilter::~HSLAdjustFilter()
{
    buffer.clear();
    buffer.shrink_to_fit();
    if (QOpenGLContext::currentContext())
        TImprocServer::glFunctions()->glDeleteTextures(2, textures);
}

// Weight is 1 inside a band and falls linearly to 0 at the neighbouring band's edge. For hueBands
// and k = 32, the hue is 11.25: band 15 to 30 starts 3.75 away over a gap of 10, giving 0.625,
// stored as 159, while band 355 to 5 gets 0.375, stored as 95.
std::vector<uint8_t> HSLAdjustFilter::hueWeights(const float p[16])
{
    std::vector<uint8_t> out(8192, 0);
    for (int k = 0; k < 1024; ++k) {
        const float c = (float(k) * (1.0f / 1024.0f)) * 360.0f;
        for (int j = 0; j < 8; ++j) {
            const float s = p[2 * j], e = p[2 * j + 1];
            const float ePrev = p[2 * ((j + 7) % 8) + 1];
            const float sNext = p[2 * ((j + 1) % 8)];
            float lo, hi;
            // Unwraps the band by a full turn where needed, so that lo and hi are signed distances
            // from this hue. At hue 2, band 355 to 5 becomes -5 to 5.
            if (e > s) {
                lo = s;
                hi = e;
            } else if (c > s) {
                lo = s;
                hi = e + 360.0f;
            } else if (c < e) {
                lo = s - 360.0f;
                hi = e;
            } else if (c > e && c < sNext) {
                lo = s - 360.0f;
                hi = e;
            } else {
                lo = s;
                hi = e + 360.0f;
            }
            lo -= c;
            hi -= c;
            // Widths of the gaps to the neighbours, going round the circle: from an end at 350 to
            // a start at 10 is 360 - 350 + 10 = 20.
            const float rise = s > ePrev ? s - ePrev : 360.0f - ePrev + s;
            const float fall = sNext > e ? sNext - e : 360.0f - e + sNext;
            float w = 0.0f;
            // Opposite signs mean the hue lies strictly inside. On an edge the product is 0, and
            // the ramp below gives 1 there as well.
            if (lo * hi < 0.0f) {
                w = 1.0f;
            } else {
                if (rise > std::fabs(lo) && lo >= 0.0f)
                    w = 1.0f - std::fabs(lo) / rise;
                if (fall > std::fabs(hi) && hi <= 0.0f)
                    w = 1.0f - std::fabs(hi) / fall;
            }
            // Bands 0 to 3 fill the four channels of the first table, bands 4 to 7 those of the
            // second, which starts at byte 4096.
            out[(j < 4 ? 0 : 4096) + k * 4 + j % 4] = uint8_t(int(w * 255.0f));
        }
    }
    return out;
}

void HSLAdjustFilter::buildHueWeightTables(const float bands[16])
{
    tableWidth = 1024;
    secondOffset = 4096;
    buffer = hueWeights(bands);
    GLTurns::Turn turn(false);
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    for (int i = 0; i < 2; ++i) {
        gl->glBindTexture(GL_TEXTURE_2D, textures[i]);
        // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture
        // would be incomplete without this.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tableWidth, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     buffer.data() + i * secondOffset);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Binds to whichever texture unit is active; unit only sets the sampler's value. The caller must
// therefore activate that same unit first and have the program bound.
void HSLAdjustFilter::bindWeights(int which, int unit, const char *sampler)
{
    QOpenGLFunctions *gl = TImprocServer::glFunctions();
    gl->glBindTexture(GL_TEXTURE_2D, textures[which]);
    if (!buffer.empty()) {
        GLTurns::Turn turn(false);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tableWidth, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     buffer.data() + which * secondOffset);
    }
    program()->setUniformValue(uniformLocation(QString::fromLatin1(sampler)), GLint(unit));
}

void HSLAdjustFilter::bindInputUnit1(int unit)
{
    bindWeights(0, unit, "inputUnit1");
}

void HSLAdjustFilter::bindInputUnit2(int unit)
{
    bindWeights(1, unit, "inputUnit2");
}
