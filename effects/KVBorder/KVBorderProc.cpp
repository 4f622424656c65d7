/*
 * Translates the border parameters into fields of the mask program, has the base class render the
 * mask, and composites the result. Types 1 to 12 take their shape from a table, type 0 returns the
 * input planes as they are, and other types share one fixed shape. procInputs must have run
 * before, because it creates the program and the mask targets.
 */
#include "KVBorderProc.h"
#include "KvLog.h"
#include "GLBorder.h"

#include <QDebug>
#include <QThread>
#include <cmath>

namespace {

struct BorderRow
{
    // A and B are multiplied by the clean factor, and A goes into both borderx and bordery; C to F
    // are passed on unscaled.
    float A, B, C, D, E, F, border2, border3, grungeTexture;
    QVector3D grungeChannel, stripe;
};

const QVector3D R(1, 0, 0), G(0, 1, 0), B(0, 0, 1);

// Types 1 to 12.
const BorderRow kRows[12] = {
    {0.017f, 0.042f, -0.15f, 0.0f, 0.02f, 0.07f, 20.0f, 20.0f, 1, R, R},
    {0.016f, 0.04f, -0.115f, 0.0f, -0.04f, 0.14f, 20.0f, 20.0f, 1, R, R},
    {0.016f, 0.04f, -0.06f, 0.0f, -0.1f, 0.21f, 20.0f, 20.0f, 1, R, R},
    {0.032f, 0.08f, -0.15f, 0.0f, 0.02f, 0.07f, 20.0f, 20.0f, 0, B, R},
    {0.023f, 0.04f, -0.34f, -0.4f, -0.05f, 0.02f, 20.0f, 19.6f, 1, R, R},
    {0.062f, 0.18f, -0.34f, -0.4f, -0.05f, 0.03f, 20.0f, 19.6f, 1, R, R},
    {0.016f, 0.04f, -0.17f, 0.33f, -0.09f, -0.15f, 2.0f, 22.6f, 1, R, R},
    {0.072f, 0.27f, 0.0f, -0.23f, 0.0f, 0.25f, 22.6f, 3.4f, 1, G, G},
    {0.062f, 0.18f, -0.34f, -0.4f, -0.05f, 0.03f, 20.0f, 19.6f, 0, R, R},
    {0.72f, 0.2f, 0.0f, -0.23f, 0.0f, 0.12f, 22.6f, 3.4f, 0, B, B},
    {0.06f, 0.15f, -0.25f, 0.37f, 0.29f, 0.7f, 12.6f, 1.0f, 1, B, B},
    {0.07f, 0.25f, 0.03f, 0.33f, 0.42f, 0.1f, 3.0f, 16.6f, 1, B, B},
};

// mid() returns fewer characters at the end of the text, so the length test makes a lone last
// digit count as 0 rather than as a small number.
int hexPair(const QString &text, int pos)
{
    bool ok = false;
    const int v = text.mid(pos, 2).toInt(&ok, 16);
    return ok && text.mid(pos, 2).size() == 2 ? v : 0;
}

} // namespace

KVBorderProc::KVBorderProc(QObject *effect) : BorderProcBase(effect) {}

GLBorderBase *KVBorderProc::createProgram()
{
    return new GLBorder();
}

QVector3D KVBorderProc::parseColour(const QString &text)
{
    // Position 0 is taken to be the # and is skipped: #ff8000 gives 1, 128 / 255 (about 0.502) and
    // 0.
    return QVector3D(hexPair(text, 1) / 255.0f, hexPair(text, 3) / 255.0f, hexPair(text, 5) / 255.0f);
}

ESTImage KVBorderProc::updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params)
{
    if (in.isEmpty() || !program())
        return ESTImage();
    const float size = params.value(QStringLiteral("borderSize")).toFloat();
    const float spread = params.value(QStringLiteral("borderSpread")).toFloat();
    const float typeValue = params.value(QStringLiteral("borderType")).toFloat();
    // Casting NaN, infinity or a huge float to int is undefined, so such values become type 0. The
    // cast drops the fraction: 3.9 is type 3.
    const int t = std::isfinite(typeValue) && std::fabs(typeValue) < 1.0e6f ? int(typeValue) : 0;
    const float r = 100.0f * params.value(QStringLiteral("borderRandom")).toFloat();
    // Clean acts as an exponent: 0 leaves A and B as they are, 1 doubles them and -1 halves them.
    const float g = std::pow(2.0f, params.value(QStringLiteral("borderClean")).toFloat());
    const QString colourText = params.value(QStringLiteral("borderColor")).toString();
    QVector3D c1 = parseColour(colourText);
    const bool singleTone = std::fabs(params.value(QStringLiteral("dualTone")).toFloat()) < 1e-6f;
    const bool useTile = std::fabs(params.value(QStringLiteral("borderTexture")).toFloat()) > 1e-6f;

    if (t == 0)
        return ESTImage(in.halfRGBA(), in.fullY(), in.dec(), in.offset());

    GLBorderBase *prog = program();
    // Types count from 1 and rows from 0, so type 5 reads row 4; with clean at 1 its A of 0.023
    // becomes 0.046.
    if (t >= 1 && t <= 12) {
        const BorderRow &row = kRows[t - 1];
        prog->borderx = QVector4D(row.A * g, row.B * g, row.C, 0.2f * spread);
        prog->bordery = QVector4D(row.A * g, row.D, row.E, row.F);
        prog->border2 = row.border2;
        prog->border3 = row.border3;
        prog->grunge_texture_selector = row.grungeTexture;
        m_grungeChannelSelector = row.grungeChannel;
        m_stripeSelector = row.stripe;
    } else {
        prog->borderx = QVector4D(0.32f, 0.19f, 0.0f, 0.2f * spread);
        prog->bordery = QVector4D(0.32f, 0.0f, 0.0f, 1.0f);
        prog->border2 = 40.0f;
        prog->border3 = 40.0f;
        prog->grunge_texture_selector = 1;
    }
    // Without a colour text, type 13 is black and type 14 white; a given colour overrides both.
    if (colourText.isEmpty() && t == 13)
        c1 = QVector3D(0, 0, 0);
    else if (colourText.isEmpty() && t == 14)
        c1 = QVector3D(1, 1, 1);
    // With two tones the spread zone is black; otherwise it repeats the border colour.
    const QVector3D c2 = singleTone ? c1 : QVector3D(0, 0, 0);

    prog->borderSize = 0.35f * size + 0.5f;
    prog->borderType = float(t);
    prog->borderRandom = r;
    prog->grunge_channel_selector = m_grungeChannelSelector;
    prog->stripe_selector = m_stripeSelector;
    prog->border_color = c1;

    const cv::Mat half = in.halfRGBA();
    qCDebug(lcEffects) << "Border::updateOutput " << QThread::currentThread() << half.cols << half.rows << in.dec();
    // Changing just these keys keeps the rendered mask and repeats only the CPU composite.
    static const QStringList compositeOnly = {"borderColor", "dualTone", "borderTexture"};
    if (!renderMask(in, params, compositeOnly))
        return ESTImage();
    const cv::Mat mask = cutMask(m_mask, in);
    qCDebug(lcEffects) << c1.x() << "," << c1.y() << "," << c1.z();

    Composite c;
    c.outerChannel = 3;
    c.innerChannel = 2;
    c.c1 = c1;
    c.c2 = c2;
    c.singleTone = singleTone;
    c.tileColour = useTile;
    c.tileLuma = useTile;
    // Both planes must hit the same tile pixel. With dec at 2, colour row 10 reads tile row 10 * 2
    // = 20, and the matching luma row 20 reads 20 * 2 / 2 = 20.
    c.colourNum = in.dec();
    c.colourDen = 1;
    c.lumaNum = in.dec();
    c.lumaDen = 2;
    return composite(in, mask, prog->texture(BorderTextureSet::ColourTile), c);
}
