/*
 * Blends one image over another by translating effect parameters into a Blender call. Empty inputs
 * and Normal at either end of the opacity range are answered with an input image, without touching
 * pixels.
 */
#include "BlendProc.h"
#include "KvLog.h"
#include "Blender.h"

#include <QDebug>
#include <QThread>

BlendProc::BlendProc(QObject *effect) : TImProc(effect) {}

BlendProc::~BlendProc()
{
    qCDebug(lcEffects) << "BlendProc()::~BlendProc() called..." << QThread::currentThread();
}

// Unknown names count as Normal. The numbers 26 and 27 have no kernel in Blender, so "Color" and
// "Luminosity" are composited as Normal too.
int BlendProc::modeNumber(const QString &name)
{
    static const struct
    {
        const char *name;
        int number;
    } modes[] = {{"Normal", 1},   {"Multiply", 4},    {"Screen", 9},      {"Overlay", 13},
                 {"Soft Light", 14}, {"Hard Light", 15}, {"Luminosity", 27}, {"Color", 26}};
    for (const auto &m : modes) {
        if (name == QLatin1String(m.name))
            return m.number;
    }
    return 1;
}

ESTImage BlendProc::updateOutput(ESTImage, ESTImage in, ESTImage in1, QVariantMap params)
{
    if (in.isEmpty())
        return ESTImage();
    if (in1.isEmpty())
        return in;
    const QString mode = params.value(QStringLiteral("blendMode")).toString();
    const float opacity = params.value(QStringLiteral("opacity")).toFloat();
    // Only for Normal: another mode at full opacity still changes the pixels.
    if (mode == QLatin1String("Normal") && opacity > 0.99f)
        return in;
    if (mode == QLatin1String("Normal") && opacity < 0.01f)
        return in1;
    cv::Mat out;
    Blender::proc(out, in.toRGBA(), in1.toRGBA(), modeNumber(mode), opacity, cv::Mat(), false);
    // Decimation and offset come from the top image; those of in1 are not consulted.
    return ESTImage(out, in.dec(), in.offset());
}
