/*
 * Turns the border parameters into shader inputs, renders two soft masks and composites them over
 * the input on the CPU. A call to updateOutput() reads the parameters, reloads textures if the
 * type changed, fills the program's fields, renders and cuts the mask, then composites. The
 * program's fields must be set before renderMask().
 */
#include "KVBorderDevProc.h"
#include "KvLog.h"
#include "GLBorderDev.h"

#include <QColor>
#include <QDebug>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

float readFloat(const QVariantMap &params, const char *key)
{
    return params.value(QLatin1String(key)).toFloat();
}

// Nearest integer of the value; out-of-range numbers are held to a few million.
int readInt(const QVariantMap &params, const char *key)
{
    const double v = params.value(QLatin1String(key)).toDouble();
    // NaN would pass through clamp, so non-finite values become 0 first; the limits then keep
    // lround's result within int. 2.6 gives 3.
    return int(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, -4.0e6, 4.0e6)));
}

QVector3D readColour(const QVariantMap &params, const char *key)
{
    const QColor c = params.value(QLatin1String(key)).value<QColor>();
    // A missing or unreadable colour counts as black.
    if (!c.isValid())
        return QVector3D(0, 0, 0);
    return QVector3D(float(c.redF()), float(c.greenF()), float(c.blueF()));
}

} // namespace

KVBorderDevProc::KVBorderDevProc(QObject *effect) : BorderProcBase(effect) {}

GLBorderBase *KVBorderDevProc::createProgram()
{
    return new GLBorderDev();
}

ESTImage KVBorderDevProc::updateOutput(ESTImage, ESTImage in, ESTImage, QVariantMap params)
{
    if (in.isEmpty() || !program())
        return ESTImage();
    // A size of -1, 0 or 1 gives 0.15, 0.5 or 0.85.
    const float s = 0.35f * readFloat(params, "borderSize") + 0.5f;
    const float spread = -0.2f * readFloat(params, "borderSpread");
    const int t = readInt(params, "borderType");
    const float r = 100.0f * readFloat(params, "borderRandom");
    // An exponential gain that scales border7, border8 and border9: 0 leaves them alone, 1 doubles
    // them, -1 halves them.
    const float g = std::pow(2.0f, readFloat(params, "borderClean"));
    const QVector3D c1 = readColour(params, "borderColor");
    const int dualTone = readInt(params, "dualTone");
    const QVector3D c2 = dualTone == 0 ? c1 : readColour(params, "spreadColor");
    const int borderTexture = readInt(params, "borderTexture");

    // Type 0 draws no border: the input's planes are passed on before any texture is loaded or
    // mask rendered.
    if (t == 0)
        return ESTImage(in.halfRGBA(), in.fullY(), in.dec(), in.offset());

    // Slot 0 stays unused so that the index matches the number in the key.
    float b[11];
    for (int i = 1; i <= 10; ++i)
        b[i] = params.value(QStringLiteral("border%1").arg(i)).toFloat();
    m_grungeChannelSelector = QVector3D(0, 0, 1);
    m_stripeSelector = QVector3D(0, 0, 1);

    // The cast holds because createProgram() makes a GLBorderDev.
    auto *prog = static_cast<GLBorderDev *>(program());
    if (prog->textureType() != t) {
        prog->loadTextureFromType(t);
        rebuildTextureTargets();
    }

    prog->borderSize = s;
    prog->borderType = float(t);
    prog->borderRandom = r;
    prog->borderx = QVector4D(b[7] * g, b[9] * g, b[5], spread);
    prog->bordery = QVector4D(b[8] * g, b[1], b[6], 0.5f * b[4] + 0.5f);
    // Falls steeply towards a floor of 0.15: a parameter of 0 gives 1.15, 0.1 gives 0.65 and 1
    // about 0.151.
    prog->border2 = std::pow(2.0f, -10.0f * b[2]) + 0.15f;
    prog->border3 = std::pow(2.0f, -10.0f * b[3]) + 0.15f;
    prog->border10 = b[10];
    prog->grunge_texture_selector = 0;
    prog->grunge_channel_selector = m_grungeChannelSelector;
    prog->stripe_selector = m_stripeSelector;
    prog->border_color = c1;

    const cv::Mat half = in.halfRGBA();
    qCDebug(lcEffects) << "Border::updateOutput " << QThread::currentThread() << half.cols << half.rows << in.dec();
    qCDebug(lcEffects) << "Update BorderDev:" << s << spread << t << r << g << c1 << dualTone << c2;
    qCDebug(lcEffects) << "Border params:" << b[1] << prog->border2 << prog->border3 << prog->bordery.w() << b[5] << b[6]
                       << b[7] * g << b[8] * g << b[9] * g;

    static const QStringList compositeOnly = {"borderColor", "spreadColor", "dualTone", "borderTexture"};
    if (!renderMask(in, params, compositeOnly))
        return ESTImage();
    const cv::Mat mask = cutMask(m_mask, in);
    qCDebug(lcEffects) << c1.x() << "," << c1.y() << "," << c1.z();

    Composite c;
    c.outerChannel = 1;
    c.innerChannel = 2;
    c.c1 = c1;
    c.c2 = c2;
    c.singleTone = dualTone == 0;
    // A borderTexture of 1 tiles both colour and luma; other non-zero values tile luma only.
    c.tileColour = borderTexture == 1;
    c.tileLuma = borderTexture != 0;
    // The colour ratio is twice the luma ratio, as the colour plane is half size: dec 2 gives 4
    // and 2.
    c.colourNum = 2 * in.dec();
    c.colourDen = 1;
    c.lumaNum = in.dec();
    c.lumaDen = 1;
    return composite(in, mask, prog->texture(BorderTextureSet::ColourTile), c);
}
